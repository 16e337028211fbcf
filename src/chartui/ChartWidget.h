// The chart on screen: draws the model and view once into a cached image and repaints from
// it; the value cursor's two lines are drawn over the cached picture. Mouse presses and
// moves go to the window as signals with what was drawn where (hits()).
#pragma once

#include "charts/ChartHits.h"
#include "charts/ChartModel.h"

#include <QImage>
#include <QWidget>
#include <optional>

namespace qb::charts {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    ChartWidget(ChartModel& model, ChartView& view, QWidget* parent = nullptr);

    // Draw again on the next paint (model or view changed).
    void invalidate();
    // Ranges drawn instead of the view's while an animation runs; nullopt ends it.
    void setDisplayRanges(const std::optional<AxisRanges>& ranges);
    const std::optional<AxisRanges>& displayRanges() const { return m_display; }
    // What the last drawing put where (draws first when the cache is stale).
    const ChartHits& hits();
    // The value cursor: lines through `pos` over the plotting rectangle shifted by `offset`,
    // or none.
    void setCursorLines(const std::optional<QPoint>& pos, const QRectF& box, const QColor& color, Qt::PenStyle style);
    const QImage& cachedImage();
    int renderCount() const { return m_renders; }

signals:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render();

    ChartModel& m_model;
    ChartView& m_view;
    QImage m_cache;
    bool m_valid = false;
    ChartHits m_hits;
    std::optional<AxisRanges> m_display;
    std::optional<QPoint> m_cursor;
    QRectF m_cursorBox;
    QColor m_cursorColor;
    Qt::PenStyle m_cursorStyle = Qt::SolidLine;
    int m_renders = 0;
};

} // namespace qb::charts
