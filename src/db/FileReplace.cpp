// Whole-file replacement through a synced temporary file and a rename (see FileReplace.h).
#include "db/FileReplace.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qb {

QString fileErrorText(int err)
{
    // The common disk errors get Spanish text; any other code falls back to the C library's
    // message, read in the local 8-bit encoding.
    switch (err) {
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EDQUOT: return QStringLiteral("se superó la cuota de disco");
    case EIO: return QStringLiteral("error de entrada/salida del disco");
    case EACCES: case EPERM: return QStringLiteral("permiso denegado");
    case EROFS: return QStringLiteral("el sistema de archivos es de sólo lectura");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // Unbuffered: every write reaches the system at once, so its failure is seen here.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = errno ? fileErrorText(errno) : f.errorString();
        return false;
    }
    errno = 0;
    if (f.write(bytes) != bytes.size()) {
        if (error) *error = errno ? fileErrorText(errno) : f.errorString();
        // Cancelling makes the later commit or destruction discard the temporary file, so the file
        // at path keeps its old contents.
        f.cancelWriting();
        return false;
    }
    // Data reaches the disk before commit renames the temporary file over path, so the old
    // contents are replaced only by bytes already stored.
    if (::fdatasync(f.handle()) != 0) {
        if (error) *error = fileErrorText(errno);
        f.cancelWriting();
        return false;
    }
    errno = 0;
    // When the commit fails, the target keeps its previous contents.
    if (!f.commit()) {
        if (error) *error = errno ? fileErrorText(errno) : f.errorString();
        return false;
    }
    return true;
}

} // namespace qb
