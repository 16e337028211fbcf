// Painting of one designed object, its outline and its selection handles.
#include "reportdesigner/ObjectItem.h"
#include "reportdesigner/DesignLayout.h"
#include "reportdesigner/ObjectPainter.h"

#include <QPainter>

namespace qb::reportdesigner {

// The item sits at x 0 and its band's top, so the band-relative rect paints in item coordinates;
// selected items get z 1 to draw above the rest.
ObjectItem::ObjectItem(const reports::ReportObject& object, double bandTop, const QString& baseFolder, bool selected,
                       double handleSize)
    : m_object(object), m_baseFolder(baseFolder), m_selected(selected), m_handleSize(handleSize)
{
    setPos(0, bandTop);
    if (selected) setZValue(1);
}

QRectF ObjectItem::boundingRect() const
{
    // Bounds extend handleSize + 1 mm on every side for the handles and pen: with handles of 1.5
    // mm, 2.5 mm each way.
    const double m = m_handleSize + 1;
    return m_object.rect.adjusted(-m, -m, m, m);
}

void ObjectItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF& r = m_object.rect;
    // Layout is done on the first paint and cached, since the item is recreated on every rebuild
    // anyway.
    if (!m_laidOut) {
        m_page = layoutDesignObject(m_object, m_baseFolder);
        m_laidOut = true;
    }
    if (m_page) paintDesignPage(*p, *m_page);
    else p->fillRect(r, QColor(0xff, 0xe0, 0xe0));   // the engine refused to draw it
    // The bounds of objects that show no outline of their own.
    const bool outlined = m_object.frame.any() || m_object.kind == reports::ObjectKind::Line ||
                          ((m_object.kind == reports::ObjectKind::Rectangle || m_object.kind == reports::ObjectKind::Ellipse ||
                            m_object.kind == reports::ObjectKind::RoundRect) && m_object.lineWidth > 0);
    // The dashed bounds are drawn only for objects with no frame, no line and no shape border of
    // their own.
    if (!outlined) {
        p->setPen(QPen(QColor(0x80, 0x80, 0xb8), 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
    }
    if (!m_selected) return;
    // Pens of width 0 are cosmetic, one pixel wide at any zoom.
    p->setPen(QPen(QColor(0x20, 0x50, 0xc0), 0, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
    p->setPen(QPen(Qt::black, 0));
    p->setBrush(QColor(0x20, 0x50, 0xc0));
    for (const QRectF& h : DesignLayout::handles(r, m_handleSize)) p->drawRect(h);
}

} // namespace qb::reportdesigner
