// ChartPainter: lines, areas, points and bars, flat and in 3-D (ribbons, slabs, prisms),
// drawn from the decimated points or bar buckets, and the value marks where there is room.
#include "charts/ChartPainter.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace qb::charts {

namespace {

// A polygon with its colour and a sort key taken from the projection's distance; drawFaces paints
// larger keys first.
struct Face {
    double distance;
    QPolygonF polygon;
    QColor color;
};

// Painter's order: faces with a larger distance are painted first, so later ones cover them. The
// stable sort keeps insertion order among equal keys, which all kept faces of one bar prism share.
// With outline on, each face gets an edge in a darker tone of its own colour.
void drawFaces(QPainter& p, std::vector<Face>& faces, double unit, bool outline)
{
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.distance > b.distance; });
    for (const Face& f : faces) {
        p.setBrush(f.color);
        p.setPen(outline ? QPen(f.color.darker(150), unit * 0.5) : QPen(Qt::NoPen));
        p.drawPolygon(f.polygon);
    }
}


// A dense area (points in every pixel column) filled column by column: each column from the
// baseline out to the extremes of the outline within it, which is what the area covers there.
// Filling the outline as one polygon would cost a crossing per point on every scan line.
bool isDense(const QPolygonF& run, bool horizontal)
{
    // A run is dense when it has at least 64 points and at least two points per pixel of its
    // extent along the label axis. For example, 1000 points over 300 pixels are dense; 100 over
    // 300 are not.
    if (run.size() < 64) return false;
    const double a = horizontal ? run.first().y() : run.first().x();
    const double b = horizontal ? run.last().y() : run.last().x();
    return run.size() >= 2 * std::abs(b - a);
}

// Walks the run in label-axis order and emits one rectangle, a pixel wide, per column. Each spans
// from the baseline to the lowest and highest values seen in that column. The run must not be
// empty, and the last column is pushed after the loop.
QVector<QRectF> areaColumns(const QPolygonF& run, double base, bool horizontal)
{
    QVector<QRectF> out;
    auto along = [horizontal](QPointF q) { return horizontal ? q.y() : q.x(); };
    auto across = [horizontal](QPointF q) { return horizontal ? q.x() : q.y(); };
    double column = std::floor(along(run.first()));
    double lo = across(run.first()), hi = lo;
    auto push = [&] {
        const double a = std::min(lo, base), b = std::max(hi, base);
        out << (horizontal ? QRectF(a, column, b - a, 1) : QRectF(column, a, 1, b - a));
    };
    for (qsizetype i = 1; i < run.size(); ++i) {
        const double c = std::floor(along(run[i])), v = across(run[i]);
        if (c != column) {
            push();
            const double prev = across(run[i - 1]); // the segment into this column starts there
            column = c;
            lo = std::min(prev, v);
            hi = std::max(prev, v);
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    push();
    return out;
}

} // namespace

// Gives the points to draw for the current label range: the series' decimated points with one
// column per device pixel, or every point in range when decimation is off.
std::vector<ChartPoint> ChartPainter::visiblePoints(const Frame& f, const ChartSeries& s) const
{
    if (m_decimate) {
        // Columns on whole device pixels, so each column of the reduction is one of the device.
        const double lo = f.horizontal ? f.plot.top() : f.plot.left();
        const double hi = f.horizontal ? f.plot.bottom() : f.plot.right();
        const double perPixel = f.r.label.span() / (hi - lo);
        // Widens the range to the whole pixels the plot touches. A plot from 10.4 to 310.6 covers
        // pixels 10 to 311: that is 301 columns and a range 0.4 pixel wider at each end, converted
        // with perPixel.
        const double pxLo = std::floor(lo), pxHi = std::ceil(hi);
        const int columns = std::max(1, int(pxHi - pxLo));
        if (f.horizontal) // the label axis runs upwards
            return s.decimated(f.r.label.min - (pxHi - hi) * perPixel, f.r.label.max + (lo - pxLo) * perPixel, columns);
        return s.decimated(f.r.label.min - (lo - pxLo) * perPixel, f.r.label.max + (pxHi - hi) * perPixel, columns);
    }
    std::vector<ChartPoint> out;
    const qint64 n = s.count();
    if (n == 0) return out;
    // One extra point beyond each end lets lines run to the plot edge, where the clip cuts them;
    // both ends are clamped to the series.
    const qint64 i0 = std::clamp<qint64>(qint64(std::floor(f.r.label.min)) - 1, 0, n - 1);
    const qint64 i1 = std::clamp<qint64>(qint64(std::ceil(f.r.label.max)) + 1, 0, n - 1);
    for (qint64 i = i0; i <= i1; ++i) out.push_back({double(i), s.value(i)});
    return out;
}

void ChartPainter::drawSeries(Frame& f, int index, double zFront, double zBack) const
{
    const ChartSeries& s = *m_model.series(index);
    const bool flat = f.proj->mode() == ChartProjection::Mode::Flat;
    switch (s.type()) {
    case ChartType::Lines:
    case ChartType::Areas:
    case ChartType::Points:
        if (flat) drawLinesFlat(f, index, s);
        else drawLines3D(f, index, s, zFront, zBack);
        break;
    case ChartType::Bars:
    case ChartType::HorizontalBars: {
        // In flat charts, all bar series share each point side by side: slot is this series'
        // position among them and slotCount is their number. In 3-D each series has its own depth
        // slice, so it takes the full width.
        int slot = 0, slotCount = 0;
        for (int i = 0; i < m_model.seriesCount(); ++i) {
            const ChartType t = m_model.series(i)->type();
            if (t != ChartType::Bars && t != ChartType::HorizontalBars) continue;
            if (i == index) slot = slotCount;
            ++slotCount;
        }
        if (!flat) slot = 0, slotCount = 1;
        drawBars(f, index, s, zFront, zBack, slot, slotCount);
        break;
    }
    case ChartType::Pie: break;
    }
}

void ChartPainter::drawLinesFlat(Frame& f, int index, const ChartSeries& s) const
{
    QPainter& p = *f.p;
    const std::vector<ChartPoint> pts = visiblePoints(f, s);
    // The baseline is 0, or the nearest range end when 0 is not visible.
    const double base = std::clamp(0.0, f.r.value.min, f.r.value.max);
    QPainterPath shape;
    p.save();
    if (s.type() == ChartType::Points) {
        // Each point is a square five units wide, outlined in a darker tone.
        const double h = 2.5 * f.unit;
        p.setPen(QPen(s.color().darker(160), f.unit * 0.5));
        p.setBrush(s.color());
        for (const ChartPoint& q : pts) {
            if (std::isnan(q.y)) continue;
            const QPointF c = f.at(q.x, q.y, 0);
            const QRectF r(c.x() - h, c.y() - h, 2 * h, 2 * h);
            p.drawRect(r);
            shape.addRect(r);
        }
        f.hits->shapes.push_back({index, shape, false});
        p.restore();
        return;
    }
    const bool area = s.type() == ChartType::Areas;
    p.setPen(QPen(area ? s.color().darker(150) : s.color(), f.unit));
    p.setBrush(area ? QBrush(s.color()) : QBrush(Qt::NoBrush));
    // NaN values break the series into runs; each run is drawn and added to the hit shape on its
    // own, so gaps stay empty.
    QPolygonF run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        // A dense area is filled by pixel columns and then outlined along the run. A sparse one is
        // closed down to the baseline at its last and first points and filled as one polygon.
        if (area && isDense(run, f.horizontal)) {
            const QVector<QRectF> columns = areaColumns(run, f.vy(base), f.horizontal);
            p.save();
            p.setPen(Qt::NoPen);
            p.drawRects(columns);
            p.restore();
            p.drawPolyline(run);
            for (const QRectF& r : columns) shape.addRect(r);
        } else if (area) {
            QPolygonF poly = run;
            poly << (f.horizontal ? QPointF(f.vy(base), run.last().y()) : QPointF(run.last().x(), f.vy(base)))
                 << (f.horizontal ? QPointF(f.vy(base), run.first().y()) : QPointF(run.first().x(), f.vy(base)));
            p.drawPolygon(poly);
            shape.addPolygon(poly);
        } else if (run.size() == 1) {
            p.drawPoint(run.first());
            shape.addRect(QRectF(run.first(), QSizeF(1, 1)));
        } else {
            p.drawPolyline(run);
            shape.addPolygon(run);
        }
        run.clear();
    };
    for (const ChartPoint& q : pts) {
        if (std::isnan(q.y)) flush();
        else run << f.at(q.x, q.y, 0);
    }
    flush();
    f.hits->shapes.push_back({index, shape, !area});
    p.restore();
}

void ChartPainter::drawLines3D(Frame& f, int index, const ChartSeries& s, double z0, double z1) const
{
    QPainter& p = *f.p;
    const ChartProjection& proj = *f.proj;
    const std::vector<ChartPoint> pts = visiblePoints(f, s);
    const double base = std::clamp(0.0, f.r.value.min, f.r.value.max);
    // Points stay in flat device plot coordinates and are only projected when faces are built.
    auto dev = [&](double label, double value) {
        return f.horizontal ? QPointF(f.vy(value), f.lx(label)) : QPointF(f.lx(label), f.vy(value));
    };
    QPainterPath shape;
    std::vector<Face> faces;
    p.save();
    if (s.type() == ChartType::Points) {
        // Points are squares on the middle plane of the series' depth slice, sorted by distance
        // like other faces.
        const double h = 2.5 * f.unit, zm = (z0 + z1) / 2;
        for (const ChartPoint& q : pts) {
            if (std::isnan(q.y)) continue;
            const QPointF c = dev(q.x, q.y);
            QPolygonF poly;
            poly << proj.map(c.x() - h, c.y() - h, zm) << proj.map(c.x() + h, c.y() - h, zm)
                 << proj.map(c.x() + h, c.y() + h, zm) << proj.map(c.x() - h, c.y() + h, zm);
            faces.push_back({proj.distance(c.x(), c.y(), zm), poly, s.color()});
            shape.addPolygon(poly);
        }
        drawFaces(p, faces, f.unit, true);
        f.hits->shapes.push_back({index, shape, false});
        p.restore();
        return;
    }
    const bool area = s.type() == ChartType::Areas;
    std::vector<QPointF> run;
    auto flush = [&] {
        if (run.empty()) return;
        // Each segment becomes a ribbon from z0 to z1: darker when it rises, lighter when it
        // falls. Rising means a smaller y, or a larger x when the chart is horizontal.
        for (size_t i = 0; i + 1 < run.size(); ++i) {
            const QPointF a = run[i], b = run[i + 1];
            QPolygonF quad;
            quad << proj.map(a.x(), a.y(), z0) << proj.map(b.x(), b.y(), z0) << proj.map(b.x(), b.y(), z1) << proj.map(a.x(), a.y(), z1);
            const bool rising = f.horizontal ? b.x() > a.x() : b.y() < a.y();
            const QPointF m = (a + b) / 2;
            faces.push_back({proj.distance(m.x(), m.y(), (z0 + z1) / 2), quad, rising ? s.color().darker(120) : s.color().lighter(115)});
            shape.addPolygon(quad);
        }
        // A lone point still gets a ribbon two units wide.
        if (run.size() == 1) {
            QPolygonF quad;
            const QPointF a = run[0];
            quad << proj.map(a.x() - f.unit, a.y(), z0) << proj.map(a.x() + f.unit, a.y(), z0)
                 << proj.map(a.x() + f.unit, a.y(), z1) << proj.map(a.x() - f.unit, a.y(), z1);
            faces.push_back({proj.distance(a.x(), a.y(), z0), quad, s.color()});
        }
        // A run's ribbons are drawn before its area front, so the front face covers them.
        drawFaces(p, faces, f.unit, false);
        faces.clear();
        // Areas also get an end cap from the last point down to the baseline, a filled front face
        // and a darker outline; the hit shape is the outline's bounding box.
        if (area) {
            const QPointF last = run.back(), first = run.front();
            const QPointF lastBase = f.horizontal ? QPointF(f.vy(base), last.y()) : QPointF(last.x(), f.vy(base));
            const QPointF firstBase = f.horizontal ? QPointF(f.vy(base), first.y()) : QPointF(first.x(), f.vy(base));
            QPolygonF end;
            end << proj.map(last.x(), last.y(), z0) << proj.map(lastBase.x(), lastBase.y(), z0)
                << proj.map(lastBase.x(), lastBase.y(), z1) << proj.map(last.x(), last.y(), z1);
            p.setPen(QPen(s.color().darker(170), f.unit * 0.5));
            p.setBrush(s.color().darker(130));
            p.drawPolygon(end);
            QPolygonF flat;
            for (const QPointF& q : run) flat << q;
            // The front plane is an affine image of the plot: draw on it through a transform.
            const QPointF o = proj.map(0, 0, z0), ex = proj.map(1, 0, z0) - o, ey = proj.map(0, 1, z0) - o;
            // This takes the projection at z0 as affine, o + x·ex + y·ey, built from the images of
            // (0,0), (1,0) and (0,1). Drawing the flat polygon through it lets dense areas use the
            // same column fill as the flat case.
            const QTransform plane(ex.x(), ex.y(), ey.x(), ey.y(), o.x(), o.y());
            p.save();
            p.setTransform(plane, true);
            p.setBrush(s.color());
            if (isDense(flat, f.horizontal)) {
                p.setPen(Qt::NoPen);
                p.drawRects(areaColumns(flat, f.vy(base), f.horizontal));
            } else {
                QPolygonF front = flat;
                front << lastBase << firstBase;
                p.drawPolygon(front);
            }
            p.restore();
            QPolygonF outline;
            for (const QPointF& q : run) outline << proj.map(q.x(), q.y(), z0);
            outline << proj.map(lastBase.x(), lastBase.y(), z0) << proj.map(firstBase.x(), firstBase.y(), z0);
            p.setPen(QPen(s.color().darker(170), f.unit * 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(outline);
            shape.addRect(outline.boundingRect());
        } else {
            // Lines get only a dark edge along the front of their ribbons.
            QPolygonF edge;
            for (const QPointF& q : run) edge << proj.map(q.x(), q.y(), z0);
            p.setPen(QPen(s.color().darker(160), f.unit));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(edge);
        }
        run.clear();
    };
    for (const ChartPoint& q : pts) {
        if (std::isnan(q.y)) flush();
        else run.push_back(dev(q.x, q.y));
    }
    flush();
    f.hits->shapes.push_back({index, shape, false});
    p.restore();
}

void ChartPainter::drawBars(Frame& f, int index, const ChartSeries& s, double z0, double z1, int slot, int slotCount) const
{
    QPainter& p = *f.p;
    const ChartProjection& proj = *f.proj;
    const bool flat = proj.mode() == ChartProjection::Mode::Flat;
    const double len = f.horizontal ? f.plot.height() : f.plot.width();
    const double base = std::clamp(0.0, f.r.value.min, f.r.value.max);
    auto clampValue = [&](double v) { return std::clamp(v, f.r.value.min, f.r.value.max); };
    struct Bar { double a, b, lo, hi; };
    std::vector<Bar> bars;
    const qint64 n = s.count();
    // Bars extend half a point on either side, so a point half outside the range still shows: a
    // range of 0.6..9.4 includes points 0 to 9.
    const qint64 from = std::max<qint64>(0, qint64(std::ceil(f.r.label.min - 0.5)));
    const qint64 to = std::min<qint64>(n - 1, qint64(std::floor(f.r.label.max + 0.5)));
    const double pxPerPoint = len / f.r.label.span();
    // With more bars in view than pixels, each pixel column gets one bar spanning its bucket's
    // lowest to highest value, extended to include 0; empty buckets are skipped.
    if (m_decimate && to - from + 1 > qint64(len)) {
        // More bars than pixels: one bar per pixel column out to its bucket's extremes.
        const int columns = std::max(1, int(len));
        const auto& buckets = s.buckets(f.r.label.min, f.r.label.max, columns);
        const double w = f.r.label.span() / columns;
        for (int c = 0; c < columns; ++c) {
            const auto& b = buckets[size_t(c)];
            if (std::isnan(b.lo)) continue;
            const double a = f.r.label.min + c * w;
            bars.push_back({a, a + w, std::min(b.lo, 0.0), std::max(b.hi, 0.0)});
        }
    } else {
        // Otherwise the bars at each point share 0.7 of the point width. With two bar series each
        // bar is 0.35 wide: the first runs from i-0.35 to i, the second from i to i+0.35.
        const double width = 0.7 / std::max(slotCount, 1);
        for (qint64 i = from; i <= to; ++i) {
            const double v = s.value(i);
            if (std::isnan(v)) continue;
            const double a = double(i) - 0.35 + slot * width;
            bars.push_back({a, a + width, std::min(v, 0.0), std::max(v, 0.0)});
        }
    }
    QPainterPath shape;
    p.save();
    // Bars are outlined only when each is more than three units wide; without outlines, thin flat
    // bars are widened to one unit so they stay visible.
    const bool outline = pxPerPoint * 0.7 / std::max(slotCount, 1) > 3 * f.unit;
    if (flat) {
        p.setPen(outline ? QPen(Qt::black, f.unit * 0.5) : QPen(Qt::NoPen));
        p.setBrush(s.color());
        for (const Bar& b : bars) {
            // An end at exactly 0 goes on the baseline, which is the nearest range end when 0 is
            // out of view; both ends are clamped to the value range.
            const double lo = clampValue(b.lo == 0 ? base : b.lo), hi = clampValue(b.hi == 0 ? base : b.hi);
            QRectF r = QRectF(f.at(b.a, lo, 0), f.at(b.b, hi, 0)).normalized();
            if (!outline && r.width() < f.unit) r.setWidth(f.unit);
            p.drawRect(r);
            shape.addRect(r);
        }
    } else {
        std::vector<Face> faces;
        auto dev = [&](double label, double value) {
            return f.horizontal ? QPointF(f.vy(value), f.lx(label)) : QPointF(f.lx(label), f.vy(value));
        };
        for (const Bar& b : bars) {
            const double lo = clampValue(b.lo == 0 ? base : b.lo), hi = clampValue(b.hi == 0 ? base : b.hi);
            const QPointF c0 = dev(b.a, lo), c1 = dev(b.b, hi);
            const double x0 = std::min(c0.x(), c1.x()), x1 = std::max(c0.x(), c1.x());
            const double y0 = std::min(c0.y(), c1.y()), y1 = std::max(c0.y(), c1.y());
            // centre is the distance of the bar's middle. It is the key for every face kept, so
            // each prism sorts as a whole against the other bars.
            const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, cz = (z0 + z1) / 2;
            const double centre = proj.distance(cx, cy, cz);
            const double prismKey = centre;
            std::vector<Face> prism;
            // Keeps a face only when its midpoint's distance is below the centre's, that is, on
            // the side drawFaces paints last.
            auto face = [&](std::initializer_list<std::array<double, 3>> q, const QColor& color) {
                double mx = 0, my = 0, mz = 0;
                QPolygonF poly;
                for (const auto& v : q) {
                    poly << proj.map(v[0], v[1], v[2]);
                    mx += v[0] / 4, my += v[1] / 4, mz += v[2] / 4;
                }
                if (proj.distance(mx, my, mz) < centre) prism.push_back({prismKey, poly, color});
            };
            const QColor c = s.color();
            // Front and back at z0 and z1, then the faces at y0 (the top, since device y grows
            // downwards) and at y1, then the two sides, each in its own shade.
            face({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, c);
            face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, c.darker(140));
            face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, c.lighter(130));
            face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, c.darker(160));
            face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, c.darker(125));
            face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, c.darker(125));
            for (Face& fc : prism) {
                shape.addPolygon(fc.polygon);
                faces.push_back(std::move(fc));
            }
        }
        drawFaces(p, faces, f.unit, outline);
    }
    p.restore();
    f.hits->shapes.push_back({index, shape, false});
}

// Draws value labels above each visible point, or to its right when the chart is horizontal, but
// only when there are at least four units of axis per point. NaN values and values outside the
// range get no label, and a label that would overlap one already placed is skipped.
void ChartPainter::drawMarks(Frame& f, const ChartSeries& s) const
{
    QPainter& p = *f.p;
    const double len = f.horizontal ? f.plot.height() : f.plot.width();
    const qint64 from = std::max<qint64>(0, qint64(std::ceil(f.r.label.min - 1e-9)));
    const qint64 to = std::min<qint64>(s.count() - 1, qint64(std::floor(f.r.label.max + 1e-9)));
    if (from > to || double(to - from + 1) > len / (4 * f.unit)) return; // no room for any
    const QFontMetricsF fm(p.font(), p.device());
    std::vector<QRectF> placed;
    p.save();
    p.setPen(QPen(Qt::black, f.unit * 0.5));
    p.setBrush(QColor(0xFF, 0xFF, 0xE0));
    for (qint64 i = from; i <= to; ++i) {
        const double v = s.value(i);
        if (std::isnan(v) || v < f.r.value.min || v > f.r.value.max) continue;
        const QString text = s.markText(i, m_locale);
        const QPointF a = f.at(double(i), v, 0);
        const double w = fm.horizontalAdvance(text) + 6 * f.unit, h = fm.height() + 2 * f.unit;
        const QRectF r = f.horizontal ? QRectF(a.x() + 4 * f.unit, a.y() - h / 2, w, h)
                                      : QRectF(a.x() - w / 2, a.y() - h - 4 * f.unit, w, h);
        if (std::any_of(placed.begin(), placed.end(), [&r](const QRectF& o) { return o.intersects(r); })) continue;
        placed.push_back(r);
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, text);
    }
    p.restore();
}

} // namespace qb::charts
