// ChartAxis: 1-2-5 steps, ticks and their texts.
#include "charts/ChartAxis.h"

#include <algorithm>
#include <cmath>

namespace qb::charts {

// For example, span 97 with maxTicks 10 gives raw 9.7 and mag 1. Steps 1, 2 and 5 are too small,
// so mag becomes 10 and the step is 10. A non-positive, NaN or infinite span gives 1.
double ChartAxis::niceStep(double span, int maxTicks)
{
    maxTicks = std::max(maxTicks, 1);
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / maxTicks;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (double f : {1.0, 2.0, 5.0})
            if (f * mag >= raw * (1 - 1e-9)) return f * mag;
        mag *= 10;
    }
}

// With range 0.3..2.1 and step 0.5, first = ceil(0.6 − tiny) = 1, giving 0.5, 1, 1.5 and 2. The
// tick count is capped at 1000, and values within eps of zero become exactly 0 so no "-0" text
// appears.
std::vector<double> ChartAxis::ticks(const AxisRange& range, double step)
{
    std::vector<double> out;
    if (!(step > 0) || !(range.max >= range.min)) return out;
    const double eps = step * 1e-6;
    const double first = std::ceil((range.min - eps) / step);
    for (double k = first; k * step <= range.max + eps && out.size() < 1000; k += 1) {
        double v = k * step;
        if (std::fabs(v) < eps) v = 0;
        out.push_back(v);
    }
    return out;
}

QString ChartAxis::tickText(double value, double step, const QLocale& locale)
{
    // Step 0.05 gives ceil(1.301) = 2 decimals, and step 0.1 gives 1, thanks to the 1e-9 margin.
    // Steps of 1 or more get none.
    const int decimals = step >= 1 ? 0 : std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 12);
    return locale.toString(value, 'f', decimals);
}

} // namespace qb::charts
