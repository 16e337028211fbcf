// The SIGBUS handler of mapped table files (see MapGuard.h). Registered ranges live in a
// fixed table of atomics, so the handler reads them without locks.
#include "db/MapGuard.h"

#include "db/EDBEngineError.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace qb {

namespace {

struct Slot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> hit{false};
};

constexpr int kSlots = 1024;
Slot g_slots[kSlots];
std::mutex g_mutex; // taking and giving back slots
struct sigaction g_previous;
std::uintptr_t g_pageSize = 4096;
std::once_flag g_installed;

void onBus(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& s : g_slots) {
        const std::uintptr_t a = s.start.load(std::memory_order_acquire), e = s.end.load(std::memory_order_acquire);
        if (a == 0 || address < a || address >= e) continue;
        void* page = reinterpret_cast<void*>(address & ~(g_pageSize - 1));
        if (::mmap(page, g_pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            s.hit.store(true, std::memory_order_release);
            return; // the access is retried and reads zeros
        }
    }
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler) {
        g_previous.sa_handler(signal);
    } else {
        std::signal(SIGBUS, SIG_DFL); // the access faults again and ends the process as before
    }
}

void install()
{
    g_pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBus;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

void MapGuard::watch(const void* start, qint64 length)
{
    unwatch();
    if (!start || length <= 0) return;
    std::call_once(g_installed, install);
    std::lock_guard<std::mutex> guard(g_mutex);
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].start.load() != 0) continue;
        const auto a = reinterpret_cast<std::uintptr_t>(start);
        g_slots[i].hit.store(false);
        g_slots[i].end.store(a + std::uintptr_t(length), std::memory_order_release);
        g_slots[i].start.store(a, std::memory_order_release);
        m_slot = i;
        return;
    }
    // Every slot taken: this mapping goes unguarded.
}

void MapGuard::unwatch()
{
    if (m_slot < 0) return;
    std::lock_guard<std::mutex> guard(g_mutex);
    g_slots[m_slot].start.store(0, std::memory_order_release);
    g_slots[m_slot].end.store(0, std::memory_order_release);
    m_slot = -1;
}

void MapGuard::fail(const QString& path)
{
    throw EDBEngineError(QStringLiteral("No se puede leer %1: otro programa acortó el archivo mientras se leía").arg(path));
}

bool MapGuard::vanished() const { return m_slot >= 0 && g_slots[m_slot].hit.load(std::memory_order_acquire); }

} // namespace qb
