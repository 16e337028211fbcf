// ChartView: zoom and scroll arithmetic on the axis ranges.
#include "charts/ChartView.h"

namespace qb::charts {

AxisRanges ChartView::zoomedRanges(const AxisRanges& r, double percent)
{
    auto one = [percent](AxisRange a) {
        // For example, span 100 at 120 % gives d = 20: both ends move in by 20, leaving a span of
        // 60. At 80 %, d = −20 widens the span to 140.
        const double d = a.span() * (percent - 100.0) / 100.0;
        return AxisRange{a.min + d, a.max - d};
    };
    return {one(r.label), one(r.value)};
}

void ChartView::zoomPercent(double percent, const AxisRanges& automatic)
{
    // The previous fixed ranges, which may be none, are pushed; here the history is read only by
    // zoomed().
    m_history.push_back(m_fixed);
    m_fixed = zoomedRanges(ranges(automatic), percent);
}

void ChartView::resetZoom()
{
    m_history.clear();
    m_fixed.reset();
}

void ChartView::scroll(bool labelAxis, double percent, const AxisRanges& automatic)
{
    AxisRanges r = ranges(automatic);
    AxisRange& a = labelAxis ? r.label : r.value;
    // Both ends shift by the same amount, so the span is unchanged. A scroll is not recorded in
    // the history, so it alone leaves zoomed() false.
    const double d = a.span() * percent / 100.0;
    a.min += d;
    a.max += d;
    m_fixed = r;
}

} // namespace qb::charts
