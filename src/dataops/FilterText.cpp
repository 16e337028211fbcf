// Building the filter window's expression (see FilterText.h).
#include "dataops/FilterText.h"

#include <QStringList>

namespace qb {

QString quotedFilterValue(const QString& value)
{
    QString v = value;
    // Each single quote is doubled before the value is enclosed in quotes.
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString buildFilterText(const QVector<FilterRow>& rows)
{
    QStringList terms;
    for (const FilterRow& r : rows) {
        const QString f = QLatin1Char('[') + r.field + QLatin1Char(']');
        // A non-empty "equal" value wins: its term is emitted and the row's bounds are skipped.
        if (!r.equal.isEmpty()) {
            terms << QStringLiteral("(%1 = %2)").arg(f, quotedFilterValue(r.equal));
            continue;
        }
        // Bounds are independent terms. With atLeast 10 and atMost 20 on Precio, the output is
        // "([Precio] >= '10') AND ([Precio] <= '20')".
        if (!r.atLeast.isEmpty()) terms << QStringLiteral("(%1 >= %2)").arg(f, quotedFilterValue(r.atLeast));
        if (!r.atMost.isEmpty()) terms << QStringLiteral("(%1 <= %2)").arg(f, quotedFilterValue(r.atMost));
    }
    // No terms give an empty expression.
    return terms.join(QStringLiteral(" AND "));
}

} // namespace qb
