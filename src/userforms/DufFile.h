// The .duf file ("Forma de Usuario") as bytes, without any file system: a reader that turns
// bytes into form content or an error naming its line, and a writer that gives the bytes
// (Windows-1252, CR LF, grid with two decimals and the locale's separator). docs/formats/duf.md.
#pragma once

#include "userforms/FormItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace qb {

// Page size limits of a form, millimetres, inclusive.
constexpr int kMinFormSize = 1;
constexpr int kMaxFormSize = 5000;

struct DufContent {
    int width = 0;   // millimetres
    int height = 0;
    std::optional<double> gridX;  // millimetres; absent when the file carries none
    std::optional<double> gridY;
    QList<FormItem> items;
};

struct DufReadResult {
    std::optional<DufContent> content;  // set on success
    int line = 0;                       // 1-based line of the problem
    QString problem;                    // Spanish text of the problem
};

// Reads a whole file. CR LF, LF or CR end lines; a UTF-8 byte order mark means UTF-8,
// otherwise Windows-1252; blank lines are skipped; a last cell without "|" counts. Grid
// values take "." or "," as decimal separator.
DufReadResult readDuf(const QByteArray& bytes);

// Writes the content; decimalPoint separates the grid's two decimals. A cell holding "|",
// CR, LF or a character outside Windows-1252 cannot be written: the result is empty and
// *refusal names the item and the cell.
QByteArray writeDuf(const DufContent& content, const QString& decimalPoint, QString* refusal);

} // namespace qb
