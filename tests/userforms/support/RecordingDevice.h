// A paint device of any resolution that records what is painted on it: the texts with
// their positions, the images and the filled rectangles, so drawing tests can read what a
// form put where without rasterising.
#pragma once

#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

namespace qb::test {

struct RecordedText {
    QPointF pos;
    QString text;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(int dpi, QSize pixels);
    ~RecordingDevice() override;
    QPaintEngine* paintEngine() const override;

    QList<RecordedText> texts;
    QList<qint64> images;      // cache keys of the images drawn
    int shapes = 0;            // rectangles, ellipses, lines and paths drawn

    QStringList textList() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int m_dpi;
    QSize m_pixels;
    std::unique_ptr<QPaintEngine> m_engine;
};

} // namespace qb::test
