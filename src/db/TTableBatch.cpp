// TTable's batch change of the records it shows (ChangeRecords): the records are listed
// first, each is changed once through the driver's field writes, and the whole is kept or
// undone (ChangeUndo on table files, one transaction on server tables).
#include "db/TTable.h"

#include "db/EDBEngineError.h"
#include "db/sql/ChangeUndo.h"

namespace qb {

namespace {

bool flagged(const std::vector<bool>& flags, int i) { return size_t(i) < flags.size() && flags[size_t(i)]; }

} // namespace

void TTable::reopenAfterFailedChange(QString& problem)
{
    try {
        m_driver = openDriver(m_readOnly);
        if (m_driver->abilities().inFile) m_fileStamp = TableLock::fileStamp(m_driver->filePath());
    } catch (const EDBEngineError& e) {
        problem += QStringLiteral("\n") + e.message();
    }
}

qint64 TTable::ChangeRecords(const RecordBatch& batch)
{
    checkActive();
    checkBrowse();
    QString reason;
    if (!internalCanModify(&reason)) throw EDBEngineError(reason);
    const TableDriver* before = m_driver.get();
    TableLock lock = lockForChange();
    if (m_driver.get() != before) rebuildOrder(); // another process changed the file meanwhile
    const TBookmark back = GetBookmark();
    const std::vector<qint64> records = listedRecords();
    const qint64 total = qint64(records.size());

    TableDriver* d = m_driver.get();
    const bool inFile = d->abilities().inFile;
    const QString path = d->filePath();
    const int n = FieldCount();
    std::vector<int> reads;
    for (int f = 0; f < n; ++f)
        if (flagged(batch.reads, f)) reads.push_back(f);

    sql::ChangeUndo undo;
    bool transaction = false;
    qint64 done = 0;
    try {
        if (inFile) undo.begin(path, d);
        else transaction = d->beginTransaction();
        RecordValues values(n);
        for (const qint64 phys : records) {
            ++done;
            try {
                for (int f : reads) values[f] = d->value(phys, f);
                batch.change(done, values);
                d->updateFields(phys, values, batch.writes);
            } catch (const EDBEngineError& e) {
                throw EDBEngineError(QStringLiteral("Error en el registro %1: %2").arg(done).arg(e.message()));
            }
            if (batch.progress && batch.progressEvery > 0 && done % batch.progressEvery == 0) batch.progress(done, total);
        }
        if (d->bulkMode()) d->setBulkMode(false); // text tables write their lines now
        if (transaction) d->commitTransaction();
    } catch (...) {
        QString problem;
        try {
            throw;
        } catch (const EDBEngineError& e) {
            problem = e.message();
        } catch (const std::exception& e) {
            problem = QStringLiteral("Error en el registro %1: %2").arg(done).arg(QString::fromLocal8Bit(e.what()));
        }
        if (transaction) {
            d->rollbackTransaction();
        } else if (inFile) {
            try {
                m_driver->close();
            } catch (...) {
            }
            m_driver.reset();
            const QStringList failed = undo.rollBack();
            if (!failed.isEmpty())
                problem += QStringLiteral("\nNo se pudo restaurar %1 después del error").arg(failed.join(QStringLiteral(", ")));
        }
        // The driver's cached rows and keys follow what is stored again (a view's driver drops
        // them itself at the rollback and keeps its record numbers, so the cursor stays put).
        if (!(transaction && m_view)) reopenAfterFailedChange(problem);
        rebuildOrder();
        const qint64 row = back == kNoBookmark || !m_driver ? -1 : internalRowOfBookmark(back);
        if (row >= 0) setCurrentRow(row); else resetCursor();
        notifyDataChanged();
        throw EDBEngineError(problem);
    }
    undo.commit(d);
    if (inFile) m_fileStamp = TableLock::fileStamp(path);
    if (batch.progress) batch.progress(total, total);
    rebuildOrder();
    const qint64 row = back == kNoBookmark ? -1 : internalRowOfBookmark(back);
    if (row >= 0) setCurrentRow(row); else resetCursor();
    notifyDataChanged();
    return total;
}

} // namespace qb
