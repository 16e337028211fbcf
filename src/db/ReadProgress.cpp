// The innermost read-progress scope of the (GUI) thread and the stop question; see ReadProgress.h.
#include "db/ReadProgress.h"

#include "db/EDBEngineError.h"
#include "db/StatementCancel.h"

namespace qb {

namespace {
thread_local ReadProgressScope* t_innermost = nullptr;
thread_local bool t_ticking = false;
thread_local bool t_stopped = false;   // what the tick answered last (kept while it runs)
} // namespace

ReadProgressScope::ReadProgressScope(std::function<bool()> tick) : m_tick(std::move(tick)), m_outer(t_innermost)
{
    t_innermost = this;
    t_stopped = false;
}

ReadProgressScope::~ReadProgressScope()
{
    t_innermost = m_outer;
    t_stopped = false;
}

bool readStopRequested()
{
    if (allStatementsCancelled()) return true;
    ReadProgressScope* scope = t_innermost;
    if (!scope || !scope->m_tick) return false;
    if (t_ticking) return t_stopped;
    t_ticking = true;
    try {
        t_stopped = scope->m_tick();
    } catch (...) {
        t_stopped = true;   // nothing may unwind through a half-done read from here
    }
    t_ticking = false;
    return t_stopped || allStatementsCancelled();
}

void throwIfReadStopped()
{
    if (readStopRequested()) throw EDBEngineError(readCancelledText());
}

QString readCancelledText() { return QStringLiteral("Lectura de la tabla cancelada por el usuario"); }

} // namespace qb
