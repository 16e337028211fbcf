// The recording paint engine: every call is noted, nothing is rasterised.
#include "RecordingDevice.h"

#include <QPainter>
#include <QTextItem>

namespace qb::test {

namespace {

// Implements every drawing hook QPainter calls on a RecordingDevice; each hook only appends to the
// device's public lists or raises its shape counter, so nothing is ever rasterised.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming AllFeatures keeps QPainter from breaking paths, transforms and images down into
    // simpler primitives, so each call arrives here as the painter issued it.
    explicit RecordingEngine(RecordingDevice* device) : QPaintEngine(AllFeatures), m_device(device) {}
    // Begin always succeeds, so a QPainter opened on the device becomes active.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // State changes are not recorded; drawTextItem reads the painter's transform itself at the
    // moment the text is drawn.
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return User; }
    // Pixmaps and images are both kept as cache keys, so a test can compare them with the keys of
    // the pixmaps it handed to the form.
    void drawPixmap(const QRectF&, const QPixmap& pm, const QRectF&) override { m_device->images << pm.cacheKey(); }
    void drawImage(const QRectF&, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        m_device->images << image.cacheKey();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Mapping the origin yields only the translation part of the painter's transform, which is
        // then added to p; with a translation of (100, 50), text at (10, 20) is recorded at (110,
        // 70).
        m_device->texts << RecordedText{p + painter()->transform().map(QPointF()), item.text()};
    }
    // A batch counts once per rectangle or line, while an ellipse, a path or a polygon counts once
    // each.
    void drawRects(const QRectF*, int count) override { m_device->shapes += count; }
    void drawEllipse(const QRectF&) override { ++m_device->shapes; }
    void drawLines(const QLineF*, int count) override { m_device->shapes += count; }
    void drawPath(const QPainterPath&) override { ++m_device->shapes; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++m_device->shapes; }

private:
    RecordingDevice* m_device;
};

} // namespace

RecordingDevice::RecordingDevice(int dpi, QSize pixels)
    : m_dpi(dpi), m_pixels(pixels), m_engine(std::make_unique<RecordingEngine>(this)) {}

RecordingDevice::~RecordingDevice() = default;

// The engine is owned by the device through m_engine and lives as long as the device does.
QPaintEngine* RecordingDevice::paintEngine() const { return m_engine.get(); }

// Returns only the strings, in the order they were drawn, for comparisons that ignore positions.
QStringList RecordingDevice::textList() const
{
    QStringList out;
    for (const RecordedText& t : texts) out << t.text;
    return out;
}

int RecordingDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return m_pixels.width();
    case PdmHeight: return m_pixels.height();
    // Millimetres are derived from pixels and dpi and truncated: 960 pixels at 96 dpi give 254 mm.
    case PdmWidthMM: return int(m_pixels.width() * 25.4 / m_dpi);
    case PdmHeightMM: return int(m_pixels.height() * 25.4 / m_dpi);
    case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return m_dpi;
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmDevicePixelRatio: return 1;
    // With a device pixel ratio of 1, the scaled ratio is simply QPaintDevice's scale factor.
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    // Every other metric is reported as 0.
    default: return 0;
    }
}

} // namespace qb::test
