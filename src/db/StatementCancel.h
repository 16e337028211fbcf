// Stopping every SQL statement of the process at once, e.g. when it is asked to end: the
// statements running stop at their next progress check and roll back as a cancelled one
// does ("Consulta cancelada por el usuario"). SignalCancelScope lets a program that has no
// event loop of its own (the command-line companion) do it on SIGINT, SIGTERM and SIGHUP.
#pragma once

namespace qb {

// Asks every running and later statement to stop; safe inside a signal handler.
void cancelAllStatements() noexcept;
bool allStatementsCancelled() noexcept;
// Statements may run again (after a cancelAllStatements that did not end the program).
void allowStatements() noexcept;

// While alive, SIGINT/SIGTERM/SIGHUP call cancelAllStatements() instead of ending the
// process, and a second such signal ends it at once (the journal beside a table rolls the
// change back on its next open). The previous handlers come back on destruction.
class SignalCancelScope {
public:
    SignalCancelScope();
    ~SignalCancelScope();
    SignalCancelScope(const SignalCancelScope&) = delete;
    SignalCancelScope& operator=(const SignalCancelScope&) = delete;
    // The signal received while the scope was alive, 0 if none.
    static int received() noexcept;
    static const char* name(int signal) noexcept;
};

} // namespace qb
