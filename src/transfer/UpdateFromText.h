// UpdateFromText: records of a table updated from a text file, one transaction. The first
// entry of the column list is the key; the others are the fields set. Values are bound by
// their column's type, so a key "1 OR 1=1" is that line's error and touches nothing. On a
// folder the records are found through a key map built once per run (a scan per line
// would take hours); on a server by the key in the statement. A failing line is listed as
// "Line 0003: <line>\r\n<reason>"; any error or a cancel rolls the run back. Keys that
// match nothing are notices.
#pragma once

#include "transfer/TextImport.h"

namespace qb::transfer {

class UpdateFromText {
public:
    // Options as the import's (no lookups). TransferError before anything is read.
    static TextRunResult run(const TextImportOptions& options, TransferObserver& observer = silentObserver());
};

} // namespace qb::transfer
