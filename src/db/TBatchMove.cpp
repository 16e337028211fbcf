// Batch copy and append between data sets of any drivers.
#include "db/TBatchMove.h"

#include "db/Database.h"
#include "db/EDBEngineError.h"
#include "db/FileReplace.h"
#include "db/RecordScan.h"
#include "db/ValueText.h"
#include "db/server/ServerTableCopy.h"
#include "db/sql/ChangeUndo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace qb {

// Text tables hold one record per line: line breaks inside values (memo text copied into
// a CHAR field) become blanks there.
static RecordValues convertRow(TDataSet* src, qint64 row, const QVector<FieldDef>& dest, qint64 recordNo,
                               bool flattenLineBreaks = false)
{
    const int n = std::min(src->FieldCount(), int(dest.size()));
    RecordValues values(dest.size());
    for (int i = 0; i < n; ++i) {
        const QVariant v = src->rowValue(row, i);
        bool ok = true;
        values[i] = coerceValue(v, dest[i].type, &ok);
        if (flattenLineBreaks && values[i].typeId() == QMetaType::QString) {
            QString t = values[i].toString();
            if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
                t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
                values[i] = t;
            }
        }
        if (!ok)
            throw EDBEngineError(QStringLiteral("Registro %1: el valor '%2' del campo %3 no se puede guardar en el campo %4")
                                     .arg(recordNo).arg(v.toString(), src->Fields(i)->FieldName(), dest[i].name));
    }
    return values;
}

// Moves the files of the table `base` in `work` (the new table and its companions; not the
// folder's lock file) into `folder`, replacing the old files of the same names. The new
// files are synced first; the old ones are kept as links in `work` until all are in place,
// so that a failure puts every one of them back (copies where the folder's file system
// has no hard links, as FAT and exFAT). When putting them back fails too, `work` is left in
// place and the message names the folder that holds the old files.
// Returns the upper-case names moved.
static QStringList moveIntoPlace(QTemporaryDir& workDir, const QString& folder, const QString& base)
{
    const QDir work(workDir.path());
    struct Move { QString from, to, kept; };
    std::vector<Move> moves;
    const QString keep = work.filePath(QStringLiteral(".old"));
    if (!QDir().mkpath(keep))
        throw EDBEngineError(QStringLiteral("No se puede crear una carpeta temporal en %1").arg(work.path()));
    for (const QFileInfo& f : work.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (f.completeBaseName().compare(base, Qt::CaseInsensitive) != 0) continue;
        const QString target = resolveFileCaseInsensitive(folder, f.fileName());
        QString why;
        const int fd = ::open(QFile::encodeName(f.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) why = fileErrorText(errno);
        if (fd >= 0) ::close(fd);
        const QString kept = QDir(keep).filePath(f.fileName());
        if (why.isEmpty() && QFileInfo::exists(target) &&
            ::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) != 0) {
            const int linkError = errno;
            const bool noLinks = linkError == EPERM || linkError == ENOTSUP || linkError == EOPNOTSUPP ||
                                 linkError == EMLINK || linkError == EXDEV;
            if (!noLinks || !QFile::copy(target, kept)) why = fileErrorText(noLinks ? EIO : linkError);
        }
        if (!why.isEmpty())
            throw EDBEngineError(QStringLiteral("No se puede reemplazar %1: %2").arg(target, why));
        moves.push_back({f.absoluteFilePath(), target, QFileInfo::exists(target) ? kept : QString()});
    }
    QStringList produced;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (::rename(QFile::encodeName(moves[i].from).constData(), QFile::encodeName(moves[i].to).constData()) == 0) {
            produced << QFileInfo(moves[i].to).fileName().toUpper();
            continue;
        }
        const QString why = fileErrorText(errno);
        bool restored = true;
        for (size_t j = 0; j < i; ++j) {
            const QByteArray to = QFile::encodeName(moves[j].to);
            if (moves[j].kept.isEmpty()) restored = ::unlink(to.constData()) == 0 && restored;
            else restored = ::rename(QFile::encodeName(moves[j].kept).constData(), to.constData()) == 0 && restored;
        }
        if (!restored) {
            workDir.setAutoRemove(false);
            throw EDBEngineError(QStringLiteral("No se puede reemplazar %1: %2; los archivos anteriores de la tabla "
                                                "están en %3").arg(moves[i].to, why, keep));
        }
        throw EDBEngineError(QStringLiteral("No se puede reemplazar %1: %2").arg(moves[i].to, why));
    }
    return produced;
}

// batAppend, all or nothing: table files keep a journal or copies of their files while the
// records go in (put back on any failure or cancel), server tables one transaction.
void TBatchMove::appendAll(qint64 rows)
{
    const bool destWasActive = Destination->Active();
    if (!destWasActive) Destination->Open();
    // The change lock and the file checks once for the whole append, not once per record.
    Destination->BeginChangeRun();
    struct RunEnd {
        TTable* t;
        ~RunEnd() { t->EndChangeRun(); }
    } runEnd{Destination};
    const QString destPath = Destination->FilePath();
    const bool toText = isTextTablePath(destPath);
    QVector<FieldDef> out;
    for (int i = 0; i < Destination->FieldCount(); ++i) out << Destination->Fields(i)->Def();
    TableDriver* d = Destination->Driver();
    QString reason;
    if (!d || !d->isWritable(&reason))
        throw EDBEngineError(reason.isEmpty() ? QStringLiteral("No se puede escribir en la tabla %1").arg(Destination->TableName()) : reason);
    const bool inFile = d->abilities().inFile && AllOrNothing;
    sql::ChangeUndo undo;
    bool transaction = false;
    Destination->DisableControls();
    try {
        if (inFile) undo.begin(d->filePath(), d);
        else if (AllOrNothing) transaction = d->beginTransaction();
        for (qint64 r = 0; r < rows; ++r) {
            const RecordValues values = convertRow(Source, r, out, r + 1, toText);
            try {
                Destination->Append();
                for (int i = 0; i < values.size(); ++i)
                    if (values[i].isValid()) Destination->setFieldValue(i, values[i]);
                Destination->Post();
            } catch (const EDBEngineError& e) {
                throw EDBEngineError(QStringLiteral("Registro %1: %2").arg(r + 1).arg(e.message()));
            }
            ++m_moved;
            if (Progress && m_moved % 1000 == 0 && !Progress(m_moved))
                throw EDBEngineError(QStringLiteral("Anexión cancelada"));
        }
        // The table may have read its file again meanwhile: its driver of now.
        if (Destination->Driver() != d && !transaction) d = Destination->Driver();
        if (d->bulkMode()) d->setBulkMode(false); // text tables write their lines now
        if (transaction) d->commitTransaction();
    } catch (...) {
        QString problem;
        try {
            throw;
        } catch (const EDBEngineError& e) {
            problem = e.message();
        } catch (const std::exception& e) {
            problem = QString::fromLocal8Bit(e.what());
        }
        m_moved = 0;
        if (Destination->State() == dsInsert) Destination->Cancel();
        if (transaction) {
            d->rollbackTransaction();
        }
        if (inFile && undo.active()) {
            // The table is closed while its files are put back, then read again as stored.
            Destination->Close();
            const QStringList failed = undo.rollBack();
            if (!failed.isEmpty())
                problem += QStringLiteral("\nNo se pudo restaurar %1 después del error").arg(failed.join(QStringLiteral(", ")));
            if (destWasActive) Destination->Open();
        } else if (destWasActive && Destination->Active() && AllOrNothing) {
            // (A caller holding the transaction rolls it back first, then reads the table again.)
            Destination->Refresh();
        }
        Destination->EnableControls();
        if (!destWasActive && Destination->Active()) Destination->Close();
        throw EDBEngineError(problem);
    }
    undo.commit(d);
    Destination->EnableControls();
    if (!destWasActive) Destination->Close();
}

qint64 TBatchMove::Execute()
{
    m_moved = 0;
    if (!Source || !Destination)
        throw EDBEngineError(QStringLiteral("TBatchMove: falta el origen o el destino"));
    const bool sourceWasActive = Source->Active();
    if (!sourceWasActive) Source->Open();
    const TBookmark mark = Source->GetBookmark();
    const qint64 rows = Source->rowCount();

    if (Mode == batCopy && Database::forName(Destination->DatabaseName())->isServer()) {
        // A server table: created and filled by statements, all or nothing.
        if (Destination->Active())
            throw EDBEngineError(QStringLiteral("La tabla de destino %1 debe estar cerrada para copiar").arg(Destination->TableName()));
        m_moved = copyIntoServer(*Source, Destination->DatabaseName(), Destination->TableName(), Progress);
    } else if (Mode == batCopy) {
        if (Destination->Active())
            throw EDBEngineError(QStringLiteral("La tabla de destino %1 debe estar cerrada para copiar").arg(Destination->TableName()));
        QVector<FieldDef> defs;
        for (int i = 0; i < Source->FieldCount(); ++i) defs << Source->Fields(i)->Def();
        const QString destPath = Destination->FilePath();
        const QFileInfo destInfo(destPath);
        QTemporaryDir work(destInfo.absolutePath() + QStringLiteral("/.qb-copy-XXXXXX"));
        if (!work.isValid())
            throw EDBEngineError(QStringLiteral("No se puede crear una carpeta temporal en %1").arg(destInfo.absolutePath()));
        try {
            TTable tmp;
            tmp.setDatabaseName(work.path());
            tmp.setTableName(destInfo.fileName());
            tmp.setCodePage(Destination->CodePage());
            tmp.CreateTable(defs);
            tmp.Open();
            TableDriver* drv = tmp.Driver();
            const QVector<FieldDef> out = drv->fieldDefs();
            drv->setBulkMode(true);
            const bool toText = isTextTablePath(destPath);
            // Same format and layout: records are copied byte for byte.
            auto* srcTable = qobject_cast<TTable*>(Source);
            const bool raw = srcTable && Source->State() == dsBrowse && srcTable->Driver() &&
                             drv->canAppendRawFrom(*srcTable->Driver());
            // Otherwise each record is encoded straight from the source's scan values where
            // the destination driver can (appendScanned), else through QVariants.
            std::unique_ptr<RecordScan> scan;
            if (!raw && Source->FieldCount() > 0 && Source->FieldCount() == out.size()) scan = std::make_unique<RecordScan>(*Source);
            for (qint64 r = 0; r < rows; ++r) {
                if (raw)
                    drv->appendRawFrom(*srcTable->Driver(), srcTable->GetBookmarkOfRow(r));
                else if (!scan || !scan->next() || scan->row() != r ||
                         !drv->appendScanned(&scan->value(0), scan->fieldCount()))
                    drv->appendRecord(convertRow(Source, r, out, r + 1, toText));
                ++m_moved;
                if (Progress && m_moved % 1000 == 0 && !Progress(m_moved))
                    throw EDBEngineError(QStringLiteral("Copia cancelada"));
            }
            drv->setBulkMode(false);
            tmp.Close();
        } catch (const EDBEngineError& e) {
            // The table is built in a private folder: the message names the destination instead.
            QString message = e.message();
            message.replace(QDir(work.path()).filePath(destInfo.fileName()), destPath);
            message.replace(work.path(), destInfo.absolutePath());
            throw EDBEngineError(message);
        }
        const QStringList produced = moveIntoPlace(work, destInfo.absolutePath(), destInfo.completeBaseName());
        // Companions of the old table that the new one does not have are stale.
        const QString base = destInfo.completeBaseName();
        for (const QString& ext : companionExtensions(destPath)) {
            const QString c = resolveFileCaseInsensitive(destInfo.absolutePath(), base + QLatin1Char('.') + ext);
            if (QFileInfo::exists(c) && !produced.contains(QFileInfo(c).fileName().toUpper()))
                QFile::remove(c);
        }
        IndexDefs::removeAll(resolvePathCaseInsensitive(destPath));
    } else {
        appendAll(rows);
    }
    if (Source->Active() && mark != kNoBookmark && Source->BookmarkValid(mark))
        Source->GotoBookmark(mark);
    if (!sourceWasActive) Source->Close();
    return m_moved;
}

} // namespace qb
