// The series of a chart, in drawing order, and the automatic axis ranges they give. The
// model owns its series; they outlive the data set they were read from.
#pragma once

#include "charts/ChartSeries.h"
#include "charts/ChartView.h"

#include <memory>
#include <vector>

namespace qb::charts {

class ChartModel {
public:
    int seriesCount() const { return int(m_series.size()); }
    ChartSeries* series(int i) const { return i >= 0 && i < seriesCount() ? m_series[size_t(i)].get() : nullptr; }
    // Adds a series at the end; its colour is the next of the palette when it has none.
    ChartSeries* addSeries(std::unique_ptr<ChartSeries> s);
    void deleteSeries(int i);
    void clear() { m_series.clear(); }

    // The first series is a pie: the chart is that pie, without axes.
    bool isPie() const { return !m_series.empty() && m_series.front()->type() == ChartType::Pie; }
    // The first series draws horizontal bars: the label axis is vertical.
    bool isHorizontal() const { return !m_series.empty() && m_series.front()->type() == ChartType::HorizontalBars; }

    // The data's own ranges: label axis over the point indices (half a point more each side
    // when bars are drawn), value axis over the values (with 0 when bars or areas are
    // drawn). A single point or equal values give a unit range around the value.
    AxisRanges automaticRanges() const;

    static QColor paletteColor(int i);

private:
    std::vector<std::unique_ptr<ChartSeries>> m_series;
    int m_colorsUsed = 0;
};

} // namespace qb::charts
