// The process-wide statement cancel flag and the signal scope (see StatementCancel.h).
#include "db/StatementCancel.h"

#include <atomic>
#include <csignal>

namespace qb {

namespace {

// Written by every cancel call and read with relaxed order by the progress checks.
std::atomic<bool> g_cancelled{false};
// Set by the handler and read by received(); sig_atomic_t keeps the write from a signal handler
// well defined.
volatile std::sig_atomic_t g_signal = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The handlers in place before the scope, kept in the same order as kSignals so the destructor can
// restore each one.
struct sigaction g_previous[3];

void onSignal(int signal)
{
    g_signal = signal;
    cancelAllStatements();
}

} // namespace

void cancelAllStatements() noexcept { g_cancelled.store(true); }
bool allStatementsCancelled() noexcept { return g_cancelled.load(std::memory_order_relaxed); }
void allowStatements() noexcept { g_cancelled.store(false); }

SignalCancelScope::SignalCancelScope()
{
    // Cleared so that received() reports only signals that arrive during this scope.
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a second signal ends the process
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

SignalCancelScope::~SignalCancelScope()
{
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

int SignalCancelScope::received() noexcept { return g_signal; }

const char* SignalCancelScope::name(int signal) noexcept
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "?";
    }
}

} // namespace qb
