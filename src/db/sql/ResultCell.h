// One result column's value kept as compact bytes: encoded when SQLite hands the row over
// (no QString, no date parsing) and decoded only when the value is asked for, into exactly
// the QVariant resultValue() gives for the same value and field type. Result rows keep
// their chunks, in memory and in the temporary file, in this form.
#pragma once

#include "db/FieldType.h"

#include <QByteArray>
#include <QVariant>
#include <sqlite3.h>

namespace qb::sql::cell {

// Appends `v` as the field of type `type` shows it.
void append(QByteArray& out, sqlite3_value* v, TFieldType type);
// Appends a plain 64-bit integer (the record's rowid) or a null.
void appendInteger(QByteArray& out, qint64 x);
void appendNull(QByteArray& out);
// The value of the cell at `p`.
QVariant decode(const char* p);
// The size of the cell at `p`, at most `left` bytes; -1 when the bytes are damaged.
qsizetype size(const char* p, qsizetype left);

} // namespace qb::sql::cell
