// A table or memo file held open for the dBASE driver: read through a shared read-only
// memory mapping, written with plain pwrite() calls that reach the file before returning.
// The mapping is grown (re-mapped) when a write extends the file past the mapped length.
#pragma once

#include <QString>
#include <QtGlobal>

namespace qb {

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

    // Writes `len` bytes at `offset` (growing the file if needed). False + *error on failure.
    bool write(qint64 offset, const void* bytes, qint64 len, QString* error);

private:
    bool mapAtLeast(qint64 length, QString* error);

    int m_fd = -1;
    bool m_writable = false;
    uchar* m_map = nullptr;
    qint64 m_mapLength = 0;
    qint64 m_size = 0;
};

} // namespace qb
