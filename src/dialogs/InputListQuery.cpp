// Lists of the input dialog filled from SQL; see InputListQuery.h.
#include "dialogs/InputListQuery.h"

#include "dataops/SqlRunners.h"
#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "ui/DialogService.h"

namespace qb {

QStringList InputRecordLines(TQuery& query)
{
    QStringList lines;
    // Reading always starts at the first record, whatever the current position, and leaves the
    // query at its end.
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList fields;
        for (int f = 0; f < query.FieldCount(); ++f)
            fields << query.Fields(f)->AsString().trimmed();
        lines << fields.join(QStringLiteral(" : "));
    }
    return lines;
}

QStringList InputQueryLines(TQuery* query, const QString& sql, QWidget* parent)
{
    QStringList lines;
    // With no query, or a statement that does not open, the result is empty and nothing is closed.
    if (!query || !OpenSQL(*query, sql))
        return lines;
    try {
        lines = InputRecordLines(*query);
    } catch (const EDBEngineError& e) {
        dialogs().showError(parent, e.message());
    }
    // Reached after a read error too, so the query is closed either way. The lines stay empty
    // then, because the assignment never completed.
    query->Close();
    return lines;
}

} // namespace qb
