// Rounding to the grid, kept to a tenth of a millimetre so saved files stay readable.
#include "reportdesigner/GridSnap.h"

#include <cmath>

namespace qb::reportdesigner {

double GridSnap::snap(double value) const
{
    const double v = enabled && step > 0 ? std::round(value / step) * step : value;
    return std::round(v * 10.0) / 10.0;
}

} // namespace qb::reportdesigner
