// The shared text of the last failed statement (see LastSqlError.h).
#include "util/LastSqlError.h"

namespace qb {

namespace {

QString& lastError()
{
    static QString text;
    return text;
}

} // namespace

const QString& LastSQLError() { return lastError(); }

const QString& SetLastSQLError(const QString& statement, const QString& engineMessage)
{
    // Concatenated, not formatted: statements hold "%" signs (LIKE '%1%').
    lastError() = QStringLiteral("Error con la sentencia [") + statement + QStringLiteral("]\r\n") + engineMessage;
    return lastError();
}

} // namespace qb
