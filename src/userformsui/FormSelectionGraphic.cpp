// Drawing of the designer's selection frame, handle, rubber band and shape outline.
#include "userformsui/FormSelectionGraphic.h"

#include <QPainter>
#include <algorithm>

namespace qb {

FormSelectionGraphic::FormSelectionGraphic()
{
    // A huge z keeps the selection above the page and every item.
    setZValue(1e9);
}

void FormSelectionGraphic::show(Mode mode, const PixelRect& r, double kx, int shapeStyle)
{
    prepareGeometryChange();
    m_mode = mode;
    m_rect = r;
    // A kx not above 0 is replaced by 1, so pixelsToScene never divides by it.
    m_kx = kx > 0 ? kx : 1;
    m_shapeStyle = shapeStyle;
    update();
}

QRectF FormSelectionGraphic::pixelsToScene(double x1, double y1, double x2, double y2) const
{
    // Both axes are divided by m_kx, and normalized accepts corners in either order.
    return QRectF(QPointF(x1 / m_kx, y1 / m_kx), QPointF(x2 / m_kx, y2 / m_kx)).normalized();
}

QRectF FormSelectionGraphic::boundingRect() const
{
    if (m_mode == Mode::Hidden) return {};
    // Four page pixels of margin around the rectangle take in the outline's pen width.
    const double margin = 4 / m_kx;
    return pixelsToScene(m_rect.x1, m_rect.y1, m_rect.x2, m_rect.y2).adjusted(-margin, -margin, margin, margin);
}

void FormSelectionGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_mode == Mode::Hidden) return;
    const QRectF r = pixelsToScene(m_rect.x1, m_rect.y1, m_rect.x2, m_rect.y2);
    painter->setBrush(Qt::NoBrush);
    if (m_mode == Mode::Shape) {
        // A cosmetic pen keeps its width in device pixels whatever the view's zoom.
        QPen pen(Qt::yellow, 1);
        pen.setCosmetic(true);
        painter->setPen(pen);
        // Style 1 draws a rounded rectangle with a 6-pixel radius, style 2 an ellipse, and any
        // other value a plain rectangle.
        if (m_shapeStyle == 1) painter->drawRoundedRect(r, 6 / m_kx, 6 / m_kx);
        else if (m_shapeStyle == 2) painter->drawEllipse(r);
        else painter->drawRect(r);
        return;
    }
    QPen pen(Qt::yellow, 2);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawRect(r);
    if (m_mode == Mode::Frame) {
        // The 5-pixel handle sits inside the bottom-right corner, found with max so unordered
        // corners still place it right.
        const int right = std::max(m_rect.x1, m_rect.x2), bottom = std::max(m_rect.y1, m_rect.y2);
        painter->fillRect(pixelsToScene(right - 5, bottom - 5, right, bottom), QColor(255, 0, 255));
    }
}

} // namespace qb
