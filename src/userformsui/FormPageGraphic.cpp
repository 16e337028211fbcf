// The designer's page and grid dots.
#include "userformsui/FormPageGraphic.h"

#include <QPainter>

namespace qb {

FormPageGraphic::FormPageGraphic()
{
    // Negative z keeps the page behind every item.
    setZValue(-1);
}

void FormPageGraphic::setPage(int widthMm, int heightMm, double kx, const GridSteps& steps, bool showGrid)
{
    prepareGeometryChange();
    // Scene units are tenths of a millimetre.
    m_page = QRectF(0, 0, widthMm * 10.0, heightMm * 10.0);
    m_kx = kx;
    m_steps = steps;
    m_showGrid = showGrid;
    update();
}

QRectF FormPageGraphic::boundingRect() const
{
    return m_page.adjusted(-1, -1, 1, 1);
}

void FormPageGraphic::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_page.isEmpty()) return;
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::white);
    painter->drawRect(m_page);
    // Dots are drawn only when both steps are at least 3 page pixels.
    if (!m_showGrid || m_steps.x < 3 || m_steps.y < 3) return;
    painter->setPen(QPen(QColor(255, 0, 0), 0));
    // Both axes use kx. Example: a 100 mm page at kx 0.4 is 400 pixels, so a 20-pixel step puts
    // dots at 20 to 380 pixels, which is 50 to 950 in the scene.
    const int width = int(roundHalfEven(m_page.width() * m_kx));
    const int height = int(roundHalfEven(m_page.height() * m_kx));
    for (int x = m_steps.x; x < width; x += m_steps.x)
        for (int y = m_steps.y; y < height; y += m_steps.y) painter->drawPoint(QPointF(x / m_kx, y / m_kx));
}

} // namespace qb
