// A band on the design scene: its caption strip (kind and name) above, its area with the
// grid's dots, and its lower edge, which the mouse drags to change the height.
#pragma once

#include "reports/ReportModel.h"

#include <QGraphicsItem>

namespace qb::reportdesigner {

class BandItem : public QGraphicsItem {
public:
    // `rect` is the band's area in scene mm; `caption` the strip's text.
    BandItem(const QRectF& rect, const QString& caption, double gridStep, bool current);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF m_rect;
    QString m_caption;
    double m_grid;
    bool m_current;
};

} // namespace qb::reportdesigner
