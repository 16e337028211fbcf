// The engine's one exception type: every failure of the data layer raises it with a
// readable message (naming the file and the problem where there is one).
#pragma once

#include "util/QuillbrookError.h"

namespace qb {

class EDBEngineError : public QuillbrookError {
public:
    using QuillbrookError::QuillbrookError;
};

} // namespace qb
