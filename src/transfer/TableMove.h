// Table moves of the main, query and SQL windows: a table file's records appended to the open
// table, or replacing its records, and a data set copied into a new table file or a database
// table. Each is all or nothing: a failure or a cancel (through the observer) leaves the
// destination as it was.
#pragma once

#include "transfer/TransferObserver.h"

#include <QString>

namespace qb { class TDataSet; class TTable; }

namespace qb::transfer {

struct TableMoveResult {
    bool cancelled = false;   // stopped by the user (or a question answered no): nothing changed
    qint64 records = 0;
};

// Appends every record of the table file `sourceFile` to `target` (open), fields paired in
// order. TransferError "Error importando datos" with the engine's reason.
TableMoveResult appendFromTable(TTable& target, const QString& sourceFile, TransferObserver& observer = silentObserver());

// Replaces every record of `target` (open; it stays open with its filter and order) by those
// of `sourceFile`. A source that is the target itself is refused. TransferError as above.
TableMoveResult replaceFromTable(TTable& target, const QString& sourceFile, TransferObserver& observer = silentObserver());

// Copies `source` into a new table: with `database` empty, `table` is a table file path
// (.DBF, .DB, .TXT) replaced when it exists; otherwise a table of that database (alias or
// folder). Replacing an existing database table is asked first (its triggers and grants
// would be lost); a "no" is a cancel. TransferError with the engine's reason.
TableMoveResult exportToTable(TDataSet& source, const QString& table, const QString& database,
                              TransferObserver& observer = silentObserver());

} // namespace qb::transfer
