// Conversions between field values (QVariant, see TableDriver.h) and text, and the
// ordering of values used by sorts, locates and filters.
#pragma once

#include "db/TableDriver.h"

namespace qb {

// Plain text of a value: '.' decimal point, ISO dates (yyyy-MM-dd), times hh:mm:ss,
// date-times "yyyy-MM-dd hh:mm:ss", booleans "True"/"False"; null gives "".
QString valueToText(const QVariant& value, TFieldType type, int decimals = -1);
// The value of text for a field of this type. Empty text is null. Accepts '.' or ','
// as decimal point, ISO and the locale's short date format. On failure sets *ok=false.
QVariant textToValue(const QString& text, TFieldType type, bool* ok);
// Normalises any QVariant to the representation the drivers expect for `type`;
// *ok=false when it does not convert.
QVariant coerceValue(const QVariant& value, TFieldType type, bool* ok);
// Three-way comparison of two values of one field type; null sorts first.
int compareValues(const QVariant& a, const QVariant& b, TFieldType type, bool caseInsensitive = false);
// Sort key of a text: accents removed and case folded, so "Álava" sorts beside "Alava".
QString foldedSortKey(const QString& text);
// One UTF-16 code unit folded the same way (surrogates pass through).
char16_t foldedChar(char16_t c);

} // namespace qb

namespace qb {
// Text of a value as a grid shows it: locale number and date formats, "(MEMO)"/"(memo)"
// for memos with and without text, "(BLOB)"/"(GRAPHIC)" for binary values.
QString displayText(const QVariant& value, const FieldDef& def);
}
