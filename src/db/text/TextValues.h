// Text-table values as bytes: splitting a VARYING line into fields (delimiters, doubled
// delimiters, separators inside delimited fields), reading a field's text as an engine value
// (numbers with '.', dates m/d/yyyy or yyyy-mm-dd, booleans T/F) and writing values back.
#pragma once

#include "db/FieldType.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>
#include <QVector>

namespace qb {

class CodePage;

namespace textvalues {

// Problems met while splitting one line.
enum SplitProblem { NoProblem = 0, Unterminated = 1, TextAfterDelimiter = 2 };

// Splits one line (without its line end) at `separator`; a field that starts with
// `delimiter` (0: none) runs to the matching delimiter, a doubled delimiter standing for one.
// Appends the fields' bytes to `out` (cleared first); returns SplitProblem flags.
int splitVarying(const char* data, qsizetype len, char separator, char delimiter, QVector<QByteArray>& out);

// The engine value of a field's text; null for empty text. *bad is set when the text is not
// a valid value of the type (the result is then null). Text is decoded with `cp`.
QVariant parse(TFieldType type, const QByteArray& text, const CodePage* cp, bool* bad);

QDate parseDate(QByteArrayView text);          // m/d/yyyy, mm/dd/yyyy, yyyy-mm-dd
QTime parseTime(QByteArrayView text);          // h:mm[:ss[.zzz]] [AM|PM]
QDateTime parseDateTime(QByteArrayView text);  // a date, then optionally ' ' or 'T' and a time
bool parseNumber(QByteArrayView text, double* out);   // [+-]digits[.digits][e[+-]digits]
bool parseBool(QByteArrayView text, bool* out);       // T/F, true/false, 1/0, Y/N, S (sí)

// The text written for a value of a field: "1221.0000", "04/03/1994", "T" ... Null gives
// an empty string. Returns false with *why set when the value cannot be stored in the type.
bool format(TFieldType type, int decimals, const QVariant& value, QString* out, QString* why);

} // namespace textvalues
} // namespace qb
