// Bar codes of printouts, drawn by zint as filled rectangles: the symbol is encoded once
// (bars in module units, quiet zones included) and laid into any rectangle of any device.
// User forms print Code 39; the reports use the same routine with BARCODE_GS1_128.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace qb {

struct BarCodeSymbol {
    bool ok = false;
    QString error;          // zint's message when refused ("Error 324: ...")
    QList<QRectF> bars;     // x and width in modules from the left quiet zone; y 0, height 1
    double modules = 0;     // total width in modules, both quiet zones included
    QString readable;       // the human-readable line
};

// Encodes data in zint's symbology (BARCODE_CODE39 by default): Code 39 upper-cases, takes
// digits, letters, space and -.$/+%, refuses anything else, an empty text and more than
// 85 characters.
BarCodeSymbol encodeBarCode(const QString& data, int symbology = 8 /* BARCODE_CODE39 */);

// Draws the symbol inside rect, nothing outside it: the bars stretched to the rectangle's
// width (with wholeDevicePixels, a whole number of device pixels per module, centred), the
// readable line in readableFont below them when it fits in a third of the height.
void drawBarCode(QPainter& painter, const QRectF& rect, const BarCodeSymbol& symbol, const QFont& readableFont,
                 bool wholeDevicePixels, const QColor& color = Qt::black);

} // namespace qb
