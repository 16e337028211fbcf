// Memory-mapped access to dBASE table and memo files. MAP_SHARED makes bytes written with
// pwrite() visible through the mapping at once and bytes stored through the mapping part
// of the file, so in-place writes (record updates, header fields) cost a memcpy instead of
// a system call; the mapping is reserved larger than the file so that a long run of
// appends re-maps only now and then.
#include "db/dbase/DbfFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

namespace {
QString errnoText(int err)
{
    switch (err) {
    case ENOENT: return QStringLiteral("el archivo no existe");
    case EACCES: case EPERM: return QStringLiteral("permiso denegado");
    case EISDIR: return QStringLiteral("es una carpeta");
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EROFS: return QStringLiteral("el sistema de archivos es de sólo lectura");
    default: return QString::fromLocal8Bit(strerror(err));
    }
}
constexpr qint64 kPage = 4096;
}

DbfFile::~DbfFile() { close(); }

bool DbfFile::open(const QString& path, bool writable, QString* error)
{
    close();
    m_path = path;
    const QByteArray native = QFile::encodeName(path);
    m_fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = S_ISREG(st.st_mode) ? errnoText(errno) : QStringLiteral("no es un archivo normal");
        close();
        return false;
    }
    m_writable = writable;
    m_size = st.st_size;
    if (m_size > 0 && !mapAtLeast(m_size, error)) {
        close();
        return false;
    }
    return true;
}

void DbfFile::close()
{
    m_guard.unwatch();
    if (m_map)
        ::munmap(m_map, size_t(m_mapLength));
    m_map = nullptr;
    m_mapLength = 0;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_writable = false;
}

bool DbfFile::mapAtLeast(qint64 length, QString* error)
{
    if (m_map && m_mapLength >= length)
        return true;
    // Reserve room for growth when writing: pages past the end of the file are never
    // touched, as every read is bounded by size().
    qint64 want = length;
    if (m_writable)
        want = length + std::max<qint64>(length / 2, 1 << 20);
    want = (want + kPage - 1) / kPage * kPage;
    void* p = ::mmap(nullptr, size_t(want), m_writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        if (error) *error = errnoText(errno);
        return false;
    }
    m_guard.unwatch();
    if (m_map)
        ::munmap(m_map, size_t(m_mapLength));
    m_map = static_cast<uchar*>(p);
    m_mapLength = want;
    m_guard.watch(m_map, m_mapLength);
    return true;
}

bool DbfFile::write(qint64 offset, const void* bytes, qint64 len, QString* error)
{
    if (m_fd < 0 || !m_writable) {
        if (error) *error = QStringLiteral("archivo abierto sólo para lectura");
        return false;
    }
    if (m_observer && !m_observer(m_path, offset, static_cast<const char*>(bytes), len, m_map, m_size)) {
        if (error) *error = QStringLiteral("no se pudo guardar el contenido anterior para deshacer el cambio");
        return false;
    }
    if (m_map && offset >= 0 && len >= 0 && offset + len <= m_size) {
        // Inside the file: the mapping's pages are the file's pages.
        std::memcpy(m_map + offset, bytes, size_t(len));
        if (m_guard.vanished()) {
            if (error) *error = QStringLiteral("otro programa acortó el archivo");
            return false;
        }
        return true;
    }
    const char* p = static_cast<const char*>(bytes);
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(m_fd, p + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error) *error = errnoText(errno);
            return false;
        }
        done += n;
    }
    if (offset + len > m_size) {
        const qint64 grown = offset + len;
        if (!mapAtLeast(grown, error)) {
            // The bytes are in the file, but only what is mapped may be read.
            m_size = std::min(grown, m_mapLength);
            return false;
        }
        m_size = grown;
    }
    return true;
}

} // namespace qb
