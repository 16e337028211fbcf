// Ordering of the field list window's names.
#include "ui/FieldListOrder.h"

#include <algorithm>

namespace qb {

bool FieldListOrder::isExtra(const QString& name)
{
    // Only the first character is checked, so "&Date" counts as an extra entry and "A&B" does not.
    return name.startsWith(QLatin1Char('&'));
}

QStringList FieldListOrder::shown(const QStringList& names, bool sorted)
{
    QStringList extras, fields;
    // Splitting the names into two groups keeps the original order within each group.
    for (const QString& n : names) (isExtra(n) ? extras : fields) << n;
    if (sorted)
        std::stable_sort(fields.begin(), fields.end(), [](const QString& a, const QString& b) {
            // Compares without case first, and only ties are broken with case, so the order is
            // fixed: "Name" sorts before "name" because 'N' comes before 'n'.
            const int c = QString::compare(a, b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
        });
    return extras + fields;
}

} // namespace qb
