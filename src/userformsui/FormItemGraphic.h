// One form item on the designer's page, in scene units (tenths of a millimetre). It holds
// the item as it is to be drawn, its field's text already evaluated by the page's redraw,
// and paints it with DrawForm, the routine that prints it, in page pixels at the zoom's kx,
// so lines and texts fall on the pixels they always had; painting never reads the table.
#pragma once

#include "userforms/UserForm.h"

#include <QGraphicsItem>

namespace qb {

class FormPictures;

class FormItemGraphic : public QGraphicsItem {
public:
    // shown: the item ready to draw (a field item turned into a text item with its text);
    // pictures: kept by the page, files already loaded; showArea: "Ver Area de Objetos";
    // kx, ky: page pixels per tenth of a millimetre.
    FormItemGraphic(const FormItem& shown, FormPictures* pictures, bool showArea, double kx, double ky);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const FormItem& shownItem() const { return m_form.item(1); }

private:
    UserForm m_form;  // the one item on a page of its own
    QRectF m_rect;
    FormPictures* m_pictures;
    bool m_showArea;
    double m_kx;
    double m_ky;
};

} // namespace qb
