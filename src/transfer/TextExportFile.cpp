// Temporary export file renamed into place when complete.
#include "transfer/TextExportFile.h"

#include "db/FileReplace.h"
#include "transfer/TransferError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::transfer {

// The temporary name is ".<name>.XXXXXX" in the target's own folder, so the final rename stays
// within one file system. mkostemp fills in the X's inside pattern, which is why the real path is
// read back from pattern afterwards.
TextExportFile::TextExportFile(const QString& target) : m_target(target)
{
    const QFileInfo info(target);
    if (info.isDir())
        throw TransferError(QStringLiteral("No se puede escribir %1: es una carpeta").arg(QDir::toNativeSeparators(target)));
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                           QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw TransferError(QStringLiteral("No se puede crear el archivo %1: %2")
                                .arg(QDir::toNativeSeparators(target), fileErrorText(errno)));
    m_tempPath = QFile::decodeName(pattern);
    // The extra 64 KiB of reserve lets the record that crosses the one-megabyte threshold usually
    // fit without a reallocation before filled() flushes.
    m_buffer.reserve(size_t(kBufferBytes) + (64 << 10));
}

// The descriptor is closed and, unless commit() succeeded, the temporary file is unlinked. This
// covers exceptions, cancels and restarts alike.
TextExportFile::~TextExportFile()
{
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_tempPath.isEmpty()) ::unlink(QFile::encodeName(m_tempPath).constData());
}

void TextExportFile::fail(int err)
{
    throw TransferError(QStringLiteral("No se puede escribir el archivo %1: %2")
                            .arg(QDir::toNativeSeparators(m_target), fileErrorText(err)));
}

// write() may accept only part of the buffer, so the loop advances by what was written. It retries
// on EINTR and raises on any other error.
void TextExportFile::flush()
{
    const char* p = m_buffer.data();
    qsizetype left = qsizetype(m_buffer.size());
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        p += n;
        left -= n;
    }
    m_buffer.clear();
}

void TextExportFile::write(const QByteArray& bytes)
{
    write(bytes.constData(), bytes.size());
}

void TextExportFile::write(const char* data, qsizetype size)
{
    m_buffer.append(data, size_t(size));
    filled();
}

// The file is truncated and the offset reset to 0. Without the seek, the next write would land at
// the old offset and leave a gap.
void TextExportFile::restart()
{
    m_buffer.clear();
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0) fail(errno);
}

// The order matters: flush the buffer, set the mode, fsync, close, then rename, so the name
// switches only to a file whose data is on disk. The mode copies an existing target's permission
// bits. For a new file it is 0666 minus the umask, which the lambda reads by setting it and
// restoring it.
void TextExportFile::commit()
{
    flush();
    struct stat old {};
    const QByteArray target = QFile::encodeName(m_target);
    if (::stat(target.constData(), &old) == 0) ::fchmod(m_fd, old.st_mode & 07777);
    else ::fchmod(m_fd, 0666 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
    if (::fsync(m_fd) != 0) fail(errno);
    // m_fd is cleared before fail() throws, so the destructor does not close the descriptor a
    // second time.
    if (::close(m_fd) != 0) { m_fd = -1; fail(errno); }
    m_fd = -1;
    if (::rename(QFile::encodeName(m_tempPath).constData(), target.constData()) != 0) fail(errno);
    m_committed = true;
}

} // namespace qb::transfer
