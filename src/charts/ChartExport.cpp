// ChartExport: images, PNG and SVG of a chart through the one painter.
#include "charts/ChartExport.h"

#include "charts/ChartPainter.h"

#include <QBuffer>
#include <QSvgGenerator>

namespace qb::charts {

QImage ChartExport::image(const ChartModel& model, const ChartView& view, const QSize& size, const QLocale& locale)
{
    // The format has no alpha, so the image is filled white first and the chart is painted over an
    // opaque background.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    ChartPainter(model, view, locale).paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

QByteArray ChartExport::png(const ChartModel& model, const ChartView& view, const QSize& size, const QLocale& locale)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For PNG, Qt treats the quality value as compression, where low numbers give smaller files; 1
    // asks for near-maximum compression.
    image(model, view, size, locale).save(&buffer, "PNG", 1);
    return bytes;
}

// The view box equals the size, so one SVG unit is one device pixel, matching the coordinates
// image() paints in.
QByteArray ChartExport::svg(const ChartModel& model, const ChartView& view, const QSize& size, const QString& title,
                            const QLocale& locale)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(size);
    gen.setViewBox(QRect(QPoint(0, 0), size));
    gen.setTitle(title);
    {
        QPainter p(&gen);
        ChartPainter(model, view, locale).paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return bytes;
}

} // namespace qb::charts
