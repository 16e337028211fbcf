// ChartPainter: layout (title, legend, axes and walls) and the order in which series are drawn.
#include "charts/ChartPainter.h"

#include "charts/ChartAxis.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace qb::charts {

// Keeps references to the model and view, so both must outlive the painter; the locale is held by
// value.
ChartPainter::ChartPainter(const ChartModel& model, const ChartView& view, const QLocale& locale)
    : m_model(model), m_view(view), m_locale(locale)
{
}

// Maps a label-axis coordinate to a device coordinate on the front plane by its fraction of the
// label range. With a range of 0..10, label 5 gives t = 0.5: the middle of the plot width, or of
// its height counted up from the bottom when the chart is horizontal. The span must be above zero;
// paint widens empty ranges before any frame is used.
double ChartPainter::Frame::lx(double label) const
{
    const double t = (label - r.label.min) / r.label.span();
    return horizontal ? plot.bottom() - t * plot.height() : plot.left() + t * plot.width();
}

// Same mapping for values: they grow upwards from the bottom edge, or rightwards from the left
// edge when the label axis is vertical.
double ChartPainter::Frame::vy(double value) const
{
    const double t = (value - r.value.min) / r.value.span();
    return horizontal ? plot.left() + t * plot.width() : plot.bottom() - t * plot.height();
}

// Swaps the two coordinates on horizontal charts so the value lands on the axis lx and vy chose
// for it, then places the point through the projection at depth z.
QPointF ChartPainter::Frame::at(double label, double value, double z) const
{
    return horizontal ? proj->map(vy(value), lx(label), z) : proj->map(lx(label), vy(value), z);
}

// Draws each non-empty title line centred, in a bold font a quarter larger, and moves the top of
// rect down past the lines plus a six-unit gap, so later layout starts below the title. Empty
// lines take no height.
void ChartPainter::drawTitle(QPainter& p, QRectF& rect, double unit) const
{
    QFont f = p.font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    p.save();
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetricsF fm(f, p.device());
    for (const QString& line : m_view.title) {
        if (line.isEmpty()) continue;
        p.drawText(QRectF(rect.left(), rect.top(), rect.width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        rect.setTop(rect.top() + fm.height());
    }
    p.restore();
    rect.setTop(rect.top() + 6 * unit);
}

// Lays the legend box against the right edge of rect, centred vertically, and records each row's
// rectangle and the box in hits for hit testing. Then it pulls rect's right edge in to eight units
// left of the box, so the plot is sized without it.
void ChartPainter::drawLegend(QPainter& p, QRectF& rect, ChartHits& hits, double unit) const
{
    const QFontMetricsF fm(p.font(), p.device());
    const double row = fm.height() + 4 * unit;
    double textW = 0;
    for (int i = 0; i < m_model.seriesCount(); ++i)
        textW = std::max(textW, fm.horizontalAdvance(m_model.series(i)->title()));
    const double box = fm.height() * 0.8;
    // The box is as wide as the longest title plus swatch and margins, but never more than a third
    // of the space; longer titles are elided to fit.
    const double w = std::min(textW + box + 16 * unit, rect.width() / 3);
    const double h = row * m_model.seriesCount() + 6 * unit;
    const QRectF legend(rect.right() - w, rect.center().y() - h / 2, w, h);
    p.save();
    p.setPen(QPen(Qt::black, unit));
    p.setBrush(Qt::white);
    p.drawRect(legend);
    for (int i = 0; i < m_model.seriesCount(); ++i) {
        const ChartSeries* s = m_model.series(i);
        const QRectF r(legend.left(), legend.top() + 3 * unit + i * row, w, row);
        hits.legendRows.push_back(r);
        p.setBrush(s->color());
        p.drawRect(QRectF(r.left() + 5 * unit, r.center().y() - box / 2, box, box));
        p.drawText(r.adjusted(box + 10 * unit, 0, -2 * unit, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(s->title(), Qt::ElideRight, w - box - 12 * unit));
    }
    p.restore();
    hits.legendRect = legend;
    hits.legendRowHeight = row;
    rect.setRight(legend.left() - 8 * unit);
}

// Lays out and draws the chart in order: background, title, legend, then either the pie or the
// axes, series and marks. Each step that takes space shrinks r, so the title and legend must come
// before the plot is sized. The early returns still carry the hit fields filled so far.
ChartHits ChartPainter::paint(QPainter& p, const QRectF& rect) const
{
    ChartHits hits;
    p.save();
    // One unit is a screen pixel at 96 dpi scaled to the device, never below 1. A 600 dpi printer
    // gives 6.25, so lines and gaps keep their size on paper.
    const double unit = p.device() ? std::max(1.0, p.device()->logicalDpiY() / 96.0) : 1.0;
    QFont font = p.font();
    font.setPointSizeF(8);
    p.setFont(font);
    p.fillRect(rect, Qt::white);
    QRectF r = rect.adjusted(6 * unit, 6 * unit, -6 * unit, -6 * unit);
    drawTitle(p, r, unit);
    if (m_view.legend && m_model.seriesCount() > 0) drawLegend(p, r, hits, unit);
    // A pie takes all the space left after the title and legend, and skips axes and clipping.
    if (m_model.isPie()) {
        hits.pie = true;
        drawPie(p, r, hits, unit);
        p.restore();
        return hits;
    }

    Frame f;
    f.p = &p;
    f.hits = &hits;
    f.unit = unit;
    f.font = font;
    f.horizontal = m_model.isHorizontal();
    // Ranges come from the window's override when set; otherwise the view is applied to the data's
    // automatic ranges.
    f.r = m_hasOverride ? m_override : m_view.ranges(m_model.automaticRanges());
    // A zero, negative or NaN span would make lx and vy divide by zero or give NaN, so it becomes
    // a unit range around its minimum: 5..5 turns into 4.5..5.5.
    if (!(f.r.label.span() > 0)) f.r.label = {f.r.label.min - 0.5, f.r.label.min + 0.5};
    if (!(f.r.value.span() > 0)) f.r.value = {f.r.value.min - 0.5, f.r.value.min + 0.5};

    const QFontMetricsF fm(font, p.device());
    // Estimates the widest value tick text from the two range ends, at a step for about ten ticks,
    // to reserve the left margin before drawAxes picks the real step.
    const double valueStep = ChartAxis::niceStep(f.r.value.span(), 10);
    const double valueTextW = std::max(fm.horizontalAdvance(ChartAxis::tickText(f.r.value.min, valueStep, m_locale)),
                                       fm.horizontalAdvance(ChartAxis::tickText(f.r.value.max, valueStep, m_locale)));
    // The label axis reserves the width of a fixed sample text, since its labels are not measured
    // until drawAxes.
    double labelTextW = fm.horizontalAdvance(QStringLiteral("00/00/0000"));
    const double left = (f.horizontal ? labelTextW : valueTextW) + 8 * unit;
    const double bottom = fm.height() + 8 * unit;
    // Leaves half a line on top and half of a two-digit width on the right, so tick texts at the
    // plot edges are not cut off.
    const QRectF avail = r.adjusted(left, fm.height() / 2, -fm.horizontalAdvance(QStringLiteral("00")) / 2, -bottom);
    const auto mode = !m_view.view3D ? ChartProjection::Mode::Flat
                      : m_view.orthogonal ? ChartProjection::Mode::Oblique : ChartProjection::Mode::Rotated;
    ChartProjection proj(mode, avail, m_view.depthPercent, m_view.rotation, m_view.elevation);
    f.proj = &proj;
    f.plot = proj.plotRect();
    hits.plotRect = f.plot;
    hits.offset3D = proj.offset3D();
    hits.ranges = f.r;
    hits.horizontal = f.horizontal;
    // Below four pixels in either direction there is no room to draw; hits still report the
    // layout.
    if (f.plot.width() < 4 || f.plot.height() < 4) {
        p.restore();
        return hits;
    }
    drawAxes(f);

    // Non-pie series in model order; in 3-D each gets its own slice of the depth.
    std::vector<int> cartesian;
    for (int i = 0; i < m_model.seriesCount(); ++i)
        if (m_model.series(i)->type() != ChartType::Pie) cartesian.push_back(i);
    f.cartesianCount = int(cartesian.size());
    // The box the series may use: the plot in 2-D, the projected box in 3-D.
    QPolygonF clip;
    // In 3-D the series are clipped to the outline of the projected plot box. The eight corners
    // are projected and their convex hull is built by the monotone chain method: sort by x then y,
    // build the lower and then the upper hull, and drop points that do not turn left.
    if (mode == ChartProjection::Mode::Flat) {
        clip = QPolygonF(f.plot);
    } else {
        const QRectF& b = f.plot;
        std::vector<QPointF> pts;
        for (double x : {b.left(), b.right()})
            for (double y : {b.top(), b.bottom()})
                for (double z : {0.0, proj.depth()}) pts.push_back(proj.map(x, y, z));
        std::sort(pts.begin(), pts.end(), [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
        auto cross = [](QPointF o, QPointF a, QPointF b) { return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x()); };
        std::vector<QPointF> hull(2 * pts.size());
        size_t k = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
            hull[k++] = pts[i];
        }
        for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
            while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
            hull[k++] = pts[i];
        }
        // Both halves end on the starting point, so the last entry repeats the first and is
        // dropped.
        hull.resize(k > 0 ? k - 1 : 0);
        clip = QPolygonF(QList<QPointF>(hull.begin(), hull.end()));
    }
    p.save();
    QPainterPath clipPath;
    clipPath.addPolygon(clip);
    p.setClipPath(clipPath);
    const int n = f.cartesianCount;
    const double d = proj.depth();
    // Splits the depth into n equal slices, the first series at the back, with 15% padding on each
    // side. With depth 40 and two series, series 0 gets 40..20, padded to 23..37, and series 1
    // gets 3..17. With no series the loop does not run, so n is never used as a zero divisor.
    for (int k = 0; k < n; ++k) {
        const double zBack = d * (n - k) / n, zFront = d * (n - k - 1) / n;
        const double pad = (zBack - zFront) * 0.15;
        drawSeries(f, cartesian[size_t(k)], zFront + pad, zBack - pad);
    }
    p.restore();
    // Marks come after the clip is restored, so labels near an edge may extend past the plot, and
    // after every series, so they stay on top.
    for (int i : cartesian)
        if (m_model.series(i)->marksVisible()) drawMarks(f, *m_model.series(i));
    p.restore();
    return hits;
}

// Draws the walls, grid lines, tick texts and axis lines, using the front plane (z = 0) and the
// back (z = depth) of the projection.
void ChartPainter::drawAxes(Frame& f) const
{
    QPainter& p = *f.p;
    const ChartProjection& proj = *f.proj;
    const QRectF& b = f.plot;
    const double d = proj.depth();
    const QFontMetricsF fm(f.font, p.device());
    auto poly = [&](std::initializer_list<std::array<double, 3>> pts) {
        QPolygonF out;
        for (const auto& q : pts) out << proj.map(q[0], q[1], q[2]);
        return out;
    };
    p.save();
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), f.unit));
    // In 3-D the back wall, left wall and floor are filled first, in that order and in darkening
    // greys, so grid lines and series are drawn over them.
    if (proj.mode() == ChartProjection::Mode::Flat) {
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(QColor(0xF4, 0xF4, 0xF4));
        p.drawPolygon(poly({{b.left(), b.top(), d}, {b.right(), b.top(), d}, {b.right(), b.bottom(), d}, {b.left(), b.bottom(), d}}));
        p.setBrush(QColor(0xE4, 0xE4, 0xE4));
        p.drawPolygon(poly({{b.left(), b.top(), 0}, {b.left(), b.top(), d}, {b.left(), b.bottom(), d}, {b.left(), b.bottom(), 0}}));
        p.setBrush(QColor(0xD8, 0xD8, 0xD8));
        p.drawPolygon(poly({{b.left(), b.bottom(), 0}, {b.right(), b.bottom(), 0}, {b.right(), b.bottom(), d}, {b.left(), b.bottom(), d}}));
    }
    const QPen gridPen(QColor(0xA0, 0xA0, 0xA0), f.unit, Qt::DotLine);
    const QPen textPen(Qt::black);

    // Value axis: 1-2-5 steps, as many as the length gives room for.
    const double valueLen = f.horizontal ? b.width() : b.height();
    // Each value tick needs twice a line height vertically, or the widest expected text plus
    // sixteen units horizontally. For example, 300 pixels at 24 pixels per tick allow 12 gaps; the
    // count is never below one.
    const double minGap = f.horizontal ? fm.horizontalAdvance(ChartAxis::tickText(f.r.value.max, 1, m_locale)) + 16 * f.unit
                                       : fm.height() * 2;
    const double step = ChartAxis::niceStep(f.r.value.span(), std::max(1, int(valueLen / minGap)));
    for (double v : ChartAxis::ticks(f.r.value, step)) {
        const double c = f.vy(v);
        // Grid lines run from the front edge back along the floor or left wall, and then across
        // the back wall.
        const QPointF a = f.horizontal ? proj.map(c, b.bottom(), 0) : proj.map(b.left(), c, 0);
        if (m_view.grid) {
            p.setPen(gridPen);
            if (f.horizontal) {
                p.drawLine(proj.map(c, b.bottom(), 0), proj.map(c, b.bottom(), d));
                p.drawLine(proj.map(c, b.bottom(), d), proj.map(c, b.top(), d));
            } else {
                p.drawLine(proj.map(b.left(), c, 0), proj.map(b.left(), c, d));
                p.drawLine(proj.map(b.left(), c, d), proj.map(b.right(), c, d));
            }
        }
        p.setPen(textPen);
        const QString text = ChartAxis::tickText(v, step, m_locale);
        // Tick texts sit centred under the axis when values run across, or right-aligned in a box
        // ending four units left of the axis when values run up.
        if (f.horizontal)
            p.drawText(QRectF(a.x() - 100 * f.unit, a.y() + 3 * f.unit, 200 * f.unit, fm.height()), Qt::AlignHCenter | Qt::AlignTop, text);
        else
            p.drawText(QRectF(a.x() - 204 * f.unit, a.y() - fm.height() / 2, 200 * f.unit, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }

    // Label axis: the point labels of the longest series, thinned so they never overlap.
    const ChartSeries* labels = nullptr;
    // Labels come from the non-pie series with the most points; on a tie the first one is kept.
    for (int i = 0; i < m_model.seriesCount(); ++i) {
        const ChartSeries* s = m_model.series(i);
        if (s->type() != ChartType::Pie && (!labels || s->count() > labels->count())) labels = s;
    }
    const qint64 n = labels ? labels->count() : 0;
    // The small tolerance keeps an index that is only off by rounding: a range minimum of
    // 2.0000000001 still includes point 2. Both ends are also clamped to the series.
    const qint64 from = std::max<qint64>(0, qint64(std::ceil(f.r.label.min - 1e-9)));
    const qint64 to = std::min<qint64>(n - 1, qint64(std::floor(f.r.label.max + 1e-9)));
    if (labels && from <= to) {
        auto text = [&](qint64 i) {
            return labels->labelKind() == LabelKind::None ? m_locale.toString(i) : labels->labelText(i, m_locale);
        };
        double widest = 0;
        // Measures at most 40 labels, spread evenly over the visible ones, to estimate the widest
        // without measuring them all.
        const qint64 samples = std::min<qint64>(to - from + 1, 40);
        for (qint64 k = 0; k < samples; ++k)
            widest = std::max(widest, fm.horizontalAdvance(text(from + (to - from) * k / std::max<qint64>(samples - 1, 1))));
        const double labelLen = f.horizontal ? b.height() : b.width();
        const double perPoint = labelLen / f.r.label.span();
        const double need = (f.horizontal ? fm.height() * 1.2 : widest * 1.25 + 8 * f.unit);
        // Draws a label only every `every` points, so each has the room it needs. 600 pixels over
        // a span of 100 give 6 pixels per point; with 50 pixels needed, every is 9.
        const qint64 every = std::max<qint64>(1, qint64(std::ceil(need / perPoint)));
        double lastEnd = -1e300;
        // Starts at the first multiple of every at or above from, so the same indices keep their
        // labels while the range pans: from 5 with every 9 starts at 9.
        for (qint64 i = (from + every - 1) / every * every; i <= to; i += every) {
            const double c = f.lx(double(i));
            const QPointF a = f.horizontal ? proj.map(b.left(), c, 0) : proj.map(c, b.bottom(), 0);
            if (m_view.grid && every > 0) {
                p.setPen(gridPen);
                if (f.horizontal) {
                    p.drawLine(proj.map(b.left(), c, 0), proj.map(b.left(), c, d));
                    p.drawLine(proj.map(b.left(), c, d), proj.map(b.right(), c, d));
                } else {
                    p.drawLine(proj.map(c, b.bottom(), 0), proj.map(c, b.bottom(), d));
                    p.drawLine(proj.map(c, b.bottom(), d), proj.map(c, b.top(), d));
                }
            }
            const QString t = text(i);
            p.setPen(textPen);
            if (f.horizontal) {
                p.drawText(QRectF(a.x() - 204 * f.unit, a.y() - fm.height() / 2, 200 * f.unit, fm.height()), Qt::AlignRight | Qt::AlignVCenter, t);
            } else {
                const double w = fm.horizontalAdvance(t);
                // Labels of uneven width may still collide, so one that starts before the previous
                // label's end plus four units is skipped.
                if (a.x() - w / 2 < lastEnd) continue;
                p.drawText(QRectF(a.x() - w / 2, a.y() + 3 * f.unit, w + 1, fm.height()), Qt::AlignHCenter | Qt::AlignTop, t);
                lastEnd = a.x() + w / 2 + 4 * f.unit;
            }
        }
    }
    // Axis lines on the front.
    p.setPen(QPen(Qt::black, f.unit));
    p.drawLine(proj.map(b.left(), b.top(), 0), proj.map(b.left(), b.bottom(), 0));
    p.drawLine(proj.map(b.left(), b.bottom(), 0), proj.map(b.right(), b.bottom(), 0));
    // Flat charts also get a grey frame around the whole plot.
    if (proj.mode() == ChartProjection::Mode::Flat) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), f.unit));
        p.drawRect(b);
    }
    p.restore();
}

} // namespace qb::charts
