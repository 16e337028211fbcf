// The interrupt of a server connection's statement and the watch around its blocking calls;
// see StatementInterrupt.h.
#include "db/server/StatementInterrupt.h"

#include "db/EDBEngineError.h"
#include "db/StatementCancel.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <ibase.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace qb {

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchStep = 5ms;      // the process watcher's look at the flags
constexpr auto kPollStep = 20ms;      // between two calls of a progress handler
constexpr auto kWatcherIdle = 1s;     // with nothing running this long, the watcher sleeps

bool flagged(const std::atomic<bool>* flag)
{
    return (flag && flag->load(std::memory_order_relaxed)) || allStatementsCancelled();
}

// One call running on its own thread, watched only through its flags.
struct WatchEntry {
    StatementInterrupt* interrupt;
    const std::atomic<bool>* flag;
    bool sent = false;
};

// The process's one watcher thread: while calls run it looks at their flags every few
// milliseconds and sends the interrupt of those to stop. Entries are added and removed
// under its lock, so no interrupt is sent for a call that has returned. Never destroyed
// (its thread may be waiting when the process ends).
class Watcher {
public:
    static Watcher& instance()
    {
        static Watcher* watcher = new Watcher;
        return *watcher;
    }

    void add(WatchEntry* e)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            std::thread([this] { loop(); }).detach();
            m_started = true;
        }
        m_entries.push_back(e);
        if (m_sleeping) {
            m_sleeping = false;
            m_wake.notify_one();
        }
    }

    // Sends the call's interrupt now (once).
    void sendNow(WatchEntry* e)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (e->sent) return;
        e->interrupt->send();
        e->sent = true;
    }

    // Answers whether the interrupt was sent for the call.
    bool remove(WatchEntry* e)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i] == e) {
                m_entries[i] = m_entries.back();
                m_entries.pop_back();
                break;
            }
        return e->sent;
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto busy = std::chrono::steady_clock::now();
        for (;;) {
            if (!m_entries.empty()) {
                busy = std::chrono::steady_clock::now();
                for (WatchEntry* e : m_entries)
                    if (!e->sent && flagged(e->flag)) {
                        e->interrupt->send();
                        e->sent = true;
                    }
            } else if (std::chrono::steady_clock::now() - busy > kWatcherIdle) {
                m_sleeping = true;
                m_wake.wait(lock, [this] { return !m_sleeping; });
                busy = std::chrono::steady_clock::now();
                continue;
            }
            m_wake.wait_for(lock, kWatchStep);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<WatchEntry*> m_entries;
    bool m_started = false;
    bool m_sleeping = false;
};

// The connection's worker thread for calls watched by a progress handler: one call at a time.
class Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_jobReady.notify_one();
        m_thread.join();
    }

    void start(const std::function<bool()>* job)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_job = job;
            m_done = false;
        }
        m_jobReady.notify_one();
    }
    // Waits up to `step` for the call; true (and its answer in `result`) once it returned.
    bool waitFor(std::chrono::milliseconds step, bool& result)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_finished.wait_for(lock, step, [this] { return m_done; })) return false;
        result = m_result;
        return true;
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_jobReady.wait(lock, [this] { return m_quit || m_job; });
            if (m_quit) return;
            const std::function<bool()>* job = m_job;
            lock.unlock();
            bool result = false;
            try {
                result = (*job)();
            } catch (...) {
                result = false;
            }
            lock.lock();
            m_job = nullptr;
            m_result = result;
            m_done = true;
            m_finished.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_finished;
    const std::function<bool()>* m_job = nullptr;
    bool m_result = false;
    bool m_done = false;
    bool m_quit = false;
    std::thread m_thread;   // last: started once the members above exist
};

} // namespace

QString serverStatementCancelledText() { return QStringLiteral("Error SQL: Consulta cancelada por el usuario"); }

struct StatementInterrupt::Private {
    AliasKind kind = AliasKind::Folder;
    PGcancel* pgCancel = nullptr;
    isc_db_handle fbHandle = 0;
    sqlite3* lite = nullptr;
    std::unique_ptr<Worker> worker;
    bool workerBusy = false;
};

StatementInterrupt::StatementInterrupt(AliasKind kind, const QSqlDatabase& db) : d(std::make_unique<Private>())
{
    d->kind = kind;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || !handle.constData()) return;
    const QByteArray type = handle.typeName();
    switch (kind) {
    case AliasKind::PostgreSQL:
        if (type == "PGconn*" || type == "pg_conn*") // the meta type may name the struct
            if (PGconn* conn = *static_cast<PGconn* const*>(handle.constData())) d->pgCancel = PQgetCancel(conn);
        break;
    case AliasKind::Firebird:
        // The driver hands the attachment as the client library's handle type (an integer).
        if (handle.metaType().sizeOf() == qsizetype(sizeof(isc_db_handle)))
            std::memcpy(&d->fbHandle, handle.constData(), sizeof(isc_db_handle));
        break;
    case AliasKind::SQLite:
        if (type == "sqlite3*") d->lite = *static_cast<sqlite3* const*>(handle.constData());
        break;
    case AliasKind::Folder:
        break;
    }
}

StatementInterrupt::~StatementInterrupt()
{
    d->worker.reset();
    if (d->pgCancel) PQfreeCancel(d->pgCancel);
}

bool StatementInterrupt::available() const { return d->pgCancel || d->fbHandle || d->lite; }

void StatementInterrupt::send() noexcept
{
    if (d->pgCancel) {
        char error[256];
        PQcancel(d->pgCancel, error, int(sizeof error));
    } else if (d->fbHandle) {
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = d->fbHandle;
        fb_cancel_operation(status, &handle, fb_cancel_raise);
    } else if (d->lite) {
        sqlite3_interrupt(d->lite);
    }
}

StatementInterrupt::Outcome StatementInterrupt::run(const std::function<bool()>& call, const std::atomic<bool>* flag,
                                                    const std::function<bool()>* poll)
{
    Outcome out;
    if (flagged(flag)) {
        out.stopped = true;
        return out;
    }
    // A handler that lets events through could start another call on this connection while
    // the worker still uses it: refused, the connection serves one call at a time.
    if (d->workerBusy)
        throw EDBEngineError(QStringLiteral("Error SQL: la conexión está ocupada con otra sentencia que aún no terminó"));
    WatchEntry entry{this, flag};
    Watcher::instance().add(&entry);
    if (!poll || !*poll) {
        try {
            out.ok = call();
        } catch (...) {
            Watcher::instance().remove(&entry);
            throw;
        }
        out.stopped = Watcher::instance().remove(&entry);
        return out;
    }
    if (!d->worker) d->worker = std::make_unique<Worker>();
    d->workerBusy = true;
    d->worker->start(&call);
    bool result = false;
    bool asked = false;
    while (!d->worker->waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kPollStep), result)) {
        if (asked) continue;
        try {
            asked = (*poll)();
        } catch (...) {
            asked = true; // nothing may unwind while the call runs
        }
        if (asked) Watcher::instance().sendNow(&entry);
    }
    d->workerBusy = false;
    out.ok = result;
    out.stopped = Watcher::instance().remove(&entry);
    return out;
}

} // namespace qb
