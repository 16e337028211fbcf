// Maps chart space to the device: x and y in device pixels of the front plotting rectangle,
// z the depth in pixels from the front (0) to the back wall (depth()). Flat (2-D), oblique
// (orthogonal 3-D: the back shifts up and right) or a small projection turning the box
// about the vertical axis (rotation) and tilting it about the horizontal one (elevation).
#pragma once

#include <QPointF>
#include <QRectF>

namespace qb::charts {

class ChartProjection {
public:
    enum class Mode { Flat, Oblique, Rotated };

    // `available`: the device rectangle for the plot with its walls; `depthPercent` of the
    // smaller side gives the depth. Rotated mode takes rotation 270..360 and elevation
    // 269..361 (outside values are held at the nearest view that does not flip).
    ChartProjection(Mode mode, const QRectF& available, int depthPercent, int rotation, int elevation);

    Mode mode() const { return m_mode; }
    QRectF plotRect() const { return m_plot; }   // the front plotting rectangle
    double depth() const { return m_depth; }
    QPointF offset3D() const { return m_offset; } // oblique shift of the back wall (x, -y)
    QPointF map(double x, double y, double z) const;
    // Larger is farther from the viewer.
    double distance(double x, double y, double z) const;
    double yawDegrees() const;
    double tiltDegrees() const;

private:
    Mode m_mode;
    QRectF m_plot;
    double m_depth = 0;
    QPointF m_offset;
    double m_cy = 1, m_sy = 0, m_ct = 1, m_st = 0; // yaw and tilt
    double m_scale = 1;
    QPointF m_centre, m_screenCentre;
};

} // namespace qb::charts
