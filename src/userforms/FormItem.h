// An item of a user form: one row of eleven text cells, kept as text exactly as the .duf
// file and the designer's text view hold it. Numbers are read from the cells when used;
// these helpers give the reading and the defaults for unreadable or empty cells.
#pragma once

#include <QRectF>
#include <QString>
#include <array>
#include <optional>

namespace qb {

constexpr int kItemCellCount = 11;

// Cell positions in an item row (the designer titles them TIPO, CONTENIDO, ...).
enum ItemCell {
    cellKind, cellContent, cellLeft, cellTop, cellWidth, cellHeight,
    cellFont, cellPoints, cellStyle, cellColor, cellAlignment
};

// Item kinds (cell 0).
enum ItemKind { ikField = 1, ikText = 2, ikImage = 3, ikShape = 4, ikTable = 5 };

using FormItem = std::array<QString, kItemCellCount>;

// The designer's titles of the cells, in cell order ("TIPO", "CONTENIDO", ...).
QString itemCellTitle(int cell);

// A decimal integer of at most 32 bits, blanks around it allowed, optional sign; nothing
// for an empty, non-numeric or too large text.
std::optional<int> cellInteger(const QString& cell);

// The value of a numeric cell for drawing: the cell's integer, else the default of the
// item's kind (position and size 10, points 10 for texts and 1 for shapes, style 0,
// colour 0 for texts and -1 for shapes, alignment 0).
int drawingValue(const FormItem& item, ItemCell cell);

// The item's rectangle on a device with kx, ky pixels per tenth of a millimetre and the
// copy's origin at offset: each edge is round(tenths * k) + offset, halves to even, worked
// out in floating point (so no cell value overflows).
QRectF deviceRect(const FormItem& item, double kx, double ky, const QPointF& offset);

// Rounding of the user forms: to the nearest integer, halves to even.
double roundHalfEven(double value);

} // namespace qb
