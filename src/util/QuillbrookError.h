// The common base of the program's own exceptions (engine, utilities, input dialog): a
// readable message for the user, kept as QString so accents survive. Code that reports any
// of them the same way catches this base; std::exception catches stay for foreign errors.
#pragma once

#include <QString>
#include <stdexcept>

namespace qb {

class QuillbrookError : public std::runtime_error {
public:
    // what() holds the message in UTF-8.
    explicit QuillbrookError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace qb
