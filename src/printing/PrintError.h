// The error of a print job: a readable Spanish message. Raised by the sinks (a file that
// cannot be written, a printer that refuses the job) and by the print format language (a
// size code that is not a positive whole number); PrintCancelled marks a job the user stopped.
#pragma once

#include <QString>
#include <stdexcept>

namespace qb {

class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class PrintCancelled : public PrintError {
public:
    PrintCancelled() : PrintError(QStringLiteral("Impresión cancelada")) {}
};

} // namespace qb
