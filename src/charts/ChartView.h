// The view state of a chart: 3-D on/off, orthogonal or rotated, rotation, elevation, depth,
// grid, legend, the title lines, and the axis ranges with the zoom history. Ranges are the
// data's own (automatic) until a zoom or a scroll fixes them; resetZoom goes back.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

namespace qb::charts {

// An axis range, both ends inclusive, in axis units (point indices on the label axis).
struct AxisRange {
    double min = 0;
    double max = 1;
    double span() const { return max - min; }
    bool operator==(const AxisRange&) const = default;
};

struct AxisRanges {
    AxisRange label; // the label axis (bottom, or left for horizontal bars)
    AxisRange value; // the value axis
    bool operator==(const AxisRanges&) const = default;
};

class ChartView {
public:
    bool view3D = true;
    bool orthogonal = true;
    int rotation = 360;   // 270..360: 360 faces the front
    int elevation = 345;  // 269..361: 360 level, 270 from above
    int depthPercent = 15;
    bool grid = true;
    bool legend = false;
    QStringList title{QStringLiteral("Gráfico de Datos")};

    // The fixed ranges, or none while the data's own apply.
    const std::optional<AxisRanges>& fixedRanges() const { return m_fixed; }
    // The ranges drawn: the fixed ones, else `automatic`.
    AxisRanges ranges(const AxisRanges& automatic) const { return m_fixed.value_or(automatic); }
    void setRanges(const AxisRanges& r) { m_fixed = r; }

    // Percentage zoom: both ends of each axis move toward the centre by (percent - 100) % of
    // the range (120 zooms in, 80 out). The ranges before are kept in the history.
    void zoomPercent(double percent, const AxisRanges& automatic);
    bool zoomed() const { return !m_history.empty(); }
    // Back to the data's own ranges; the history is emptied.
    void resetZoom();
    // Both ends of the label axis (horizontal) or value axis grow by span × percent / 100.
    void scroll(bool labelAxis, double percent, const AxisRanges& automatic);

    static AxisRanges zoomedRanges(const AxisRanges& r, double percent);

private:
    std::optional<AxisRanges> m_fixed;
    std::vector<std::optional<AxisRanges>> m_history;
};

} // namespace qb::charts
