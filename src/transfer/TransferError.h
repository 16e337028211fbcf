// TransferError: a transfer run refused or failed (a bad option, an unknown field, a file
// that cannot be written, a move the engine refused). The message is for the user, in the
// program's own texts; whatever the run wrote has been undone when it is raised.
#pragma once

#include "util/QuillbrookError.h"

namespace qb::transfer {

class TransferError : public QuillbrookError {
public:
    using QuillbrookError::QuillbrookError;
};

} // namespace qb::transfer
