// Money amounts as text in the locale's currency format, regrouped by the locale's
// monetary group size (3 keeps the locale's text, 0 drops the separators, any other size
// puts a separator before every g-th digit of the integer part).
#pragma once

#include <QLocale>
#include <QString>

namespace qb {

// The monetary group size in force: read from the default locale (QLocale()) on first
// use, 3 when the locale gives nothing better.
int MonetaryGroupSize();
void setMonetaryGroupSize(int size);
// The size of the rightmost digit group in the locale's currency format (the leading
// number of a grouping such as 3;2;0); 0 when the locale does not group.
int localeMonetaryGroupSize(const QLocale& locale);

// Number of decimals the locale writes in currency amounts.
int currencyDecimals(const QLocale& locale);

// The amount in the default locale's currency format, regrouped by MonetaryGroupSize().
QString CurrencyText(double value);
QString CurrencyText(double value, const QLocale& locale, int groupSize);

} // namespace qb
