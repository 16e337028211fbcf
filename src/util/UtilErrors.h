// Exceptions of the utilities layer: a text that does not convert (dates) and a settings or
// script file that cannot be written. Both carry a readable message for the user.
#pragma once

#include "util/QuillbrookError.h"

namespace qb {

class EUtilError : public QuillbrookError {
public:
    using QuillbrookError::QuillbrookError;
};

// A text that is not a value of the requested kind ("'31/02/2010' no es una fecha válida").
class EConvertError : public EUtilError {
public:
    using EUtilError::EUtilError;
};

// An INI or script file the file system refuses to write ("Unable to write to <file>"), or
// a section or key name that cannot be stored in the format.
class EIniFileException : public EUtilError {
public:
    using EUtilError::EUtilError;
};

} // namespace qb
