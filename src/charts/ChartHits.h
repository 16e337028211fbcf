// What a drawn chart tells its window: the front plotting rectangle, the 3-D offsets, the
// axis ranges drawn, the legend's rows, and the series' shapes in drawing order, so clicks
// and the value cursor can be answered without drawing again.
#pragma once

#include "charts/ChartView.h"

#include <QPainterPath>
#include <QRectF>
#include <vector>

namespace qb::charts {

struct ChartShape {
    int series = 0;
    QPainterPath path;   // device coordinates
    bool stroke = false; // a line: hit within a few pixels of the path
};

struct ChartHits {
    QRectF plotRect;          // front plotting rectangle
    QPointF offset3D;         // (width, height) of the oblique 3-D shift; 0 otherwise
    AxisRanges ranges;        // the ranges drawn
    bool horizontal = false;  // label axis vertical
    bool pie = false;
    QRectF legendRect;        // empty when no legend is drawn
    double legendRowHeight = 0;
    std::vector<QRectF> legendRows;
    std::vector<ChartShape> shapes;

    // The series under `p` (the last drawn wins), -1 for none.
    int seriesAt(const QPointF& p) const;
    // Axis values at a device point of the front plotting rectangle.
    double labelValueAt(const QPointF& p) const;
    double valueAt(const QPointF& p) const;
};

} // namespace qb::charts
