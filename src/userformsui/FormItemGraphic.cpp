// Painting of one item of the designer's page through DrawForm in page pixels: the view's
// transform (kx) is taken back out of the painter first.
#include "userformsui/FormItemGraphic.h"
#include "userforms/FormDrawing.h"

#include <QPainter>

namespace qb {

FormItemGraphic::FormItemGraphic(const FormItem& shown, FormPictures* pictures, bool showArea, double kx, double ky)
    : m_pictures(pictures), m_showArea(showArea), m_kx(kx), m_ky(ky)
{
    m_form.NewForm(1, 1);
    m_form.AddItem(shown);
    m_rect = deviceRect(shown, 1, 1, QPointF()).normalized();
}

QRectF FormItemGraphic::boundingRect() const
{
    const double mx = 2 + 2 / m_kx, my = 2 + 2 / m_ky;
    return m_rect.adjusted(-mx, -my, mx, my);
}

void FormItemGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->scale(1 / m_kx, 1 / m_ky);
    if (m_showArea) {
        painter->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(deviceRect(shownItem(), m_kx, m_ky, QPointF()));
    }
    FormDrawContext context;
    context.kx = m_kx;
    context.ky = m_ky;
    context.pictures = m_pictures;
    DrawForm(*painter, m_form, context);
    painter->restore();
}

} // namespace qb
