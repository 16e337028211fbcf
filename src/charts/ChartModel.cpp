// ChartModel: series ownership, palette and automatic ranges.
#include "charts/ChartModel.h"

#include <algorithm>
#include <cmath>

namespace qb::charts {

QColor ChartModel::paletteColor(int i)
{
    static const QRgb colors[] = {0xE03030, 0x30A030, 0xE0E030, 0x3050E0, 0xE0E0E0, 0xA05020,
                                  0xE030E0, 0x30E0E0, 0x505050, 0xF09030, 0x9060C0, 0x60C090};
    // Colours repeat every twelve series, so index 12 gets the first colour again.
    return QColor(colors[i % int(std::size(colors))]);
}

ChartSeries* ChartModel::addSeries(std::unique_ptr<ChartSeries> s)
{
    // Only series without a valid colour use up a palette slot. m_colorsUsed never goes down, so
    // deleting a series does not hand its colour to the next one. The model keeps ownership, and
    // the returned pointer stays valid until the series is deleted.
    if (!s->color().isValid()) s->setColor(paletteColor(m_colorsUsed++));
    m_series.push_back(std::move(s));
    return m_series.back().get();
}

void ChartModel::deleteSeries(int i)
{
    // An index out of range is ignored.
    if (i >= 0 && i < seriesCount()) m_series.erase(m_series.begin() + i);
}

AxisRanges ChartModel::automaticRanges() const
{
    qint64 n = 0;
    bool bars = false, withZero = false, any = false;
    double lo = 0, hi = 0;
    for (const auto& s : m_series) {
        // Pie series take no part in the axes.
        if (s->type() == ChartType::Pie) continue;
        n = std::max(n, s->count());
        const bool b = s->type() == ChartType::Bars || s->type() == ChartType::HorizontalBars;
        bars = bars || b;
        withZero = withZero || b || s->type() == ChartType::Areas;
        double l, h;
        // The whole series is asked for its range, and series for which valueRange returns false
        // are skipped.
        if (s->valueRange(0, s->count() - 1, l, h)) {
            lo = any ? std::min(lo, l) : l;
            hi = any ? std::max(hi, h) : h;
            any = true;
        }
    }
    AxisRanges r;
    // Bars get half a unit either side of each category, so n = 4 gives −0.5..3.5. Lines with n =
    // 4 give 0..3, and a single point or no points gives −0.5..0.5.
    if (bars) r.label = {-0.5, double(std::max<qint64>(n, 1)) - 0.5};
    else if (n > 1) r.label = {0, double(n - 1)};
    else r.label = {-0.5, 0.5};
    if (!any) lo = hi = 0;
    // Bars and areas grow from zero, so values 3..8 become 0..8.
    if (withZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // A flat or empty range is widened by half a unit either side, so all values at 5 give
    // 4.5..5.5.
    if (!(hi > lo) || !std::isfinite(hi - lo)) r.value = {lo - 0.5, lo + 0.5};
    else r.value = {lo, hi};
    return r;
}

} // namespace qb::charts
