// The error of a report expression: a syntax error with its position (0-based character
// index in the expression's text), or an evaluation error (position -1). The pre-renderer
// adds the band, object and record before it reaches the user.
#pragma once

#include <QString>
#include <exception>

namespace qb::reports {

class ExprError : public std::exception {
public:
    explicit ExprError(QString message, int position = -1)
        : m_message(std::move(message)), m_position(position), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    int position() const { return m_position; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    int m_position;
    QByteArray m_utf8;
};

} // namespace qb::reports
