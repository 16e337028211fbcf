// batCopy into a server alias: the destination table is created with the source's fields in
// the server's column types (ServerColumnTypes) and filled by one prepared INSERT run per
// record, all or nothing. SQLite and PostgreSQL do it in one transaction (an existing table
// is dropped inside it); Firebird cannot fill a table in the transaction that creates it, so
// the rows go first into a new work table and an existing table is replaced only after they
// all went in.
#pragma once

#include <QString>
#include <functional>

namespace qb {

class TDataSet;

// Copies every row of `source` (open, from its first row in its order and filter) into the
// table `table` of the server alias `alias`, replacing a table of that name. `progress` is
// called every 1000 records and stops the copy when it returns false. Returns the records
// written; EDBEngineError with the server's reason (and the record) leaves the alias as it was.
qint64 copyIntoServer(TDataSet& source, const QString& alias, const QString& table,
                      const std::function<bool(qint64)>& progress);

} // namespace qb
