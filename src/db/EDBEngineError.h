// The engine's one exception type: every failure of the data layer raises it with a
// readable message (naming the file and the problem where there is one).
#pragma once

#include <QString>
#include <stdexcept>

namespace qb {

class EDBEngineError : public std::runtime_error {
public:
    explicit EDBEngineError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace qb
