// Draws a chart model in a view into any QPainter and rectangle (screen cache, printer page,
// PDF, SVG, image) and answers what was drawn where. Large series are drawn reduced to what
// the pixel columns can show; setDecimation(false) draws every point (for comparisons).
#pragma once

#include "charts/ChartHits.h"
#include "charts/ChartModel.h"
#include "charts/ChartProjection.h"

#include <QLocale>
#include <QPainter>

namespace qb::charts {

class ChartPainter {
public:
    ChartPainter(const ChartModel& model, const ChartView& view, const QLocale& locale = QLocale::system());

    void setDecimation(bool on) { m_decimate = on; }
    // Ranges to draw instead of the view's (the window's animated zoom).
    void setRanges(const AxisRanges& ranges) { m_override = ranges; m_hasOverride = true; }

    ChartHits paint(QPainter& painter, const QRectF& rect) const;

    // Slices of a pie: positive values only; those under half a degree merge into one
    // slice labelled "Otros (n)" at the end.
    struct Slice { double value; qint64 index; qint64 merged; };
    static std::vector<Slice> pieSlices(const ChartSeries& s);

private:
    struct Frame {
        QPainter* p = nullptr;
        ChartProjection* proj = nullptr;
        ChartHits* hits = nullptr;
        AxisRanges r;
        QRectF plot;
        double unit = 1; // device pixels per screen pixel
        bool horizontal = false;
        int cartesianCount = 0;
        QFont font;
        // Label axis and value axis to device pixels on the front plane.
        double lx(double label) const;
        double vy(double value) const;
        QPointF at(double label, double value, double z) const;
    };

    void drawTitle(QPainter& p, QRectF& rect, double unit) const;
    void drawLegend(QPainter& p, QRectF& rect, ChartHits& hits, double unit) const;
    void drawAxes(Frame& f) const;
    void drawSeries(Frame& f, int index, double zFront, double zBack) const;
    void drawLinesFlat(Frame& f, int index, const ChartSeries& s) const;
    void drawLines3D(Frame& f, int index, const ChartSeries& s, double z0, double z1) const;
    void drawBars(Frame& f, int index, const ChartSeries& s, double z0, double z1, int slot, int slotCount) const;
    void drawMarks(Frame& f, const ChartSeries& s) const;
    void drawPie(QPainter& p, const QRectF& rect, ChartHits& hits, double unit) const;
    std::vector<ChartPoint> visiblePoints(const Frame& f, const ChartSeries& s) const;

    const ChartModel& m_model;
    const ChartView& m_view;
    QLocale m_locale;
    bool m_decimate = true;
    bool m_hasOverride = false;
    AxisRanges m_override;
};

} // namespace qb::charts
