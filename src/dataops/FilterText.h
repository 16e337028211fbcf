// The filter expression the filter window builds from its grid: per field an "equal to"
// value, or "at least" / "at most" bounds, each a quoted constant (quotes inside doubled),
// terms joined by " AND " in the filter language of docs/filter-language.md.
#pragma once

#include <QString>
#include <QVector>

namespace qb {

struct FilterRow {
    QString field;   // the field's name (not its label)
    QString equal;   // trimmed texts, possibly empty
    QString atLeast;
    QString atMost;
};

// A value as a quoted constant of the filter language: O'Brien gives 'O''Brien'.
QString quotedFilterValue(const QString& value);
// The expression of the rows (empty rows give nothing; an equality leaves the bounds out).
QString buildFilterText(const QVector<FilterRow>& rows);

} // namespace qb
