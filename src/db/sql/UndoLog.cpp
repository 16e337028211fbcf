// Undo journal of a writing statement (see UndoLog.h). The journal is mapped, so keeping a
// before-image costs a copy and no system call, and what is copied is in the page cache (it
// survives the process being killed) before the table's bytes change. An entry's marker is
// stored after its contents: an entry cut short by a kill has no marker and ends the journal.
#include "db/sql/UndoLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::sql {

namespace {

constexpr char kMagic[8] = {'Q', 'B', 'S', 'Q', 'L', 'J', 'N', 'L'};
constexpr qint64 kStart = 16; // magic, version, reserved
constexpr quint32 kMarker = 0x4A424E51u;
enum : qint32 { kFileEntry = 1, kBytesEntry = 2 };

struct EntryHead {
    quint32 marker;
    qint32 kind;
    qint32 file;
    qint32 length;
    qint64 offset; // where the bytes go; for a file entry, the file's size before the change
};
static_assert(sizeof(EntryHead) == 24);

qint64 padded(qint64 n) { return (n + 7) & ~qint64(7); }

bool writeAll(int fd, const unsigned char* p, qint64 len, qint64 offset)
{
    while (len > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(len), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        len -= n;
        offset += n;
    }
    return true;
}

// Reads exactly `len` bytes at `offset` (false at the file's end or on an error).
bool readAll(int fd, unsigned char* p, qint64 len, qint64 offset)
{
    while (len > 0) {
        const ssize_t n = ::pread(fd, p, size_t(len), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= n;
        offset += n;
    }
    return true;
}

// A before-image of the journal: where its bytes go in the file, and its place among the
// entries (the oldest one covering a byte holds that byte's value before the change).
struct SavedSpan {
    qint64 offset;
    qint64 length;
    const unsigned char* bytes;
    size_t age;
};

// Spans closer than this are written back as one run together with the bytes between them,
// read from the file: no change touched those (a write's unchanged ends are never saved, a
// changed byte always is), so they go back as they are. Runs stop growing at kRunMax.
constexpr qint64 kRunGap = 64 * 1024;
constexpr qint64 kRunMax = 8 << 20;

// Puts the bytes of `spans` back into the file `fd`, the oldest span winning where they
// overlap, with one pwrite per run of nearby spans. False when a write failed.
bool writeBackSpans(int fd, std::vector<SavedSpan>& spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const SavedSpan& a, const SavedSpan& b) { return a.offset < b.offset; });
    bool ok = true;
    std::vector<unsigned char> run;
    for (size_t i = 0; i < spans.size();) {
        const qint64 start = spans[i].offset;
        qint64 end = start + spans[i].length;
        size_t j = i + 1;
        while (j < spans.size() && spans[j].offset <= end + kRunGap
               && std::max(end, spans[j].offset + spans[j].length) - start <= kRunMax) {
            end = std::max(end, spans[j].offset + spans[j].length);
            ++j;
        }
        // Newest first, so that older bytes land over newer ones.
        std::sort(spans.begin() + std::ptrdiff_t(i), spans.begin() + std::ptrdiff_t(j),
                  [](const SavedSpan& a, const SavedSpan& b) { return a.age > b.age; });
        run.resize(size_t(end - start));
        if (j - i > 1 && readAll(fd, run.data(), end - start, start)) {
            for (size_t k = i; k < j; ++k)
                std::memcpy(run.data() + (spans[k].offset - start), spans[k].bytes, size_t(spans[k].length));
            ok = writeAll(fd, run.data(), end - start, start) && ok;
        } else {
            // One span, or a file too short to read the bytes between them: span by span.
            for (size_t k = i; k < j; ++k)
                ok = writeAll(fd, spans[k].bytes, spans[k].length, spans[k].offset) && ok;
        }
        i = j;
    }
    return ok;
}

// The folder's entry of a new file on disk (false when the folder cannot be synced).
bool syncFolder(const QString& file)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

} // namespace

UndoLog::UndoLog(const QString& journalPath, qint64 initialSize)
    : m_journalPath(journalPath), m_initialSize(std::max<qint64>(initialSize, 4096))
{
}

UndoLog::~UndoLog()
{
    // A journal neither restored nor cleared stays for the next open to roll back.
    closeJournal(false);
}

bool UndoLog::openJournal()
{
    if (m_fd >= 0) return true;
    if (m_journalPath.isEmpty()) return false;
    m_fd = ::open(QFile::encodeName(m_journalPath).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    m_used = kStart;
    if (!reserve(0)) return false;
    std::memcpy(m_map, kMagic, sizeof kMagic);
    m_map[8] = 1; // version
    return true;
}

bool UndoLog::reserve(qint64 more)
{
    if (m_map && m_used + more <= m_mapLength) return true;
    qint64 length = std::max(m_initialSize, m_mapLength * 2);
    while (length < m_used + more) length *= 2;
    // Blocks are allocated now: a full disk fails here, not as a fault while copying.
    if (::posix_fallocate(m_fd, m_mapLength, off_t(length - m_mapLength)) != 0) return false;
    void* p = m_map ? ::mremap(m_map, size_t(m_mapLength), size_t(length), MREMAP_MAYMOVE)
                    : ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) return false;
    m_map = static_cast<unsigned char*>(p);
    m_mapLength = length;
    return true;
}

bool UndoLog::syncJournal()
{
    return ::msync(m_map, size_t(m_mapLength), MS_SYNC) == 0 && ::fsync(m_fd) == 0;
}

bool UndoLog::append(int kind, int file, qint64 offset, const unsigned char* bytes, qint64 length)
{
    const qint64 total = qint64(sizeof(EntryHead)) + padded(length);
    if (!reserve(total)) return false;
    unsigned char* at = m_map + m_used;
    std::memcpy(at + sizeof(EntryHead), bytes, size_t(length));
    EntryHead head{0, kind, file, qint32(length), offset};
    std::memcpy(at, &head, sizeof head);
    std::atomic_signal_fence(std::memory_order_release); // contents before the marker
    std::memcpy(at, &kMarker, sizeof kMarker);
    if (kind == kBytesEntry) m_entries.push_back(m_used);
    m_used += total;
    return true;
}

int UndoLog::fileIndex(const QString& path, const unsigned char* data, qint64 size)
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].path == path) return int(i);
    if (!openJournal()) return -1;
    File f;
    f.path = path;
    f.originalSize = size;
    f.headKept = data ? std::min(size, kHeadBytes) : 0;
    const int index = int(m_files.size());
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    if (!append(kFileEntry, index, size, reinterpret_cast<const unsigned char*>(name.constData()), name.size()))
        return -1;
    if (f.headKept > 0 && !append(kBytesEntry, index, 0, data, f.headKept)) return -1;
    // On disk before the first byte of this file changes.
    if (!syncJournal()) return -1;
    if (m_files.empty() && !syncFolder(m_journalPath)) return -1;
    m_files.push_back(f);
    return index;
}

bool UndoLog::save(const QString& path, qint64 offset, const char* bytes, qint64 length, const unsigned char* data,
                   qint64 size)
{
    if (m_failed) return false;
    const int index = fileIndex(path, data, size);
    if (index < 0) {
        m_failed = true;
        return false;
    }
    const File& f = m_files[size_t(index)];
    // Bytes past the original end go away when the file is cut back; the head is kept once.
    qint64 from = std::max(offset, f.headKept);
    qint64 to = std::min({offset + length, f.originalSize, size});
    if (to <= from || !data) return true;
    // Bytes the write leaves as they are need no keeping.
    const auto* incoming = reinterpret_cast<const unsigned char*>(bytes); // incoming[i] goes to offset + i
    while (from < to && data[from] == incoming[from - offset]) ++from;
    while (to > from && data[to - 1] == incoming[to - 1 - offset]) --to;
    for (qint64 at = from; at < to;) {
        const qint64 piece = std::min<qint64>(to - at, 1 << 30);
        if (!append(kBytesEntry, index, at, data + at, piece)) {
            m_failed = true;
            return false;
        }
        at += piece;
    }
    return true;
}

QStringList UndoLog::writeBack()
{
    std::vector<std::vector<SavedSpan>> spans(m_files.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        EntryHead e;
        std::memcpy(&e, m_map + m_entries[i], sizeof e);
        if (e.file < 0 || size_t(e.file) >= m_files.size()) continue;
        spans[size_t(e.file)].push_back({e.offset, e.length, m_map + m_entries[i] + sizeof e, i});
    }
    QStringList out;
    for (size_t i = 0; i < m_files.size(); ++i) {
        const int fd = ::open(QFile::encodeName(m_files[i].path).constData(), O_RDWR | O_CLOEXEC);
        bool failed = fd < 0 || !writeBackSpans(fd, spans[i]);
        if (fd < 0 || ::ftruncate(fd, off_t(m_files[i].originalSize)) != 0) failed = true;
        if (fd >= 0) ::close(fd);
        if (failed) out << m_files[i].path;
    }
    return out;
}

QStringList UndoLog::restore()
{
    QStringList failed;
    if (m_map) failed = writeBack();
    closeJournal(failed.isEmpty());
    return failed;
}

void UndoLog::clear() { closeJournal(true); }

void UndoLog::closeJournal(bool remove)
{
    if (m_map) ::munmap(m_map, size_t(m_mapLength));
    if (m_fd >= 0) {
        ::close(m_fd);
        if (remove) ::unlink(QFile::encodeName(m_journalPath).constData());
    }
    m_map = nullptr;
    m_mapLength = 0;
    m_fd = -1;
    m_used = 0;
    m_failed = false;
    m_files.clear();
    m_entries.clear();
}

QStringList UndoLog::recover(const QString& journalPath)
{
    UndoLog log(journalPath);
    log.m_fd = ::open(QFile::encodeName(journalPath).constData(), O_RDWR | O_CLOEXEC);
    if (log.m_fd < 0) return QFileInfo::exists(journalPath) ? QStringList{journalPath} : QStringList();
    struct stat st {};
    if (::fstat(log.m_fd, &st) != 0) return {journalPath};
    const qint64 size = st.st_size;
    if (size >= kStart) {
        void* p = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, log.m_fd, 0);
        if (p == MAP_FAILED) return {journalPath};
        log.m_map = static_cast<unsigned char*>(p);
        log.m_mapLength = size;
    }
    if (log.m_map && std::memcmp(log.m_map, kMagic, sizeof kMagic) == 0) {
        const QDir folder = QFileInfo(journalPath).absoluteDir();
        for (qint64 at = kStart; at + qint64(sizeof(EntryHead)) <= size;) {
            EntryHead e;
            std::memcpy(&e, log.m_map + at, sizeof e);
            if (e.marker != kMarker || e.length < 0 || at + qint64(sizeof e) + e.length > size) break;
            if (e.kind == kFileEntry && e.file == int(log.m_files.size())) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(log.m_map + at + sizeof e), e.length);
                if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")) return {journalPath};
                File f;
                f.path = folder.filePath(name);
                f.originalSize = e.offset;
                log.m_files.push_back(f);
            } else if (e.kind == kBytesEntry) {
                log.m_entries.push_back(at);
            }
            at += qint64(sizeof e) + padded(e.length);
        }
    }
    return log.restore();
}

} // namespace qb::sql
