// Painting of one item of the designer's page through DrawForm at one device pixel per scene
// unit; the view's transform brings it to the zoom.
#include "userformsui/FormItemGraphic.h"
#include "userforms/FormDrawing.h"

#include <QPainter>

namespace qb {

FormItemGraphic::FormItemGraphic(const FormItem& shown, FormPictures* pictures, bool showArea)
    : m_pictures(pictures), m_showArea(showArea)
{
    m_form.NewForm(1, 1);
    m_form.AddItem(shown);
    m_rect = deviceRect(shown, 1, 1, QPointF()).normalized();
}

QRectF FormItemGraphic::boundingRect() const
{
    return m_rect.adjusted(-2, -2, 2, 2);
}

void FormItemGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_showArea) {
        painter->save();
        painter->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(deviceRect(shownItem(), 1, 1, QPointF()));
        painter->restore();
    }
    FormDrawContext context;
    context.kx = 1;
    context.ky = 1;
    context.pictures = m_pictures;
    DrawForm(*painter, m_form, context);
}

} // namespace qb
