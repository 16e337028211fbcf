// ChartWidget: the cached drawing and the value cursor over it.
#include "chartui/ChartWidget.h"

#include "charts/ChartPainter.h"

#include <QMouseEvent>
#include <QPainter>

namespace qb::charts {

ChartWidget::ChartWidget(ChartModel& model, ChartView& view, QWidget* parent)
    : QWidget(parent), m_model(model), m_view(view)
{
    // Mouse tracking sends move events even with no button held, and the value cursor in the
    // window depends on them.
    setMouseTracking(true);
    // Each paint covers the whole widget with the cached image, so Qt is told not to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void ChartWidget::invalidate()
{
    // Only marks the cache stale. The drawing waits for the next hits() call, so several changes
    // in a row cost one render.
    m_valid = false;
    update();
}

void ChartWidget::setDisplayRanges(const std::optional<AxisRanges>& ranges)
{
    m_display = ranges;
    invalidate();
}

void ChartWidget::render()
{
    const qreal dpr = devicePixelRatioF();
    // Example: a 400x300 widget at ratio 1.5 gives a 600x450 image. expandedTo keeps the image at
    // least 1x1 when the widget has no area.
    const QSize px = (QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1));
    // A new image is allocated only when the pixel size changes; otherwise the old one is drawn
    // over.
    if (m_cache.size() != px) m_cache = QImage(px, QImage::Format_RGB32);
    m_cache.setDevicePixelRatio(dpr);
    QPainter p(&m_cache);
    ChartPainter painter(m_model, m_view);
    // Ranges set by a running zoom animation replace the view's own ranges for this drawing only.
    if (m_display) painter.setRanges(*m_display);
    m_hits = painter.paint(p, QRectF(QPointF(0, 0), QSizeF(size())));
    m_valid = true;
    ++m_renders;
}

const ChartHits& ChartWidget::hits()
{
    // Draws again when invalidated or when the pixel size no longer matches, which also catches a
    // change of screen ratio without a resize.
    if (!m_valid || m_cache.size() != (QSizeF(size()) * devicePixelRatioF()).toSize()) render();
    return m_hits;
}

const QImage& ChartWidget::cachedImage()
{
    // Called for its side effect, so the returned image is up to date.
    hits();
    return m_cache;
}

void ChartWidget::setCursorLines(const std::optional<QPoint>& pos, const QRectF& box, const QColor& color, Qt::PenStyle style)
{
    m_cursor = pos;
    m_cursorBox = box;
    m_cursorColor = color;
    m_cursorStyle = style;
    update();
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    hits();
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_cache);
    // The cursor lines go over the cached picture on each paint, so moving the cursor never causes
    // a full render.
    if (m_cursor) {
        p.setPen(QPen(m_cursorColor, 1, m_cursorStyle));
        p.drawLine(QPointF(m_cursor->x(), m_cursorBox.top()), QPointF(m_cursor->x(), m_cursorBox.bottom()));
        p.drawLine(QPointF(m_cursorBox.left(), m_cursor->y()), QPointF(m_cursorBox.right(), m_cursor->y()));
    }
}

// A resize only marks the cache stale; the paint that follows draws at the new size.
void ChartWidget::resizeEvent(QResizeEvent*) { m_valid = false; }
// Raw events go to the window, which tests them against hits().
void ChartWidget::mousePressEvent(QMouseEvent* event) { emit mousePressed(event); }
void ChartWidget::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event); }
void ChartWidget::leaveEvent(QEvent*) { emit mouseLeft(); }

} // namespace qb::charts
