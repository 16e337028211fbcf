// Value-axis ticks in 1-2-5 steps and their texts in a locale.
#pragma once

#include "charts/ChartView.h"

#include <QLocale>
#include <vector>

namespace qb::charts {

struct ChartAxis {
    // The smallest step of the form {1,2,5}×10^k that gives at most maxTicks intervals over
    // `span` (> 0).
    static double niceStep(double span, int maxTicks);
    // Multiples of the step inside the range (both ends inclusive, within a rounding margin).
    static std::vector<double> ticks(const AxisRange& range, double step);
    // The tick's text: as many decimals as the step needs, the locale's separators.
    static QString tickText(double value, double step, const QLocale& locale = QLocale::system());
};

} // namespace qb::charts
