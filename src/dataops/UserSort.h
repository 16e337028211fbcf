// The scratch index USER_SORT that "Ordenar Registros" puts on the main table: the statement
// that creates it on the chosen columns, and its replacement (an earlier USER_SORT is dropped
// first; on a server alias, where index names are unique in the whole database, one left on
// another table is dropped too).
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

class TQuery;
class TTable;

inline constexpr const char* kUserSortIndex = "USER_SORT";

// A name quoted as an SQL identifier: "NOM""BRE".
QString quotedIdentifier(const QString& name);
// CREATE INDEX USER_SORT ON "T" ("T"."A", "T"."B"), columns in the given order.
QString userSortStatement(const QString& tableName, const QStringList& fieldNames);
// Clears the table's index name, replaces USER_SORT through `query` (on the table's
// database) and switches the table to it. EDBEngineError with the engine's reason; the
// table is left in natural order then.
void createUserSort(TTable& table, TQuery& query, const QStringList& fieldNames);

} // namespace qb
