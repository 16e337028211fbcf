// Stopping a statement while the server runs it. Each server connection has one
// StatementInterrupt, made from its Qt SQL driver's handle: PostgreSQL's cancel request
// (PQcancel on the connection's PGcancel), Firebird's fb_cancel_operation(fb_cancel_raise)
// on the attachment, sqlite3_interrupt for an SQLite file. run() carries out one blocking
// call on the connection (QSqlQuery::exec, next) and sends the interrupt once when the
// statement is to stop:
// - `flag` (TQuery::Cancel, set from any thread) or the process-wide cancel
//   (cancelAllStatements, a signal): one watcher thread of the process looks at every
//   running call's flags every few milliseconds, so a statement stops even while the
//   thread that runs it is blocked in the server;
// - `poll` (a query's progress handler, which may let window events through): the call
//   then runs on the connection's own worker thread while the calling thread asks the
//   handler every few hundredths of a second, so a window stays painted and its cancel
//   button and Esc are heard while the server works.
#pragma once

#include "db/server/AliasConfig.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QSqlDatabase;

namespace qb {

// "Error SQL: Consulta cancelada por el usuario", as a cancelled folder statement says it.
QString serverStatementCancelledText();

class StatementInterrupt {
public:
    // For an open connection; a driver that gives no handle leaves the statements
    // uninterruptible (run() still watches, and reports a stop only if the call failed).
    StatementInterrupt(AliasKind kind, const QSqlDatabase& db);
    ~StatementInterrupt();
    StatementInterrupt(const StatementInterrupt&) = delete;
    StatementInterrupt& operator=(const StatementInterrupt&) = delete;

    // True when the driver's handle was found (the interrupt can reach the server).
    bool available() const;
    // Sends the interrupt now; safe from any thread while the connection is open.
    void send() noexcept;

    struct Outcome {
        bool ok = false;        // what `call` answered (false when it never ran)
        bool stopped = false;   // a stop was asked (and the interrupt sent) while it ran
    };
    // Runs `call` under the watch described above. `flag` may be nullptr; `poll` may be
    // nullptr or point at an empty handler (then the call runs on this thread). A flag
    // already set when the call would start stops it before it runs. A call made from
    // inside `poll` while the worker runs one is refused with EDBEngineError.
    Outcome run(const std::function<bool()>& call, const std::atomic<bool>* flag, const std::function<bool()>* poll);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qb
