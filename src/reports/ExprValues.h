// Operations on expression values (QVariant): kinds, arithmetic with null propagation,
// comparison and conversions, shared by the expression nodes and the built-in functions.
#pragma once

#include <QVariant>

namespace qb::reports::values {

bool isNull(const QVariant& v);
bool isNumber(const QVariant& v);
bool isText(const QVariant& v);
bool isDate(const QVariant& v);   // QDate or QDateTime

double toDouble(const QVariant& v);       // ExprError when not a number
QString toText(const QVariant& v);        // plain text, '.' decimal point, ISO dates
bool toBool(const QVariant& v);           // ExprError when not a Boolean
QDateTime toDateTime(const QVariant& v);  // ExprError when not a date

// A number kept integral when it is one (qint64) or as a double.
QVariant number(double value);

// op: '+', '-', '*', '/', 'd' (div), 'm' (mod). Null when either side is null.
QVariant arithmetic(QChar op, const QVariant& a, const QVariant& b);
// Three-way comparison; ExprError when the kinds cannot be compared.
int compare(const QVariant& a, const QVariant& b);

} // namespace qb::reports::values
