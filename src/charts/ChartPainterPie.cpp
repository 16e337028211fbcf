// ChartPainter: the pie of the first series, flat or as a tilted disc with its side wall.
// Only positive values make slices; slices under half a degree merge into "Otros (n)".
#include "charts/ChartPainter.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb::charts {

// Keeps each positive value as its own slice, in series order. Values below half a degree are
// summed into one trailing slice with index -1 and their count. Zero, negative and NaN values are
// skipped. With a positive total of 720 the threshold is 1, so values under 1 merge. An empty
// result means nothing is positive.
std::vector<ChartPainter::Slice> ChartPainter::pieSlices(const ChartSeries& s)
{
    std::vector<Slice> out;
    const double total = s.positiveTotal();
    if (!(total > 0)) return out;
    const double small = total * 0.5 / 360.0;
    double other = 0;
    qint64 merged = 0;
    for (qint64 i = 0; i < s.count(); ++i) {
        const double v = s.value(i);
        if (!(v > 0)) continue;
        if (v < small) {
            other += v;
            ++merged;
        } else {
            out.push_back({v, i, 0});
        }
    }
    if (merged > 0) out.push_back({other, -1, merged});
    return out;
}

// Draws the first series as an ellipse split into slices, starting at the rotation angle and going
// counter-clockwise. In 3-D it fills the visible part of the side wall first. Each slice's polygon
// goes into hits under series 0, and the marks are placed last.
void ChartPainter::drawPie(QPainter& p, const QRectF& area, ChartHits& hits, double unit) const
{
    const ChartSeries& s = *m_model.series(0);
    const std::vector<Slice> slices = pieSlices(s);
    const double total = s.positiveTotal();
    const QFontMetricsF fm(p.font(), p.device());
    const bool marks = s.marksVisible();
    const double room = marks ? fm.horizontalAdvance(QStringLiteral("00/00/0000 100 %")) : 0;
    // With marks, room is kept for a label on each side and for two lines above and below the
    // disc; the radius never drops below four.
    const double rx = std::max(4.0, std::min(area.width() - 2 * room, area.height() - (marks ? 4 * fm.height() : 0)) / 2);
    constexpr double kRad = std::numbers::pi / 180.0;
    // Seen from above in 2-D; in 3-D from the elevation's angle over the horizon.
    const double tilt = m_view.view3D ? std::clamp(360.0 - m_view.elevation, 0.0, 90.0) : 90.0;
    const double ry = rx * std::max(std::sin(tilt * kRad), 0.3);
    const double wall = m_view.view3D ? rx * m_view.depthPercent / 100.0 * std::max(std::cos(tilt * kRad), 0.1) : 0;
    // The centre moves up by half the wall so the disc and the wall together are centred in the
    // area.
    const QPointF c(area.center().x(), area.center().y() - wall / 2);
    const double start = m_view.view3D ? double(360 - m_view.rotation) : 0.0;
    // Angles are degrees counter-clockwise from three o'clock, because the sine is subtracted from
    // y; down shifts the point to the bottom of the wall.
    auto rim = [&](double deg, double down) {
        return QPointF(c.x() + rx * std::cos(deg * kRad), c.y() - ry * std::sin(deg * kRad) + down);
    };
    hits.plotRect = QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry + wall);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, unit * 0.5));
    if (slices.empty()) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, rx, ry);
    }
    struct Piece { double a0, a1; QColor color; QString mark; };
    std::vector<Piece> pieces;
    double a = start;
    for (size_t k = 0; k < slices.size(); ++k) {
        const double sweep = slices[k].value / total * 360.0;
        const double pct = slices[k].value * 100.0 / total;
        QString label = slices[k].index >= 0 ? s.labelText(slices[k].index, m_locale)
                                             : QStringLiteral("Otros (%1)").arg(slices[k].merged);
        const QString pctText = m_locale.toString(pct, 'f', 0) + QStringLiteral(" %");
        // The merged slice is grey; the others take palette colours by slice position.
        pieces.push_back({a, a + sweep, slices[k].index >= 0 ? ChartModel::paletteColor(int(k)) : QColor(Qt::gray),
                          label.isEmpty() ? pctText : label + QLatin1Char(' ') + pctText});
        a += sweep;
    }
    // Side wall: the parts of the rim facing the viewer (the lower half), back to front.
    if (wall > 0) {
        // Only the lower half of the rim, 180 to 360 degrees, faces the viewer. Each slice's share
        // of it becomes a band reaching down from the rim by the wall height, with arcs in
        // 2-degree steps.
        for (const Piece& pc : pieces) {
            const double f0 = std::max(pc.a0, 180.0), f1 = std::min(pc.a1, 360.0);
            if (f1 <= f0) continue;
            QPolygonF poly;
            for (double d = f0; d < f1; d += 2) poly << rim(d, 0);
            poly << rim(f1, 0);
            for (double d = f1; d > f0; d -= 2) poly << rim(d, wall);
            poly << rim(f0, wall);
            p.setBrush(pc.color.darker(140));
            p.drawPolygon(poly);
        }
    }
    for (const Piece& pc : pieces) {
        QPolygonF poly;
        poly << c;
        for (double d = pc.a0; d < pc.a1; d += 2) poly << rim(d, 0);
        poly << rim(pc.a1, 0);
        p.setBrush(pc.color);
        p.drawPolygon(poly);
        QPainterPath path;
        path.addPolygon(poly);
        hits.shapes.push_back({0, path, false});
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    if (marks) {
        std::vector<QRectF> placed;
        p.setBrush(QColor(0xFF, 0xFF, 0xE0));
        auto place = [&](double deg, const QString& text) {
            // Labels below the centre hang from the bottom of the wall so they do not cover it.
            // Each label sits 12 units out along its angle and extends away from the centre; it is
            // dropped if it would overlap one already placed.
            const QPointF anchor = rim(deg, std::sin(deg * kRad) < 0 ? wall : 0);
            const double w = fm.horizontalAdvance(text) + 6 * unit, h = fm.height() + 2 * unit;
            const double cosA = std::cos(deg * kRad), sinA = std::sin(deg * kRad);
            QPointF mid = anchor + QPointF(cosA * 12 * unit, -sinA * 12 * unit);
            const QRectF r(cosA >= 0 ? mid.x() : mid.x() - w, mid.y() - h / 2, w, h);
            if (std::any_of(placed.begin(), placed.end(), [&r](const QRectF& o) { return o.intersects(r); })) return;
            placed.push_back(r);
            p.drawLine(anchor, mid);
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, text);
        };
        if (pieces.empty()) {
            // Nothing positive: every point at 0 %, where they fit around the empty disc.
            const qint64 n = std::min<qint64>(s.count(), 36);
            for (qint64 i = 0; i < n; ++i) place(start + 360.0 * double(i) / double(n), s.markText(i, m_locale));
        }
        for (const Piece& pc : pieces) place((pc.a0 + pc.a1) / 2, pc.mark);
    }
    p.restore();
}

} // namespace qb::charts
