// Reading of item cells: integers with the platform's limits and the drawing defaults of
// each kind, and the device rectangle of an item.
#include "userforms/FormItem.h"

#include <cmath>

namespace qb {

// Reads the eleven text cells of a form item as numbers and maps an item to a device rectangle.
// cellInteger is the one parser, drawingValue falls back to the kind's defaults when it gives
// nothing, and deviceRect builds on drawingValue and roundHalfEven.
QString itemCellTitle(int cell)
{
    static const char* const titles[kItemCellCount] = {
        "TIPO", "CONTENIDO", "IZQUIERDA", "TOPE", "ANCHO", "ALTO",
        "FUENTE", "PUNTOS", "ESTILO", "COLOR", "ALINEACION"};
    // Any index outside 0..10 gives an empty title.
    return cell >= 0 && cell < kItemCellCount ? QString::fromLatin1(titles[cell]) : QString();
}

std::optional<int> cellInteger(const QString& cell)
{
    const QString text = cell.trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        // Only digits and one leading sign pass, so "1.5", "1e3" and inner blanks give nothing.
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9'))) return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails for a lone sign such as "+" or a value beyond 32 bits.
    if (!ok) return std::nullopt;
    return value;
}

int drawingValue(const FormItem& item, ItemCell cell)
{
    if (const auto value = cellInteger(item[cell])) return *value;
    // The kind cell itself has no default of its own here and reads as 0 when unreadable.
    const bool shape = cellInteger(item[cellKind]) == int(ikShape);
    switch (cell) {
    case cellLeft: case cellTop: case cellWidth: case cellHeight: return 10;
    case cellPoints: return shape ? 1 : 10;
    case cellColor: return shape ? -1 : 0;
    default: return 0;
    }
}

// In the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
double roundHalfEven(double value) { return std::nearbyint(value); }

QRectF deviceRect(const FormItem& item, double kx, double ky, const QPointF& offset)
{
    const double left = drawingValue(item, cellLeft);
    const double top = drawingValue(item, cellTop);
    const double width = drawingValue(item, cellWidth);
    const double height = drawingValue(item, cellHeight);
    // Each edge is rounded on its own, so items sharing an edge in tenths share it in pixels: left
    // 10, width 10 at kx 2.3622 give 24 and 47.
    const double x1 = roundHalfEven(left * kx) + offset.x();
    const double y1 = roundHalfEven(top * ky) + offset.y();
    const double x2 = roundHalfEven((left + width) * kx) + offset.x();
    const double y2 = roundHalfEven((top + height) * ky) + offset.y();
    return QRectF(QPointF(x1, y1), QPointF(x2, y2));
}

} // namespace qb
