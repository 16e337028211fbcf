// Boolean and floating-point text tests of Gizmos.
#include "util/NumberText.h"

#include <QLocale>
#include <cmath>

namespace qb {

bool IsTrueText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // A lone sign is not an integer and fails the first-letter test, so "+" is false. "-0" and
    // "000" are false, and "007" is true.
    qsizetype start = (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ? 1 : 0;
    bool integer = start < t.size();
    bool nonZero = false;
    for (qsizetype i = start; i < t.size() && integer; ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) integer = false;
        else if (c != QLatin1Char('0')) nonZero = true;
    }
    if (integer) return nonZero;
    return t[0] == QLatin1Char('T') || t[0] == QLatin1Char('t');
}

bool IsFloatText(const QString& text)
{
    QLocale locale;
    // Group separators are refused, so "1,000" is not a number in a locale that groups with ",".
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) && value < 1.69e308;
}

} // namespace qb
