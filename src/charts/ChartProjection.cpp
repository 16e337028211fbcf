// ChartProjection: flat, oblique and rotated mapping of chart space.
#include "charts/ChartProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb::charts {

namespace {
constexpr double kRad = std::numbers::pi / 180.0;
}

ChartProjection::ChartProjection(Mode mode, const QRectF& available, int depthPercent, int rotation, int elevation)
    : m_mode(mode)
{
    const double side = std::min(available.width(), available.height());
    // Depth is half of depthPercent (clamped to 0..100) of the shorter side. For example, a
    // 400×300 rectangle at 15 % gives 300 × 0.15 × 0.5 = 22.5 px. Flat mode always has depth 0.
    m_depth = mode == Mode::Flat ? 0 : side * std::clamp(depthPercent, 0, 100) / 100.0 * 0.5;
    if (mode == Mode::Flat) {
        m_plot = available;
        return;
    }
    if (mode == Mode::Oblique) {
        // The back wall moves along a 45° diagonal, so each axis gets depth·√2/2. The plot loses
        // that much at the top and right, so the shifted back wall still fits inside `available`.
        const double d = m_depth * std::numbers::sqrt2 / 2;
        m_offset = QPointF(d, d);
        m_plot = available.adjusted(0, d, -d, 0);
        return;
    }
    // Rotation 360 faces the front, 270 looks from the side; elevation 360 is level, 270
    // looks from above. Held short of the side and of the top so the box never flips.
    const double yaw = std::clamp(360.0 - rotation, 0.0, 80.0);
    // Elevation 361 gives tilt −1. Any value above 370 is held at −10, and any below 280 at 80.
    const double tilt = std::clamp(360.0 - elevation, -10.0, 80.0);
    m_cy = std::cos(yaw * kRad);
    m_sy = std::sin(yaw * kRad);
    m_ct = std::cos(tilt * kRad);
    m_st = std::sin(tilt * kRad);
    m_plot = available;
    m_centre = QPointF(available.center());
    m_scale = 1;
    // Scale and screen centre are first set to identity, so the map() calls below return raw
    // rotated coordinates. They must be set before the loop, because map() reads them.
    m_screenCentre = QPointF(0, 0);
    // The eight corners of the box are projected to find their extent on screen. The scale and
    // centre are then chosen so that extent fits `available` and sits in its middle.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (double x : {available.left(), available.right()})
        for (double y : {available.top(), available.bottom()})
            for (double z : {0.0, m_depth}) {
                const QPointF p = map(x, y, z);
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
    // Keeps the divisions below finite when the box projects to zero width or height.
    const double w = std::max(maxX - minX, 1e-9), h = std::max(maxY - minY, 1e-9);
    m_scale = std::min(available.width() / w, available.height() / h);
    m_screenCentre = available.center() - QPointF((minX + maxX) / 2, (minY + maxY) / 2) * m_scale;
}

QPointF ChartProjection::map(double x, double y, double z) const
{
    switch (m_mode) {
    case Mode::Flat: return {x, y};
    case Mode::Oblique:
        // Depth 0 would divide by zero; with no depth the point stays where it is.
        if (m_depth <= 0) return {x, y};
        // Moves the point linearly with z, so at z = depth it is shifted by the full offset:
        // right, and up on screen.
        return {x + z / m_depth * m_offset.x(), y - z / m_depth * m_offset.y()};
    case Mode::Rotated: break;
    }
    // Coordinates are centred on the plot with Y pointing up and Z measured from the middle of the
    // box, so the box turns about its own centre.
    const double X = x - m_centre.x(), Y = m_centre.y() - y, Z = z - m_depth / 2;
    const double xr = X * m_cy + Z * m_sy;
    const double zr = -X * m_sy + Z * m_cy;
    const double up = Y * m_ct + zr * m_st;
    return m_screenCentre + QPointF(xr, -up) * m_scale;
}

double ChartProjection::distance(double x, double y, double z) const
{
    // Weights z by 1e6 so depth outweighs pixel coordinates. Among equal z, points further left
    // count as farther, and y settles the rest with a small weight.
    if (m_mode != Mode::Rotated) return z * 1e6 - x + 1e-3 * y;
    const double X = x - m_centre.x(), Y = m_centre.y() - y, Z = z - m_depth / 2;
    const double zr = -X * m_sy + Z * m_cy;
    // Depth along the viewing direction after yaw and tilt: the component orthogonal to the
    // screen's "up" computed in map().
    return zr * m_ct - Y * m_st;
}

// Reads the clamped angles back from their sine and cosine. In flat and oblique modes these keep
// their defaults, giving 0°.
double ChartProjection::yawDegrees() const { return std::atan2(m_sy, m_cy) / kRad; }
double ChartProjection::tiltDegrees() const { return std::atan2(m_st, m_ct) / kRad; }

} // namespace qb::charts
