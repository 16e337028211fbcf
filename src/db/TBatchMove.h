// Copies records between any two data sets: batCopy creates or replaces the destination
// table with the source's fields (types mapped by the destination's format) and its
// records; batAppend adds the source's records to an existing destination, pairing fields
// by position.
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

    // Runs the move; returns the number of records written. The source is read from its
    // first record in its current order and filter; its cursor is restored afterwards.
    // batCopy builds the new table beside the destination and renames it into place only
    // when every record was written, so a failure leaves the old destination untouched.
    qint64 Execute();
    qint64 MovedCount() const { return m_moved; }

private:
    qint64 m_moved = 0;
};

} // namespace qb
