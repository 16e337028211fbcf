// Printing the text of the text display window: its lines in the system's fixed-pitch font,
// a line longer than the page's width broken at the last blank that fits (or cut when it
// has none), pages filled top to bottom. Laid out as the printing floor's pages.
#pragma once

#include "printing/Page.h"
#include "printing/PageSetup.h"

#include <QList>
#include <QString>

class QPrinter;
class QWidget;

namespace qb {

// The font the text is printed in: the system's fixed-pitch family, 10 points.
PrintFont TextPrintFont();
// The pages of `text` on a printable area of `setup`.
QList<Page> LayoutTextPages(const QString& text, const PageSetup& setup, const PrintFont& font);
// Prints `text` on `printer` under the document name `docName` (a PDF file is asked for
// through the dialog seam when there is no printer queue). Empty on success or when the
// user cancelled the file question; else the reason, in Spanish.
QString PrintText(const QString& text, QPrinter& printer, const QString& docName, QWidget* parent);

} // namespace qb
