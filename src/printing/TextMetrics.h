// The one reference for text measures of every printout: QFontMetricsF at 300 dpi with
// hinting off, rounded half to even to whole 1/300-inch units. Renderers never measure:
// they place pieces where these figures put them, so no device's widths move a piece.
#pragma once

#include "printing/PrintFont.h"

#include <QFontMetricsF>
#include <QHash>
#include <memory>

namespace qb {

class TextMetrics {
public:
    // The program's one instance (user-interface thread only).
    static TextMetrics& shared();

    int width(const PrintFont& font, const QString& text);  // advance of the text
    int height(const PrintFont& font);                      // ascent + descent
    qreal ascent(const PrintFont& font);                    // unrounded, for the baseline

    static int roundHalfEven(qreal value);

private:
    TextMetrics();
    const QFontMetricsF& metrics(const PrintFont& font);
    // The advance of every character when the font has a fixed pitch, else 0.
    qreal fixedAdvance(const PrintFont& font);

    QHash<PrintFont, std::shared_ptr<QFontMetricsF>> m_metrics;
    QHash<PrintFont, qreal> m_fixedAdvance;
    PrintFont m_lastFont;
    const QFontMetricsF* m_last = nullptr;
};

} // namespace qb
