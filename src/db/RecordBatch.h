// A change of every record a table shows, described by its caller (the fill of whole columns,
// the parent field of a code catalogue): which fields it reads and writes, and how one
// record's new values come from its current ones. TTable::ChangeRecords applies it.
#pragma once

#include "db/TableDriver.h"

#include <functional>
#include <vector>

namespace qb {

struct RecordBatch {
    // Fields whose current values the change looks at (the others reach it null), and the
    // fields it sets; both indexed by field, shorter vectors mean false for the rest.
    std::vector<bool> reads;
    std::vector<bool> writes;
    // Sets the `writes` fields of one record in `values` (a copy of the record, in field
    // order). `recNo` is the record's 1-based position among those changed. Throws
    // EDBEngineError naming the field when a value cannot be given: nothing is kept then.
    std::function<void(qint64 recNo, RecordValues& values)> change;
    // Called every `progressEvery` records and at the end with the records done and the total.
    std::function<void(qint64 done, qint64 total)> progress;
    qint64 progressEvery = 1000;
};

} // namespace qb
