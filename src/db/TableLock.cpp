// Table locks between processes (see TableLock.h). They live in the folder's lock file, which
// is never replaced, so a rewrite that renames a new table file into place (text tables, a
// rollback of copies) does not lose them; a folder without one locks the table file itself.
#include "db/TableLock.h"

#include "db/EDBEngineError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace qb {

namespace {
struct Key {
    dev_t dev;
    ino_t ino;
    off_t byte;
    bool operator<(const Key& o) const { return std::tie(dev, ino, byte) < std::tie(o.dev, o.ino, o.byte); }
};
} // namespace

struct TableLock::Entry {
    int fd = -1;
    off_t byte = 0;
    Key key{};
    bool writable = false;
    Range range = Use;
    Mode held = Shared;       // what the process holds on the file
    int shared = 0, exclusive = 0; // holders (Change range only)
    ~Entry()
    {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

constexpr off_t kUseByte = off_t(0x7FFFFFFF00000000LL);

std::atomic<int> g_waitMs{-1};
std::mutex g_mutex;
std::map<Key, std::weak_ptr<TableLock::Entry>> g_change;

bool setLock(int fd, off_t byte, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

[[noreturn]] void throwMissing(const QString& path)
{
    throw EDBEngineError(QStringLiteral("La tabla %1 no existe").arg(path));
}

// Tries `type` until `deadline`; false when another process kept a conflicting lock.
bool lockUntil(int fd, off_t byte, short type, std::chrono::steady_clock::time_point deadline)
{
    int pause = 2;
    for (;;) {
        if (setLock(fd, byte, type)) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pause = std::min(pause * 2, 50);
    }
}

} // namespace

TableLock::TableLock(TableLock&& other) noexcept : m_entry(std::move(other.m_entry)), m_mode(other.m_mode) {}

TableLock& TableLock::operator=(TableLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_entry = std::move(other.m_entry);
        m_mode = other.m_mode;
    }
    return *this;
}

int TableLock::waitMs()
{
    int ms = g_waitMs.load();
    if (ms < 0) {
        bool ok = false;
        ms = qEnvironmentVariableIntValue("QUILLBROOK_LOCK_WAIT_MS", &ok);
        if (!ok || ms < 0) ms = 10000;
        g_waitMs.store(ms);
    }
    return ms;
}

void TableLock::setWaitMs(int ms) { g_waitMs.store(ms); }

QString TableLock::busyMessage(const QString& path)
{
    return QStringLiteral("La tabla %1 está en uso por otro proceso").arg(path);
}

namespace {

// Where the locks of a table live: the folder's lock file and the table's two bytes in it,
// from the table file's name (upper-cased, so every spelling of a name meets the same locks).
struct Place {
    QByteArray file;
    off_t use = 0;
    bool shared = true; // the folder's lock file (false: the table file itself)
};

Place placeOf(const QString& path)
{
    const QFileInfo fi(path);
    const QString folder = fi.canonicalPath().isEmpty() ? fi.absolutePath() : fi.canonicalPath();
    const QByteArray name = fi.fileName().toUpper().toUtf8();
    quint64 h = 1469598103934665603ULL; // FNV-1a
    for (char c : name) h = (h ^ quint64(uchar(c))) * 1099511628211ULL;
    Place place;
    place.file = QFile::encodeName(folder + QStringLiteral("/.qblock"));
    place.use = off_t((h & 0x1FFFFFFFFFFFFFFFULL) * 2);
    const int fd = ::open(place.file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return place;
    }
    // A folder where no lock file can be made: the table file itself holds the locks.
    place.file = QFile::encodeName(path);
    place.use = kUseByte;
    place.shared = false;
    return place;
}

} // namespace

TableLock TableLock::acquire(const QString& path, Range range, Mode mode, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? TableLock::waitMs() : waitMs);
    const QByteArray native = QFile::encodeName(path);
    const short type = mode == Exclusive ? F_WRLCK : F_RDLCK;
    struct stat table {};
    if (::stat(native.constData(), &table) != 0) throwMissing(path);
    const Place place = placeOf(path);
    const off_t byte = place.use + (range == Change ? 1 : 0);
    for (;;) {
        struct stat st {};
        if (::stat(place.file.constData(), &st) != 0) throwMissing(path);
        const Key key{st.st_dev, st.st_ino, byte};
        std::unique_lock<std::mutex> guard(g_mutex, std::defer_lock);
        if (range == Change) {
            guard.lock();
            auto it = g_change.find(key);
            if (it != g_change.end()) {
                if (auto entry = it->second.lock()) {
                    if (mode == Exclusive && entry->held == Shared) {
                        if (!entry->writable)
                            throw EDBEngineError(QStringLiteral("No se puede modificar la tabla %1: permiso denegado").arg(path));
                        if (!lockUntil(entry->fd, byte, F_WRLCK, deadline)) throw EDBEngineError(busyMessage(path));
                        entry->held = Exclusive;
                    }
                    (mode == Exclusive ? entry->exclusive : entry->shared)++;
                    TableLock lock;
                    lock.m_entry = entry;
                    lock.m_mode = mode;
                    return lock;
                }
            }
            guard.unlock();
        }
        auto entry = std::make_shared<Entry>();
        entry->range = range;
        entry->byte = byte;
        entry->fd = ::open(place.file.constData(), O_RDWR | O_CLOEXEC);
        entry->writable = entry->fd >= 0;
        if (entry->fd < 0) entry->fd = ::open(place.file.constData(), O_RDONLY | O_CLOEXEC);
        if (entry->fd < 0) {
            if (errno == ENOENT) throwMissing(path);
            throw EDBEngineError(QStringLiteral("No se puede abrir la tabla %1: permiso denegado").arg(path));
        }
        if (mode == Exclusive && !entry->writable)
            throw EDBEngineError(QStringLiteral("No se puede modificar la tabla %1: permiso denegado").arg(path));
        if (!lockUntil(entry->fd, byte, type, deadline)) throw EDBEngineError(busyMessage(path));
        struct stat now {}, mine {};
        if (::stat(place.file.constData(), &now) != 0) throwMissing(path);
        // The file locked must still be the one the path names (a table file replaced by a
        // rewrite, a lock file removed meanwhile).
        if (::fstat(entry->fd, &mine) != 0 || now.st_dev != mine.st_dev || now.st_ino != mine.st_ino) continue;
        entry->key = Key{mine.st_dev, mine.st_ino, byte};
        entry->held = mode;
        if (range == Change) {
            guard.lock();
            auto& slot = g_change[entry->key];
            if (auto other = slot.lock()) {
                // Another holder of this process got there meanwhile: join it.
                guard.unlock();
                entry.reset();
                continue;
            }
            slot = entry;
            (mode == Exclusive ? entry->exclusive : entry->shared)++;
        }
        TableLock lock;
        lock.m_entry = std::move(entry);
        lock.m_mode = mode;
        return lock;
    }
}

QByteArray TableLock::fileStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QByteArray();
    return QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

bool TableLock::changeHeldHere(const QString& path)
{
    if (!QFileInfo::exists(path)) return false;
    const Place place = placeOf(path);
    struct stat st {};
    if (::stat(place.file.constData(), &st) != 0) return false;
    std::lock_guard<std::mutex> guard(g_mutex);
    auto it = g_change.find(Key{st.st_dev, st.st_ino, place.use + 1});
    return it != g_change.end() && !it->second.expired();
}

void TableLock::release()
{
    if (!m_entry) return;
    if (m_entry->range == Change) {
        std::lock_guard<std::mutex> guard(g_mutex);
        (m_mode == Exclusive ? m_entry->exclusive : m_entry->shared)--;
        if (m_entry->exclusive == 0 && m_entry->held == Exclusive && m_entry->shared > 0) {
            setLock(m_entry->fd, m_entry->byte, F_RDLCK);
            m_entry->held = Shared;
        }
        if (m_entry->exclusive == 0 && m_entry->shared == 0) {
            auto it = g_change.find(m_entry->key);
            if (it != g_change.end() && it->second.lock() == m_entry) g_change.erase(it);
        }
    }
    m_entry.reset(); // the last holder closes the descriptor, which drops the lock
}

} // namespace qb
