// All-or-nothing for a series of writes to one table file, shared by writing SQL statements
// (TableVtab) and the data set's batch change (TTable::ChangeRecords). dBASE tables keep the
// bytes each write overwrites in the journal <table>.qbsql-jnl (UndoLog); Paradox and text
// tables get a copy <file>.qbsql-bak of each file before the first change. A process that
// ends part-way leaves what recoverInterruptedChange puts back at the next open.
#pragma once

#include "db/sql/UndoLog.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace qb {
class TableDriver;
}

namespace qb::sql {

class ChangeUndo {
public:
    ChangeUndo() = default;
    ChangeUndo(const ChangeUndo&) = delete;
    ChangeUndo& operator=(const ChangeUndo&) = delete;

    // True between begin() and commit()/rollBack().
    bool active() const { return m_active; }

    // Before the first write through `driver` (open for writing on `tablePath`): starts the
    // journal (dBASE) or copies the files aside; text tables keep changed lines in memory
    // (bulk mode) for one rewrite at the end. EDBEngineError when the copies cannot be made.
    void begin(const QString& tablePath, TableDriver* driver);
    // The writes are complete (a driver in bulk mode has been flushed): forgets the journal
    // or the copies. `driver` is the one given to begin(), or nullptr when it is gone.
    void commit(TableDriver* driver);
    // The writes failed; the caller has closed the driver. Puts every file back as it was
    // and answers the files that could not be restored (their journal or copies are kept).
    QStringList rollBack();

private:
    bool m_active = false;
    QString m_tablePath;
    UndoLog m_log;                              // dBASE
    QVector<QPair<QString, QString>> m_copies;  // (file, copy), other formats
};

} // namespace qb::sql
