// TableFileRun: a run of writes straight into one table file of a folder database, through
// its driver and without SQL, kept or undone as a whole: the table's change lock is held for
// the whole run and every write is undoable (dBASE journal, copies of other formats), so a
// failure, a cancel or a killed process leaves the files as they were. The import and the
// update from text use it for folder tables; server tables keep their statements.
#pragma once

#include "db/TableDriver.h"
#include "db/TableLock.h"
#include "db/sql/ChangeUndo.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qb::transfer {

class TableFileRun {
public:
    // Opens `tableName` of the folder database `databaseName` (a folder or a folder alias)
    // for writing: takes its use and change locks, puts back what an interrupted change left
    // and starts the undo. `bulk`: appended records are buffered and written in large pieces.
    // EDBEngineError naming the table when it cannot be written.
    TableFileRun(const QString& databaseName, const QString& tableName, bool bulk);
    // Rolls back a run neither committed nor rolled back.
    ~TableFileRun();
    TableFileRun(const TableFileRun&) = delete;
    TableFileRun& operator=(const TableFileRun&) = delete;

    TableDriver& driver() { return *m_driver; }
    const QVector<FieldDef>& fields() const { return m_driver->fieldDefs(); }

    // Writes what is buffered and keeps every change; EDBEngineError (the run rolled back) when
    // the last writes fail.
    void commit();
    // Puts the files back as they were; answers the files that could not be restored (their
    // journal or copies are kept for the next open).
    QStringList rollback();

    // A bound value of the import (TextImportValues) in the form the driver stores for `def`,
    // as a statement would give it; empty *error when it converts, else the reason.
    static QVariant storedValue(const QVariant& value, const FieldDef& def, QString* error);

private:
    void finish();

    QString m_path;
    TableLock m_useLock;
    TableLock m_changeLock;
    std::unique_ptr<TableDriver> m_driver;
    sql::ChangeUndo m_undo;
    bool m_done = false;
};

} // namespace qb::transfer
