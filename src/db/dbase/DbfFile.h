// A table or memo file held open for the dBASE driver: read through a shared memory
// mapping; bytes inside the file are written through the mapping (writable when the file
// is), writes that grow the file with pwrite(). Either way they are in the file's page cache
// when write() returns. The mapping is grown (re-mapped) when the file outgrows it.
#pragma once

#include "db/MapGuard.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace qb {

// Told about each write before it reaches the file: the file's path, the range about to be
// written and the bytes going there, the file's current bytes [0, size) and its size.
// Returning false cancels the write (it then fails with nothing written). Used to keep the
// bytes a write overwrites.
using DbfWriteObserver = std::function<bool(const QString& path, qint64 offset, const char* bytes, qint64 length,
                                            const uchar* data, qint64 size)>;

class DbfFile {
public:
    DbfFile() = default;
    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    // Opens and maps `path`. On failure returns false and sets *error (errno text).
    bool open(const QString& path, bool writable, QString* error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isWritable() const { return m_writable; }

    // Mapped bytes [0, size()); nullptr when the file is empty. Valid until the next write.
    const uchar* data() const { return m_map; }
    qint64 size() const { return m_size; }
    // True when a mapped page was missing because another program cut the file short.
    bool vanished() const { return m_guard.vanished(); }
    QString path() const { return m_path; }

    // Writes `len` bytes at `offset` (growing the file if needed). False + *error on failure.
    bool write(qint64 offset, const void* bytes, qint64 len, QString* error);
    // Observer of the writes that follow (an empty one: none). Kept across close()/open().
    void setWriteObserver(DbfWriteObserver observer) { m_observer = std::move(observer); }

private:
    bool mapAtLeast(qint64 length, QString* error);

    QString m_path;
    DbfWriteObserver m_observer;
    int m_fd = -1;
    bool m_writable = false;
    uchar* m_map = nullptr;
    qint64 m_mapLength = 0;
    qint64 m_size = 0;
    MapGuard m_guard;
};

} // namespace qb
