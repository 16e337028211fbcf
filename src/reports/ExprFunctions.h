// The built-in functions of report expressions other than IF and the aggregates:
// FORMATFLOAT, FORMATDATETIME, STR, COPY, LENGTH, POS, TRIM, UPPERCASE, LOWERCASE, INT,
// ROUND, ABS, STRTODATE. Arguments arrive evaluated; names are upper-case.
#pragma once

#include <QList>
#include <QLocale>
#include <QVariant>

namespace qb::reports {

// The numbers of arguments a built-in takes (min, max); false when `name` is not one.
bool builtinArity(const QString& name, int& minArgs, int& maxArgs);
// ExprError on a wrong argument.
QVariant callBuiltin(const QString& name, const QList<QVariant>& args, const QLocale& locale);

// A Delphi-style date mask (dd/mm/yyyy hh:nn:ss, mmm, dddd, am/pm) in Qt's notation.
QString qtDateMask(const QString& mask);

} // namespace qb::reports
