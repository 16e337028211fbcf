// How a grid shows a field's value and what its cell editor starts from: dates always with
// a four-digit year in the locale's numeric order, numbers with the field's declared
// decimals, logical values as "Verdadero"/"Falso". The editor text reads back through
// parseFieldInput to the same value.
#pragma once

#include "db/TableDriver.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace qb {

// The locale's short date order with two-digit day and month and a four-digit year
// ("dd/MM/yyyy" for es_ES, "MM/dd/yyyy" for en_US); '/' when the locale writes month names.
QString gridDatePattern(const QLocale& locale);
// The same pattern in the words of a Spanish hint ("dd/mm/aaaa").
QString gridDateHint(const QLocale& locale);

// The words a grid uses for logical values.
QString logicalText(bool value);

// The text of a cell as the grid shows it.
QString gridText(const QVariant& value, const FieldDef& def, const QLocale& locale = QLocale());
// The text a cell editor starts from: numbers without grouping and with the locale's
// decimal mark, dates in gridDatePattern, memo lines separated by "\n".
QString editorText(const QVariant& value, const FieldDef& def, const QLocale& locale = QLocale());

} // namespace qb
