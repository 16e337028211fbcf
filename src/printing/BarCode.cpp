// zint behind the bar codes: ZBarcode_Encode_and_Buffer_Vector gives the bars as vector
// rectangles, normalised here to modules so no device resolution enters the encoding.
#include "printing/BarCode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <zint.h>

namespace qb {

namespace {

// Blank modules on each side of the bars; zint receives this as its whitespace width and it is
// counted twice in the total module width.
constexpr int kQuietModules = 10;

} // namespace

BarCodeSymbol encodeBarCode(const QString& data, int symbology)
{
    BarCodeSymbol result;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) {
        result.error = QStringLiteral("sin memoria");
        return result;
    }
    symbol->symbology = symbology;
    symbol->whitespace_width = kQuietModules;
    // zint draws no text, since drawBarCode places the readable line itself; the height of 50 only
    // shapes zint's vector, because every bar is normalised to height 1.
    symbol->show_hrt = 0;
    symbol->height = 50;
    const QByteArray bytes = data.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        result.error = QString::fromLatin1(symbol->errtxt);
        ZBarcode_Delete(symbol);
        return result;
    }
    // Worked example: a symbol 100 modules wide gives 120 modules with both quiet zones; with a
    // vector width of 240, unit is 2, so a rectangle at x 20 and width 4 becomes a bar at module
    // 10 that is 2 modules wide.
    const int modules = symbol->width + 2 * kQuietModules;
    const double unit = symbol->vector->width / modules;
    // The vertical extent only feeds the ok check: at least one bar must have some height.
    double top = 1e300, bottom = -1e300;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        top = std::min<double>(top, r->y);
        bottom = std::max<double>(bottom, r->y + r->height);
    }
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        result.bars << QRectF(r->x / unit, 0, r->width / unit, 1);
    result.modules = modules;
    // For Code 39 the readable line is the upper-cased data framed by the '*' start and stop
    // marks; other symbologies use zint's own text.
    result.readable = symbology == BARCODE_CODE39 ? QLatin1Char('*') + data.toUpper() + QLatin1Char('*')
                                                  : QString::fromLatin1(reinterpret_cast<const char*>(symbol->text));
    result.ok = !result.bars.isEmpty() && bottom > top;
    ZBarcode_Delete(symbol);
    return result;
}

void drawBarCode(QPainter& p, const QRectF& rect, const BarCodeSymbol& symbol, const QFont& readableFont,
                 bool wholeDevicePixels, const QColor& color)
{
    // A failed symbol or an empty rectangle draws nothing, and the clip keeps everything inside
    // rect.
    if (!symbol.ok || rect.width() <= 0 || rect.height() <= 0) return;
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.setFont(readableFont);
    const QFontMetricsF fm(readableFont, p.device());
    const bool withText = !symbol.readable.isEmpty() && fm.height() <= rect.height() / 3;
    const double barHeight = withText ? rect.height() - fm.height() : rect.height();
    double module = rect.width() / symbol.modules;
    double left = rect.left();
    // Worked example: width 300 over 120 modules gives 2.5, floored to 2 pixels; the bars then
    // cover 240 pixels and start 30 in. Below one pixel per module the fractional size is kept.
    if (wholeDevicePixels && module >= 1) {
        module = std::floor(module);
        left = std::round(rect.left() + (rect.width() - module * symbol.modules) / 2);
    }
    if (wholeDevicePixels) {
        for (const QRectF& bar : symbol.bars)
            p.fillRect(QRectF(left + bar.x() * module, rect.top(), bar.width() * module, barHeight), color);
    } else {
        // On paper the brush is set once: fillRect() sets and drops one per bar, and a PDF
        // writes the colour again each time. Each bar stays a fill of its own.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QRectF& bar : symbol.bars)
            p.drawRect(QRectF(left + bar.x() * module, rect.top(), bar.width() * module, barHeight));
    }
    // The readable line is centred in the band left under the bars, in the bars' colour.
    if (withText) {
        p.setPen(color);
        p.drawText(QRectF(rect.left(), rect.top() + barHeight, rect.width(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, symbol.readable);
    }
    p.restore();
}

} // namespace qb
