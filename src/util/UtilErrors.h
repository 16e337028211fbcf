// Exceptions of the utilities layer: a text that does not convert (dates) and a settings or
// script file that cannot be written. Both carry a readable message for the user.
#pragma once

#include <QString>
#include <stdexcept>

namespace qb {

class EUtilError : public std::runtime_error {
public:
    explicit EUtilError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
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
