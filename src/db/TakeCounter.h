// Takes the next number of a named counter kept in the table "Consecutivos" (fields
// "Nombre" and "Valor") of a database: the report function GETCOUNTER. Two processes taking
// numbers of one name at once never get the same number.
#pragma once

#include <QString>

namespace qb {

// Adds 1 to "Valor" of the row whose "Nombre" is the trimmed, upper-cased `name` and answers
// the new value; without such a row inserts it with 1 and answers 1. `databaseName` is a
// folder or an alias, as TQuery::DatabaseName. On a server one transaction with the UPDATE
// first (an insert that loses a race on a unique key is retried); on a folder the table's
// change lock is held exclusively around read, increment and write (a window showing the
// table does not hold it). EDBEngineError when the table is missing (naming the database)
// or a statement fails; nothing is changed then.
qint64 TakeCounter(const QString& databaseName, const QString& name);

} // namespace qb
