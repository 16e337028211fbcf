// Small text rules of the input dialog's answers: numbers as the user or a bound writes
// them, the value column of a listed text, comma lists, SELECT detection, and memo line
// ends (CR LF in values, LF in the editor).
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

// A number in the locale's form or the C form, blanks around it ignored.
bool InputToNumber(const QString& text, double& value);
bool InputToInt(const QString& text, int& value);
bool InputHasDigit(const QString& text);
// Part of a typed or listed text by value column: k > 0 the k-th ":" field trimmed, else
// the whole text trimmed; a text that trims to nothing is kept raw.
QString InputByColumn(const QString& text, int column);
// The items of a comma-separated list; a final "," adds no empty item.
QStringList InputCommaItems(const QString& text);
// Whether the text starts (trimmed, without regard to case) with "SELECT ".
bool InputIsSelect(const QString& text);
QString InputToMemo(const QString& value);
QString InputFromMemo(const QString& text);

} // namespace qb
