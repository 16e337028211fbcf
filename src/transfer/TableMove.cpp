// Append, replace and copy of tables through the engine's batch move, all or nothing.
#include "transfer/TableMove.h"

#include "db/Database.h"
#include "db/EDBEngineError.h"
#include "db/TBatchMove.h"
#include "db/TTable.h"
#include "transfer/TableFilesBackup.h"
#include "transfer/TransferError.h"

#include <QDir>
#include <QFileInfo>

namespace qb::transfer {

namespace {

const QString kImportError = QStringLiteral("Error importando datos");

// Every import failure carries the same first line, kImportError, above the reason.
[[noreturn]] void importFailed(const QString& reason)
{
    throw TransferError(kImportError + QStringLiteral("\n") + reason);
}

// The table file opened for reading (a file is addressed as its folder and its name).
void openSource(TTable& source, const QString& file)
{
    const QFileInfo info(file);
    // The file's folder serves as the database and its file name as the table.
    source.setDatabaseName(info.absolutePath());
    source.setTableName(info.fileName());
    source.setReadOnly(true);
    try {
        source.Open();
    } catch (const QuillbrookError& e) {
        importFailed(e.message());
    }
}

// Progress and cancel of a batch move through the observer; `stopped` tells a cancel
// from a failure afterwards.
std::function<bool(qint64)> progressOf(TransferObserver& observer, bool& stopped)
{
    // Returning false asks the batch move to stop; stopped keeps the answer so a later exception
    // can be told apart as a cancel.
    return [&observer, &stopped](qint64 done) {
        observer.progress(done);
        stopped = observer.cancelled();
        return !stopped;
    };
}

// When either table has a file path, both need one and their canonical paths must match; otherwise
// database and table names are compared ignoring case.
bool sameTable(const TTable& a, const TTable& b)
{
    const QString pa = a.FilePath(), pb = b.FilePath();
    if (!pa.isEmpty() || !pb.isEmpty())
        return !pa.isEmpty() && QFileInfo(pa).canonicalFilePath() == QFileInfo(pb).canonicalFilePath();
    return a.DatabaseName().compare(b.DatabaseName(), Qt::CaseInsensitive) == 0 &&
           a.TableName().compare(b.TableName(), Qt::CaseInsensitive) == 0;
}

} // namespace

TableMoveResult appendFromTable(TTable& target, const QString& sourceFile, TransferObserver& observer)
{
    TTable source;
    openSource(source, sourceFile);
    TableMoveResult result;
    bool stopped = false;
    TBatchMove move;
    move.Source = &source;
    move.Destination = &target;
    move.Mode = batAppend;
    move.Progress = progressOf(observer, stopped);
    try {
        result.records = move.Execute();
    } catch (const QuillbrookError& e) {
        // An exception after a cancel returns {true, 0} instead of an import error.
        if (stopped) return {true, 0};
        importFailed(e.message());
    }
    observer.progress(result.records);
    return result;
}

TableMoveResult replaceFromTable(TTable& target, const QString& sourceFile, TransferObserver& observer)
{
    TTable source;
    openSource(source, sourceFile);
    // Replacing a table with its own records is refused before anything is emptied.
    if (sameTable(source, target))
        importFailed(QStringLiteral("La tabla %1 no puede reemplazarse con sus propios registros")
                         .arg(QDir::toNativeSeparators(target.FilePath().isEmpty() ? target.TableName() : target.FilePath())));
    const bool wasActive = target.Active();
    // A closed target is opened for the run and closed again at the end, on success or failure.
    if (!wasActive) target.Open();
    TableDriver* d = target.Driver();
    // A table held in its own files is guarded by copies of them; any other table by a driver
    // transaction, and only when the driver reports one started.
    const bool inFile = d && d->abilities().inFile;
    std::unique_ptr<TableFilesBackup> backup;
    bool transaction = false;
    TableMoveResult result;
    bool stopped = false;
    try {
        // The copies are taken before EmptyTable, so they still hold the old records.
        if (inFile) backup = std::make_unique<TableFilesBackup>(target.FilePath());
        else transaction = d->beginTransaction();
        target.EmptyTable();
        if (inFile) target.Refresh();   // the emptied file read again before the records go in
        TBatchMove move;
        move.Source = &source;
        move.Destination = &target;
        move.Mode = batAppend;
        // The move's own all-or-nothing is off: the backup or the transaction already covers the
        // empty and the refill together.
        move.AllOrNothing = false;
        move.Progress = progressOf(observer, stopped);
        result.records = move.Execute();
        // The driver is fetched again rather than kept in d, as the table may have replaced it.
        if (transaction) target.Driver()->commitTransaction();   // the table may hold a new driver by now
    } catch (const QuillbrookError& e) {
        QString reason = e.message();
        if (transaction) {
            if (target.Driver()) target.Driver()->rollbackTransaction();
            target.Refresh();
        } else if (backup) {
            // The table is closed because restore swaps its files; it is opened again afterwards.
            target.Close();
            const QStringList failed = backup->restore();
            if (!failed.isEmpty())
                reason += QStringLiteral("\nNo se pudo restaurar %1 después del error").arg(failed.join(QStringLiteral(", ")));
            target.Open();
        }
        if (!wasActive) target.Close();
        // The table is first brought back to its state on entry, then a cancel returns {true, 0}.
        if (stopped) return {true, 0};
        importFailed(reason);
    }
    // Refresh makes the target show the new records.
    target.Refresh();
    if (!wasActive) target.Close();
    observer.progress(result.records);
    return result;
}

TableMoveResult exportToTable(TDataSet& source, const QString& table, const QString& database, TransferObserver& observer)
{
    TTable destination;
    // With no database, table is a file path split into folder and file name.
    if (database.isEmpty()) {
        const QFileInfo info(table);
        destination.setDatabaseName(info.absolutePath());
        destination.setTableName(info.fileName());
    } else {
        destination.setDatabaseName(database);
        destination.setTableName(table);
        try {
            // An existing table in a named database is replaced only when the user agrees;
            // declining returns {true, 0} and nothing is moved.
            if (Database::forName(database)->tableExists(table) &&
                !observer.ask({QStringLiteral("Confirmar"),
                               QStringLiteral("La tabla %1 ya existe en %2. ¿Reemplazarla? Se pierden sus datos, "
                                              "disparadores y permisos.").arg(table, database),
                               false}))
                return {true, 0};
        } catch (const QuillbrookError& e) {
            throw TransferError(e.message());
        }
    }
    TableMoveResult result;
    bool stopped = false;
    TBatchMove move;
    move.Source = &source;
    move.Destination = &destination;
    // batCopy builds the destination from the source instead of adding to an existing table.
    move.Mode = batCopy;
    move.Progress = progressOf(observer, stopped);
    try {
        result.records = move.Execute();
    } catch (const QuillbrookError& e) {
        if (stopped) return {true, 0};
        throw TransferError(e.message());
    }
    observer.progress(result.records);
    return result;
}

} // namespace qb::transfer
