// Reference metrics on a 300-dpi image device, cached per font.
#include "TextMetrics.h"

#include <QImage>
#include <cmath>

namespace qb {

namespace {

const QImage& referenceDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(11811);  // 300 dpi
        img.setDotsPerMeterY(11811);
        return img;
    }();
    return device;
}

} // namespace

TextMetrics& TextMetrics::shared()
{
    static TextMetrics instance;
    return instance;
}

TextMetrics::TextMetrics() = default;

int TextMetrics::roundHalfEven(qreal value)
{
    return int(std::nearbyint(value));  // the default rounding mode rounds halves to even
}

const QFontMetricsF& TextMetrics::metrics(const FontSpec& font)
{
    if (m_last && font == m_lastFont) return *m_last;
    auto it = m_metrics.find(font);
    if (it == m_metrics.end())
        it = m_metrics.insert(font, std::make_shared<QFontMetricsF>(font.font(), &referenceDevice()));
    m_lastFont = font;
    m_last = it.value().get();
    return *m_last;
}

int TextMetrics::width(const FontSpec& font, const QString& text)
{
    return roundHalfEven(metrics(font).horizontalAdvance(text));
}

int TextMetrics::height(const FontSpec& font) { return roundHalfEven(metrics(font).height()); }

qreal TextMetrics::ascent(const FontSpec& font) { return metrics(font).ascent(); }

} // namespace qb
