// Painting of a band: caption strip, white area with grid dots, a marked lower edge.
#include "reportdesigner/BandItem.h"
#include "reportdesigner/DesignLayout.h"

#include <QPainter>

namespace qb::reportdesigner {

BandItem::BandItem(const QRectF& rect, const QString& caption, double gridStep, bool current)
    : m_rect(rect), m_caption(caption), m_grid(gridStep), m_current(current)
{
    setZValue(-1);
}

QRectF BandItem::boundingRect() const
{
    return m_rect.adjusted(0, -DesignLayout::CaptionHeight, 0, 0.5);
}

void BandItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF caption(m_rect.left(), m_rect.top() - DesignLayout::CaptionHeight, m_rect.width(),
                         DesignLayout::CaptionHeight);
    p->fillRect(caption, m_current ? QColor(0xc8, 0xd8, 0xf0) : QColor(0xe4, 0xe4, 0xe4));
    p->save();
    // Caption text at a fixed size in mm, whatever the zoom.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(32);
    p->setFont(font);
    p->scale(0.1, 0.1);
    p->setPen(QColor(0x30, 0x30, 0x30));
    p->drawText(QRectF(caption.left() * 10 + 10, caption.top() * 10, caption.width() * 10, caption.height() * 10),
                Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    p->restore();
    p->fillRect(m_rect, Qt::white);
    if (m_grid >= 0.5) {
        // Dots every 5 grid steps keep the area readable.
        const double step = m_grid * 5;
        p->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0));
        for (double y = m_rect.top() + step; y < m_rect.bottom(); y += step)
            for (double x = m_rect.left() + step; x < m_rect.right(); x += step) p->drawPoint(QPointF(x, y));
    }
    p->setPen(QPen(QColor(0x60, 0x60, 0x60), 0, Qt::DashLine));
    p->drawLine(m_rect.bottomLeft(), m_rect.bottomRight());
}

} // namespace qb::reportdesigner
