// ChartHits: answering clicks and the value cursor from a drawn chart.
#include "charts/ChartHits.h"

#include <QPainterPathStroker>

namespace qb::charts {

int ChartHits::seriesAt(const QPointF& p) const
{
    // The search runs in reverse, so the shape drawn last, which is the one on top, wins. A line
    // is hit within 3 pixels either side, because the stroke is 6 pixels wide. The cheap
    // bounding-rectangle test runs before the stroke is built.
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
        if (it->stroke) {
            QPainterPathStroker stroker;
            stroker.setWidth(6);
            if (it->path.controlPointRect().adjusted(-3, -3, 3, 3).contains(p) && stroker.createStroke(it->path).contains(p))
                return it->series;
        } else if (it->path.contains(p)) {
            return it->series;
        }
    }
    return -1;
}

double ChartHits::labelValueAt(const QPointF& p) const
{
    if (plotRect.isEmpty()) return 0;
    // In horizontal charts the label axis runs bottom to top. For example, with left 50, width 200
    // and a label range of −0.5..9.5, x = 150 maps to −0.5 + 0.5 × 10 = 4.5. An empty plotRect
    // gives 0.
    if (horizontal)
        return ranges.label.min + (plotRect.bottom() - p.y()) / plotRect.height() * ranges.label.span();
    return ranges.label.min + (p.x() - plotRect.left()) / plotRect.width() * ranges.label.span();
}

double ChartHits::valueAt(const QPointF& p) const
{
    if (plotRect.isEmpty()) return 0;
    // This is the mirror of labelValueAt: values grow left to right in horizontal charts and
    // bottom to top otherwise.
    if (horizontal)
        return ranges.value.min + (p.x() - plotRect.left()) / plotRect.width() * ranges.value.span();
    return ranges.value.min + (plotRect.bottom() - p.y()) / plotRect.height() * ranges.value.span();
}

} // namespace qb::charts
