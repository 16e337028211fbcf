// Memory-mapped access to the files of the dBASE and Paradox drivers. MAP_SHARED makes bytes
// written with pwrite() visible through the mapping at once and bytes stored through the
// mapping part of the file; a writable file's mapping is reserved larger than the file so
// that a long run of appends re-maps only now and then.
#include "db/MappedFile.h"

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
constexpr qint64 kPage = 4096;
}

QString MappedFile::errnoText(int err)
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

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(const QString& path, bool writable, QString* error)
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
    if (m_size > 0 && !mapAtLeast(m_size, nullptr) && !readCopy(error)) {
        close();
        return false;
    }
    return true;
}

void MappedFile::releasePages()
{
    // MADV_DONTNEED on a shared file mapping only drops this process's page table entries
    // (a written page is marked dirty in the page cache first); it never discards file data.
    const qint64 length = std::min(m_mapLength, (m_size + kPage - 1) / kPage * kPage);
    if (m_map && length > 0)
        ::madvise(m_map, size_t(length), MADV_DONTNEED);
}

void MappedFile::close()
{
    m_guard.unwatch();
    if (m_map)
        ::munmap(m_map, size_t(m_mapLength));
    m_map = nullptr;
    m_mapLength = 0;
    m_copy.clear();
    m_inMemory = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_writable = false;
}

bool MappedFile::mapAtLeast(qint64 length, QString* error)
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
    m_copy.clear();
    m_inMemory = false;
    m_guard.watch(m_map, m_mapLength);
    return true;
}

bool MappedFile::readCopy(QString* error)
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    QByteArray copy(qsizetype(st.st_size), '\0');
    qint64 done = 0;
    while (done < copy.size()) {
        const ssize_t n = ::pread(m_fd, copy.data() + done, size_t(copy.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error) *error = errnoText(errno);
            return false;
        }
        if (n == 0)
            break; // cut short meanwhile
        done += n;
    }
    copy.truncate(qsizetype(done));
    m_guard.unwatch();
    if (m_map)
        ::munmap(m_map, size_t(m_mapLength));
    m_map = nullptr;
    m_mapLength = 0;
    m_copy = copy;
    m_inMemory = true;
    m_size = done;
    return true;
}

bool MappedFile::writeAll(qint64 offset, const char* bytes, qint64 len, QString* error)
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(m_fd, bytes + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error) *error = errnoText(errno);
            return false;
        }
        done += n;
    }
    return true;
}

bool MappedFile::write(qint64 offset, const void* bytes, qint64 len, QString* error)
{
    if (m_fd < 0 || !m_writable) {
        if (error) *error = QStringLiteral("archivo abierto sólo para lectura");
        return false;
    }
    if (offset < 0 || len < 0) {
        if (error) *error = QStringLiteral("posición de escritura no válida");
        return false;
    }
    if (m_observer && !m_observer(m_path, offset, static_cast<const char*>(bytes), len, data(), m_size)) {
        if (error) *error = QStringLiteral("no se pudo guardar el contenido anterior para deshacer el cambio");
        return false;
    }
    const bool inside = offset + len <= m_size;
    if (inside && m_map && m_inPlace == InPlaceWrites::ThroughMapping) {
        // The mapping's pages are the file's pages.
        std::memcpy(m_map + offset, bytes, size_t(len));
        if (m_guard.vanished()) {
            if (error) *error = QStringLiteral("otro programa acortó el archivo");
            return false;
        }
        return true;
    }
    if (!writeAll(offset, static_cast<const char*>(bytes), len, error))
        return false;
    const qint64 end = std::max(m_size, offset + len);
    if (m_inMemory) {
        // The copy follows the file (a gap before `offset` reads as zeros, as in the file).
        if (m_copy.size() < end)
            m_copy.append(QByteArray(qsizetype(end - m_copy.size()), '\0'));
        std::memcpy(m_copy.data() + offset, bytes, size_t(len));
        m_size = end;
        return true;
    }
    if (end > m_size) {
        if (mapAtLeast(end, error)) {
            m_size = end;
        } else if (!readCopy(error)) {
            // The bytes are in the file, but only what is mapped may be read.
            m_size = std::min(end, m_mapLength);
            return false;
        }
    }
    return true;
}

} // namespace qb
