// The locate behind "Buscar" (see RecordSearch.h).
#include "dataops/RecordSearch.h"

#include "db/EDBEngineError.h"
#include "db/TDataSet.h"

#include <QVariantList>

namespace qb {

// Pairs values with fields by position: values past the field count are ignored, and fields past
// the end of `values` are left out.
SearchOutcome searchRecord(TDataSet& dataSet, const QStringList& values, bool exact, QString* reason)
{
    QStringList names;
    QVariantList keys;
    for (int i = 0; i < dataSet.FieldCount() && i < values.size(); ++i) {
        const QString& v = values[i];
        qsizetype lead = 0;
        while (lead < v.size() && v[lead].isSpace()) ++lead;
        // A value that is empty or all blanks skips its field; any other value is used untrimmed,
        // so " 12" is searched as " 12", leading blank included.
        if (lead == v.size()) continue;
        names << dataSet.Fields(i)->FieldName();
        keys << v;
    }
    if (names.isEmpty()) return SearchOutcome::NoValues;
    try {
        // One field gets a plain key; several get a list whose order matches the ";"-joined names,
        // e.g. "NOMBRE;CIUDAD" with {"Ana", "Lima"}.
        const QVariant key = keys.size() == 1 ? keys.first() : QVariant(keys);
        return dataSet.Locate(names.join(QLatin1Char(';')), key, exact ? TLocateOptions() : TLocateOptions(loPartialKey))
                   ? SearchOutcome::Found
                   : SearchOutcome::NotFound;
    } catch (const EDBEngineError& e) {
        if (reason) *reason = e.message();
        return SearchOutcome::BadParameters;
    }
}

} // namespace qb
