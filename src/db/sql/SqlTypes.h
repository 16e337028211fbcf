// How engine values are shown to SQLite and taken back: integers and Booleans (1/0) as
// INTEGER, other numbers as REAL, texts and memos as TEXT, binary data as BLOB, dates as
// ISO text 'yyyy-mm-dd' (times 'hh:mm:ss', date-times 'yyyy-mm-dd hh:mm:ss') compared
// through the QBDATE collation, which also reads 'mm/dd/yyyy' literals; texts compare
// through the ES collation (Spanish alphabetical order, only identical texts equal).
#pragma once

#include "db/TableDriver.h"

#include <QDate>
#include <sqlite3.h>

namespace qb::sql {

// Column declaration inside the virtual table's CREATE TABLE ("INTEGER", "TEXT COLLATE ES", "TEXT COLLATE QBDATE" ...).
QString declaredType(const FieldDef& def);
// Hands a driver value to SQLite as the result of xColumn.
void setResult(sqlite3_context* ctx, const QVariant& value, TFieldType type);
// A value coming from SQLite (INSERT/UPDATE) in the driver's representation for the field.
// *error receives a Spanish reason when it does not convert (text into a number ...).
QVariant valueForField(sqlite3_value* v, const FieldDef& def, QString* error);
// A result column's value as a QVariant of the field's type.
QVariant resultValue(sqlite3_value* v, const FieldDef& def);
// Dates written 'yyyy-mm-dd' or 'mm/dd/yyyy' (with an optional time after a blank);
// invalid QDateTime when the text is neither.
QDateTime parseSqlDateTime(const QString& text);
// The ISO text of a date written in either form; the text unchanged when it is no date.
QString normalizedDateText(const QString& text);
// Registers the QBDATE collation on a connection.
void registerDateCollation(sqlite3* db);
// Registers the ES collation of text columns (Spanish alphabetical order, see
// SpanishCollation.h) and LIKE matching letters without regard to case and accents.
void registerTextCollation(sqlite3* db);

} // namespace qb::sql
