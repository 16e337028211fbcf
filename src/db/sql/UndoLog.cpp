// Undo log of a writing statement (see UndoLog.h).
#include "UndoLog.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb::sql {

namespace {

struct Entry {
    qint64 offset;
    qint32 file;
    qint32 length;
};

bool writeAll(int fd, const char* p, qint64 len, qint64 offset)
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

// Calls `apply` for each entry of `chunk`, newest first.
template <typename F>
void forEachNewestFirst(const std::string& chunk, F apply)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at + sizeof(Entry) <= chunk.size();) {
        starts.push_back(at);
        Entry e;
        std::memcpy(&e, chunk.data() + at, sizeof e);
        at += sizeof e + size_t(e.length);
    }
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        Entry e;
        std::memcpy(&e, chunk.data() + *it, sizeof e);
        if (*it + sizeof e + size_t(e.length) > chunk.size()) continue;
        apply(e, chunk.data() + *it + sizeof e);
    }
}

} // namespace

UndoLog::UndoLog(qint64 memoryLimit) : m_memoryLimit(memoryLimit) {}
UndoLog::~UndoLog() = default;

int UndoLog::fileIndex(const QString& path, const unsigned char* data, qint64 size)
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].path == path) return int(i);
    File f;
    f.path = path;
    f.originalSize = size;
    f.headKept = data ? std::min(size, kHeadBytes) : 0;
    m_files.push_back(f);
    const int index = int(m_files.size() - 1);
    if (f.headKept > 0) append(index, 0, data, f.headKept);
    return index;
}

void UndoLog::append(int file, qint64 offset, const unsigned char* bytes, qint64 length)
{
    const Entry e{offset, file, qint32(length)};
    m_buffer.append(reinterpret_cast<const char*>(&e), sizeof e);
    m_buffer.append(reinterpret_cast<const char*>(bytes), size_t(length));
}

bool UndoLog::save(const QString& path, qint64 offset, const char* bytes, qint64 length, const unsigned char* data,
                   qint64 size)
{
    const int index = fileIndex(path, data, size);
    const File& f = m_files[size_t(index)];
    // Bytes past the original end go away when the file is cut back; the head is kept once.
    qint64 from = std::max(offset, f.headKept);
    qint64 to = std::min({offset + length, f.originalSize, size});
    if (to <= from || !data) return true;
    // Bytes the write leaves as they are need no keeping.
    const auto* incoming = reinterpret_cast<const unsigned char*>(bytes); // incoming[i] goes to offset + i
    while (from < to && data[from] == incoming[from - offset]) ++from;
    while (to > from && data[to - 1] == incoming[to - 1 - offset]) --to;
    if (to <= from) return true;
    for (qint64 at = from; at < to;) {
        const qint64 piece = std::min<qint64>(to - at, 1 << 30);
        append(index, at, data + at, piece);
        at += piece;
    }
    return qint64(m_buffer.size()) < m_memoryLimit || spill();
}

bool UndoLog::spill()
{
    if (!m_spill) {
        m_spill = std::make_unique<QTemporaryFile>();
        if (!m_spill->open()) return false;
    }
    if (m_spill->write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size())) return false;
    m_chunks.push_back(qint64(m_buffer.size()));
    m_spilled += qint64(m_buffer.size());
    m_buffer.clear();
    return true;
}

QStringList UndoLog::restore()
{
    std::vector<int> fds;
    std::vector<bool> failed(m_files.size(), false);
    for (const File& f : m_files) fds.push_back(::open(QFile::encodeName(f.path).constData(), O_RDWR | O_CLOEXEC));
    auto apply = [&](const Entry& e, const char* bytes) {
        if (e.file < 0 || size_t(e.file) >= m_files.size()) return;
        const int fd = fds[size_t(e.file)];
        if (fd < 0 || !writeAll(fd, bytes, e.length, e.offset)) failed[size_t(e.file)] = true;
    };
    forEachNewestFirst(m_buffer, apply);
    qint64 end = m_spilled;
    for (auto it = m_chunks.rbegin(); it != m_chunks.rend(); ++it) {
        end -= *it;
        std::string chunk(size_t(*it), '\0');
        if (!m_spill->seek(end) || m_spill->read(chunk.data(), *it) != *it) {
            std::fill(failed.begin(), failed.end(), true);
            continue;
        }
        forEachNewestFirst(chunk, apply);
    }
    QStringList out;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (fds[i] < 0 || ::ftruncate(fds[i], off_t(m_files[i].originalSize)) != 0) failed[i] = true;
        if (fds[i] >= 0) ::close(fds[i]);
        if (failed[i]) out << m_files[i].path;
    }
    clear();
    return out;
}

void UndoLog::clear()
{
    m_files.clear();
    std::string().swap(m_buffer);
    m_spill.reset();
    m_chunks.clear();
    m_spilled = 0;
}

} // namespace qb::sql
