// What a writing statement leaves beside a table while it runs, and putting the table back
// when the process that ran the statement ended before finishing it. dBASE tables: the undo
// journal <table>.qbsql-jnl (UndoLog). Paradox and text tables: a copy <file>.qbsql-bak of
// each file, and once every copy is complete the marker <table>.qbsql-jnl saying so. Every
// open of a table calls recoverInterruptedChange first.
#pragma once

#include <QString>
#include <QStringList>

namespace qb::sql {

// The table file and its companions that a statement may change (memo, schema, index).
QStringList changedFilesOf(const QString& tablePath);
inline QString backupSuffix() { return QStringLiteral(".qbsql-bak"); }

// EDBEngineError naming the first of the table's files that is read-only (by its mode bits,
// which also bind a user such as root whom the system would let write).
void requireWritableFiles(const QString& tablePath);

// Copies of the files of a table about to change, each complete and on disk before the
// marker is written; returns the (file, copy) pairs. EDBEngineError naming the copy that
// could not be made (nothing is left behind then).
QVector<QPair<QString, QString>> backUpTable(const QString& tablePath);
// The statement ended well: marker first, then the copies, go.
void dropBackups(const QString& tablePath, const QVector<QPair<QString, QString>>& copies);

// Rolls back a change left half done: the journal is applied, or the copies are put back.
// Does nothing when there is none, or while a statement still runs (another process holds the
// table's change lock). EDBEngineError saying what to do when it cannot be done (no write
// permission, an unreadable journal) and, when `forWriting`, when copies without a marker
// (made by a statement that ended before finishing them, or by an older version) are there.
void recoverInterruptedChange(const QString& tablePath, bool forWriting = true);
// The same for a caller that holds the table's exclusive change lock.
void rollBackLeftovers(const QString& tablePath, bool forWriting = true);

} // namespace qb::sql
