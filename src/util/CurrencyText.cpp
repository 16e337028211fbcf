// Currency text: Qt formats the amount with the locale's symbol, sign and decimals; the
// group size rule is then applied to the digits of the integer part only, so the sign,
// the symbol and any text around the number are kept as formatted.
#include "util/CurrencyText.h"

namespace qb {

namespace {

// The group size used by CurrencyText(double). It is read once from the default locale on first
// use and can be replaced by setMonetaryGroupSize.
int& groupSizeSlot()
{
    static int size = localeMonetaryGroupSize(QLocale());
    return size;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

// Counts the digits after the last separator in 1234567890 formatted without decimals:
// "X1,234,567,890" ends in "890" after ",", giving 3. Returns 0 when the locale has no group
// separator or the last digit run has none before it.
int localeMonetaryGroupSize(const QLocale& locale)
{
    const QString text = locale.toCurrencyString(1234567890.0, QStringLiteral("X"), 0);
    const QString group = locale.groupSeparator();
    if (group.isEmpty()) return 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isDigit(text[i])) last = i;
    // When the text has no ASCII digits, the usual 3 is assumed.
    if (last < 0) return 3;
    int count = 0;
    for (qsizetype i = last; i >= 0; --i) {
        if (isDigit(text[i])) ++count;
        else return text.mid(0, i + 1).endsWith(group) ? count : 0;
    }
    return 0;
}

// Counts the digits after the decimal point in the currency text of 1, so "X1.00" gives 2. With no
// decimal point it gives 0.
int currencyDecimals(const QLocale& locale)
{
    const QString text = locale.toCurrencyString(1.0, QStringLiteral("X"));
    const qsizetype point = text.lastIndexOf(locale.decimalPoint());
    if (point < 0) return 0;
    int digits = 0;
    for (qsizetype i = point + locale.decimalPoint().size(); i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    return digits;
}

int MonetaryGroupSize() { return groupSizeSlot(); }

void setMonetaryGroupSize(int size) { groupSizeSlot() = size; }

QString CurrencyText(double value) { return CurrencyText(value, QLocale(), MonetaryGroupSize()); }

QString CurrencyText(double value, const QLocale& locale, int groupSize)
{
    const int decimals = currencyDecimals(locale);
    const QString text = locale.toCurrencyString(value, QString(), decimals);
    // A group size of 3 returns the text exactly as formatted.
    if (groupSize == 3) return text;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i])) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return text;
    const QString point = locale.decimalPoint();
    qsizetype intEnd = last + 1;
    // The integer part ends at the last decimal point before the last digit, but only if that
    // point lies after the first digit.
    if (decimals > 0) {
        const qsizetype at = text.lastIndexOf(point, last);
        if (at > first) intEnd = at;
    }
    const QString group = locale.groupSeparator();
    QString digits = text.mid(first, intEnd - first);
    // The existing separators are removed, so grouping starts again from bare digits.
    if (!group.isEmpty()) digits.remove(group);
    QString grouped;
    // Works from the right, adding a separator after each groupSize digits when another digit
    // follows. 1234567 with size 2 and "," gives "1,23,45,67"; size 0 adds none.
    for (qsizetype i = digits.size() - 1, n = 1; i >= 0; --i, ++n) {
        // On a character that is not a digit, everything left of it is kept as it stands and
        // grouping stops.
        if (!isDigit(digits[i])) {
            grouped.prepend(digits.left(i + 1));
            break;
        }
        grouped.prepend(digits[i]);
        if (groupSize > 0 && n % groupSize == 0 && i > 0 && isDigit(digits[i - 1]))
            grouped.prepend(group);
    }
    // Rebuilds the text from what came before the digits, the regrouped integer part, and
    // everything from the decimals on, symbol included.
    return text.left(first) + grouped + text.mid(intEnd);
}

} // namespace qb
