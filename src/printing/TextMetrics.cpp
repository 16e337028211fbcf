// Reference metrics on a 300-dpi image device, cached per font.
#include "printing/TextMetrics.h"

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

const QFontMetricsF& TextMetrics::metrics(const PrintFont& font)
{
    if (m_last && font == m_lastFont) return *m_last;
    auto it = m_metrics.find(font);
    if (it == m_metrics.end())
        it = m_metrics.insert(font, std::make_shared<QFontMetricsF>(font.font(), &referenceDevice()));
    m_lastFont = font;
    m_last = it.value().get();
    return *m_last;
}

qreal TextMetrics::fixedAdvance(const PrintFont& font)
{
    auto it = m_fixedAdvance.constFind(font);
    if (it != m_fixedAdvance.constEnd()) return *it;
    const QFontMetricsF& m = metrics(font);
    const QString probe = QStringLiteral("iW M.ñ");
    qreal advance = m.horizontalAdvance(QLatin1Char('W'));
    for (QChar c : probe)
        if (m.horizontalAdvance(c) != advance) advance = 0;
    if (advance > 0 && m.horizontalAdvance(probe) != advance * probe.size()) advance = 0;
    m_fixedAdvance.insert(font, advance);
    return advance;
}

int TextMetrics::width(const PrintFont& font, const QString& text)
{
    // In a fixed-pitch font, Latin text (no combining marks, nothing drawn from a fallback
    // font) is as wide as its characters side by side: no shaping needed.
    if (const qreal advance = fixedAdvance(font); advance > 0) {
        bool simple = true;
        for (QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() >= 0x0250) {
                simple = false;
                break;
            }
        if (simple) return roundHalfEven(advance * text.size());
    }
    return roundHalfEven(metrics(font).horizontalAdvance(text));
}

int TextMetrics::height(const PrintFont& font) { return roundHalfEven(metrics(font).height()); }

qreal TextMetrics::ascent(const PrintFont& font) { return metrics(font).ascent(); }

} // namespace qb
