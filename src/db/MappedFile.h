// A table, memo or blob file held open by a file driver and read through a shared memory
// mapping guarded against truncation by other programs (MapGuard). Writes inside the file go
// through the mapping or with pwrite(), as the owner chooses; writes that grow it use pwrite()
// and re-map. A file the system will not map is read into memory and kept in step instead.
#pragma once

#include "db/MapGuard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace qb {

// Told about each write before it reaches the file: the file's path, the range about to be
// written and the bytes going there, the file's current bytes [0, size) and its size.
// Returning false cancels the write (it then fails with nothing written). Used to keep the
// bytes a write overwrites.
using FileWriteObserver = std::function<bool(const QString& path, qint64 offset, const char* bytes, qint64 length,
                                             const uchar* data, qint64 size)>;

class MappedFile {
public:
    // How bytes inside the file are written: copied into the mapping (no system call; for
    // many small writes) or with pwrite() (for whole blocks). Both land in the page cache.
    enum class InPlaceWrites { ThroughMapping, SystemCall };

    explicit MappedFile(InPlaceWrites inPlace = InPlaceWrites::ThroughMapping) : m_inPlace(inPlace) {}
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens and maps `path` (a regular file). On failure returns false and sets *error to a
    // short Spanish text of the cause ("el archivo no existe", "permiso denegado" ...).
    bool open(const QString& path, bool writable, QString* error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isWritable() const { return m_writable; }
    QString path() const { return m_path; }

    // The file's bytes [0, size()); nullptr when the file is empty. Valid until the next write.
    const uchar* data() const
    {
        return m_map ? m_map : (m_copy.isEmpty() ? nullptr : reinterpret_cast<const uchar*>(m_copy.constData()));
    }
    qint64 size() const { return m_size; }
    // True when a mapped page was missing because another program cut the file short.
    bool vanished() const { return m_guard.vanished(); }
    // Gives the mapped pages read so far back to the system. They stay in the page cache and
    // are mapped again when touched (pointers from data() stay valid), so a long walk over a
    // large file does not pile its pages up in the process. Bytes written through the
    // mapping are kept: they belong to the file.
    void releasePages();

    // Writes `len` bytes at `offset` (growing the file if needed). False + *error on failure.
    bool write(qint64 offset, const void* bytes, qint64 len, QString* error);
    // Observer of the writes that follow (an empty one: none). Kept across close()/open().
    void setWriteObserver(FileWriteObserver observer) { m_observer = std::move(observer); }

    // Short Spanish text of an errno value, as open() and write() report it.
    static QString errnoText(int err);

private:
    bool mapAtLeast(qint64 length, QString* error);
    bool readCopy(QString* error);
    bool writeAll(qint64 offset, const char* bytes, qint64 len, QString* error);

    QString m_path;
    FileWriteObserver m_observer;
    InPlaceWrites m_inPlace;
    int m_fd = -1;
    bool m_writable = false;
    uchar* m_map = nullptr;
    qint64 m_mapLength = 0;
    QByteArray m_copy;        // the file's bytes when it could not be mapped
    bool m_inMemory = false;  // m_copy stands for the file
    qint64 m_size = 0;
    MapGuard m_guard;
};

} // namespace qb
