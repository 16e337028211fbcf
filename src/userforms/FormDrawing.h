// DrawForm: the only painter of user forms, for the designer's page picture and for the
// printer alike. Geometry in device pixels from kx, ky (pixels per tenth of a millimetre);
// texts broken into lines once at the 300-dpi reference with hinting off, so screen and
// paper break alike; fields through FieldItemText; pictures through FormPictures.
#pragma once

#include "printing/PrintFont.h"
#include "userforms/UserForm.h"

#include <QPointF>
#include <QStringList>

class QPainter;

namespace qb {

class FieldItemText;
class FormPictures;
class TDataSet;

struct FormDrawContext {
    double kx = 0;        // device pixels per tenth of a millimetre (zoom included on screen)
    double ky = 0;
    QPointF offset;       // the copy's origin (printer); (0, 0) on screen
    bool screen = false;  // the designer's page picture: cleared first, view options apply
    bool showFieldNames = false;  // "Desplegar Nombre de Campos"
    bool showItemAreas = false;   // "Ver Area de Objetos"
    bool showGrid = false;
    TDataSet* dataSet = nullptr;      // the main table; may be null or closed
    FieldItemText* fields = nullptr;  // a print job's evaluator; null: one for this drawing
    FormPictures* pictures = nullptr; // pictures kept between drawings; null: loaded here
    QString formFolder;               // where pictures are sought when null above
};

// Draws every item in list order. On screen the page (width x height mm) is cleared first
// and, with the grid view, dotted in red; nothing at all before the form has a page.
void DrawForm(QPainter& painter, const UserForm& form, const FormDrawContext& context);

// The lines of a text item as drawn: broken at blanks (and at line breaks) to fit
// widthTenths tenths of a millimetre in font, measured at the 300-dpi reference. A word
// wider than the width keeps a line of its own (it is clipped when drawn).
QStringList breakFormText(const QString& text, const PrintFont& font, int widthTenths);

// "!" + the trimmed text + "!", each blank replaced by "-".
QString BarCodeText(const QString& text);

} // namespace qb
