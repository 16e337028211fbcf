// The designer's grid: positions and sizes dropped by the mouse are rounded to it while
// snapping is on.
#pragma once

#include <QPointF>

namespace qb::reportdesigner {

struct GridSnap {
    double step = 1.0;   // mm
    bool enabled = true;

    double snap(double value) const;
    QPointF snap(const QPointF& point) const { return {snap(point.x()), snap(point.y())}; }
};

} // namespace qb::reportdesigner
