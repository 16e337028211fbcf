// Rolling back a statement whose process ended part-way (see InterruptedChange.h).
#include "db/sql/InterruptedChange.h"

#include "db/EDBEngineError.h"
#include "db/TableDriver.h"
#include "db/TableLock.h"
#include "db/sql/UndoLog.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::sql {

namespace {

// These 8 bytes are the marker's whole content. They tell a marker for copies apart from an
// UndoLog journal at the same path.
constexpr char kCopiesMagic[8] = {'Q', 'B', 'S', 'Q', 'L', 'B', 'A', 'K'};

// Copies are written under this name first and get the copy's own name only once complete and
// synced.
QString partOf(const QString& copy) { return copy + QStringLiteral(".part"); }

bool syncPath(const QString& path, bool folder)
{
    // A directory is opened with O_DIRECTORY so that fsync makes its entries durable. The result
    // is false when either the open or the fsync fails. The descriptor is closed in both cases.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool hasLeftovers(const QString& tablePath)
{
    // A journal or marker, a copy, or an unfinished copy of any of the table's files counts as a
    // leftover.
    if (QFileInfo::exists(UndoLog::journalPathFor(tablePath))) return true;
    for (const QString& f : changedFilesOf(tablePath))
        if (QFileInfo::exists(f + backupSuffix()) || QFileInfo::exists(partOf(f + backupSuffix()))) return true;
    return false;
}

bool isCopiesMarker(const QString& journal)
{
    QFile f(journal);
    // An unreadable or shorter file is not a marker and is handed to UndoLog::recover.
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray(kCopiesMagic, 8);
}

} // namespace

QStringList changedFilesOf(const QString& tablePath)
{
    const QFileInfo fi(tablePath);
    const QString ext = fi.suffix().toUpper();
    QStringList exts;
    // The extension test is case-insensitive through toUpper. Companions are named by
    // completeBaseName, so for "a.b.dbf" the base is "a.b".
    if (ext == QLatin1String("DBF")) exts = {QStringLiteral("DBT"), QStringLiteral("FPT")};
    else if (ext == QLatin1String("DB")) exts = {QStringLiteral("MB"), QStringLiteral("PX")};
    else if (isTextTablePath(tablePath)) exts = {QStringLiteral("SCH")};
    QStringList out{tablePath};
    for (const QString& e : exts) {
        const QString c = resolveFileCaseInsensitive(fi.absolutePath(), fi.completeBaseName() + QLatin1Char('.') + e);
        // Only companions that exist are listed. The table path itself is always first, even when
        // it is missing.
        if (QFileInfo::exists(c)) out << c;
    }
    return out;
}

void requireWritableFiles(const QString& tablePath)
{
    for (const QString& f : changedFilesOf(tablePath)) {
        struct stat st {};
        const QByteArray native = QFile::encodeName(f);
        // A file that cannot be stat'ed is skipped rather than refused.
        if (::stat(native.constData(), &st) != 0) continue;
        // 0222 is any write bit. A file with none is refused even when access() alone would let
        // the process write.
        if ((st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0)
            throw EDBEngineError(QStringLiteral("No se puede modificar la tabla %1: el archivo %2 es de sólo lectura").arg(tablePath, f));
    }
}

QVector<QPair<QString, QString>> backUpTable(const QString& tablePath)
{
    const QStringList files = changedFilesOf(tablePath);
    QVector<QPair<QString, QString>> copies;
    // The cleanup removes every unfinished copy and every copy already renamed, then throws. No
    // marker exists yet at that point, so nothing is left that recovery could mistake for a valid
    // backup.
    auto fail = [&](const QString& copy) {
        for (const QString& f : files) QFile::remove(partOf(f + backupSuffix()));
        for (const auto& c : copies) QFile::remove(c.second);
        throw EDBEngineError(QStringLiteral("No se puede escribir en la tabla %1: no se pudo guardar la copia de seguridad %2")
                                 .arg(tablePath, copy));
    };
    for (const QString& file : files) {
        const QString copy = file + backupSuffix();
        // A stale unfinished copy from an earlier failed attempt is cleared before copying.
        QFile::remove(partOf(copy));
        // An existing copy is refused rather than overwritten, because it may be the only backup
        // from an unfinished earlier statement.
        if (QFileInfo::exists(copy) || !QFile::copy(file, partOf(copy)) || !syncPath(partOf(copy), false)) fail(copy);
    }
    // Renaming starts only after every copy has been synced. A crash before the marker therefore
    // leaves only copies without a marker, which recovery never puts back.
    for (const QString& file : files) {
        const QString copy = file + backupSuffix();
        if (!renamePath(partOf(copy), copy)) fail(copy);
        copies << qMakePair(file, copy);
    }
    // Every copy is complete: the marker says they may be put back.
    const QString marker = UndoLog::journalPathFor(tablePath);
    QFile m(marker);
    // The marker is flushed and fsynced, so its presence on disk means every copy was complete.
    if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate) || m.write(kCopiesMagic, 8) != 8 || !m.flush() ||
        ::fsync(m.handle()) != 0) {
        m.close();
        // A marker that was partly written is removed before failing, so it cannot claim the
        // copies.
        QFile::remove(marker);
        fail(marker);
    }
    m.close();
    // The folder sync makes the renames and the marker entry durable. Its result is ignored.
    syncPath(QFileInfo(tablePath).absolutePath(), true);
    return copies;
}

void dropBackups(const QString& tablePath, const QVector<QPair<QString, QString>>& copies)
{
    // An empty list, as on the dBASE path, leaves any journal alone.
    if (copies.isEmpty()) return;
    // The marker goes first. A crash before the copies are gone leaves copies without a marker,
    // which are never restored over the finished change.
    QFile::remove(UndoLog::journalPathFor(tablePath));
    for (const auto& c : copies) QFile::remove(c.second);
}

void recoverInterruptedChange(const QString& tablePath, bool forWriting)
{
    if (!hasLeftovers(tablePath) || !QFileInfo::exists(tablePath)) return;
    // The change lock held by this process means the leftovers belong to its own running
    // statement.
    if (TableLock::changeHeldHere(tablePath)) return; // a statement of this process is running
    TableLock lock;
    try {
        lock = TableLock::acquire(tablePath, TableLock::Change, TableLock::Exclusive, 0);
    } catch (const EDBEngineError& e) {
        // A busy lock means another process's statement is still writing. Its leftovers are not
        // touched.
        if (e.message() == TableLock::busyMessage(tablePath)) return; // the statement is still running
        // Any other failure to lock, for example a table opened without write permission, is
        // rethrown with advice on how to get the change undone.
        throw EDBEngineError(QStringLiteral("La tabla %1 quedó a medio cambiar por una sentencia que no terminó y no se puede "
                                            "deshacer el cambio: %2. Ábrala con permiso de escritura para que se deshaga")
                                 .arg(tablePath, e.message()));
    }
    // This runs while `lock` is held, so no other statement can start writing during the rollback.
    rollBackLeftovers(tablePath, forWriting);
}

void rollBackLeftovers(const QString& tablePath, bool forWriting)
{
    if (!hasLeftovers(tablePath)) return;
    QStringList failed;
    const QString journal = UndoLog::journalPathFor(tablePath);
    const QStringList files = changedFilesOf(tablePath);
    // Unfinished copies predate every rename and the marker, so the table was not changed yet and
    // they can simply go.
    for (const QString& f : files) QFile::remove(partOf(f + backupSuffix())); // unfinished: nothing was changed yet
    if (QFileInfo::exists(journal)) {
        if (isCopiesMarker(journal)) {
            for (const QString& f : files) {
                const QString copy = f + backupSuffix();
                // A file whose copy is missing is skipped. Each copy that exists is renamed over
                // its file.
                if (QFileInfo::exists(copy) && !renamePath(copy, f)) failed << copy;
            }
            // On any failure the marker stays, so a later open tries again.
            if (failed.isEmpty()) QFile::remove(journal);
        } else {
            failed << UndoLog::recover(journal);
        }
    }
    // The error names the journal because deleting it is one of the two ways out offered to the
    // user.
    if (!failed.isEmpty())
        throw EDBEngineError(QStringLiteral("La tabla %1 quedó a medio cambiar por una sentencia que no terminó y no se pudo "
                                            "deshacer el cambio (%2): ponga en su lugar una copia de la tabla o borre %3 "
                                            "para usarla tal como quedó")
                                 .arg(tablePath, failed.join(QStringLiteral(", ")), journal));
    // A read-only open accepts copies left without a marker. Only writing refuses them.
    if (!forWriting) return;
    for (const QString& f : files) {
        const QString copy = f + backupSuffix();
        // Copies left at this point had no marker. Writing is refused because backUpTable would
        // fail on them anyway.
        if (QFileInfo::exists(copy))
            throw EDBEngineError(QStringLiteral("No se puede escribir en la tabla %1: existe %2, la copia de una sentencia "
                                                "anterior que no terminó; revísela y bórrela o póngala en lugar de la tabla")
                                     .arg(tablePath, copy));
    }
}

} // namespace qb::sql
