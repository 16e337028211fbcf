// SQLite virtual-table module "qbtable": one table file of the database folder, read and
// written through its TableDriver, without copying the data. Example (the session writes
// the CREATE; users only name the table):
//   CREATE VIRTUAL TABLE "CLIENTES.DBF" USING qbtable(0);
//   SELECT NOMBRE FROM "CLIENTES.DBF" WHERE rowid = 12;   -- physical record 12, one read
//   UPDATE "CLIENTES.DBF" SET SALDO = 0 WHERE CIUDAD = 'Quito';
// rowid is the 1-based physical record number. A writing statement holds the table's
// exclusive change lock from its start to its end, a reading cursor the shared one
// (TableLock). It changes all its rows or none: on dBASE tables it keeps the bytes each write
// overwrites in a journal (UndoLog) and writes them back when the statement fails; other
// formats copy the table's files aside before the first change and put the copies back.
#pragma once

#include "db/TableDriver.h"
#include "db/TableLock.h"
#include "db/sql/ChangeUndo.h"

#include <sqlite3.h>
#include <memory>
#include <vector>

namespace qb {
class DbfDriver;
}

namespace qb::sql {

class SqlSession;

struct TableVtab : sqlite3_vtab {
    SqlSession* session = nullptr;
    QString sqlName;
    QString path;
    int codePage = 0;
    std::unique_ptr<TableDriver> driver;
    DbfDriver* dbf = nullptr;                   // the driver when it is the dBASE one
    bool writable = false;
    QVector<FieldDef> defs;
    TableLock useLock;                          // shared while the statement names the table
    TableLock changeLock;                       // exclusive from the statement's start to its end
    int cursors = 0;                            // open cursors (each holds a shared change lock)
    QByteArray fileStamp;                       // the table file when the driver was opened
    // State of the writing statement in progress.
    ChangeUndo change;                          // active once the statement has begun to change the table
    std::vector<qint64> deletedPhys;            // sorted; for drivers that remove slots
    RecordValues rowValues;                     // xUpdate's buffers, kept from row to row
    std::vector<bool> rowChanged;

    void openDriver(bool forWriting);
    // Opens the driver again when the file changed since it was opened (another process).
    void refreshIfChanged();
    // Before the first change of a statement: starts the undo log or backs up the files.
    void beginChange();
    // The statement succeeded: forgets the undo log and the copies.
    void endChange();
    // The statement failed: puts the files back as they were and reopens the table.
    // Puts the files back as they were before the change; `reopen` opens the driver again.
    void undoChange(bool reopen = true);
    // The current slot of a record known to SQLite by its slot at the start of the statement.
    qint64 currentPhys(qint64 phys) const;
};

// Registers the module on a connection; `session` is handed to every table it creates.
void registerTableModule(sqlite3* db, SqlSession* session);

} // namespace qb::sql
