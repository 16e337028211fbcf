// Copies records between any two data sets: batCopy creates or replaces the destination
// table with the source's fields (types mapped by the destination's format) and its
// records; batAppend adds the source's records to an existing destination, pairing fields
// by position, all or none: a failure or a cancel leaves the destination as it was.
#pragma once

#include "db/TTable.h"

#include <functional>

namespace qb {

enum TBatchMode { batCopy, batAppend };

class TBatchMove {
public:
    TDataSet* Source = nullptr;
    TTable* Destination = nullptr;
    TBatchMode Mode = batAppend;
    // Called every 1000 records with the count so far; return false to stop.
    std::function<bool(qint64)> Progress;
    // batAppend keeps its own journal (table files) or transaction (server tables) so that a
    // failure or a stop leaves the destination as it was. False when the caller holds one
    // around the move (a replace that empties the table first).
    bool AllOrNothing = true;

    // Runs the move; returns the number of records written. The source is read from its
    // first record in its current order and filter; its cursor is restored afterwards.
    // batCopy builds the new table beside the destination and renames it into place only
    // when every record was written, so a failure leaves the old destination untouched; into
    // a server alias it creates the table in the server's column types (ServerTableCopy).
    qint64 Execute();
    qint64 MovedCount() const { return m_moved; }

private:
    void appendAll(qint64 rows);
    qint64 m_moved = 0;
};

} // namespace qb
