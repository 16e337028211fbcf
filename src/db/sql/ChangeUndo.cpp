// Undo of a series of writes to a table file (see ChangeUndo.h).
#include "db/sql/ChangeUndo.h"

#include "db/TableDriver.h"
#include "db/dbase/DbfDriver.h"
#include "db/sql/InterruptedChange.h"

#include <QFile>
#include <cstdio>

namespace qb::sql {

void ChangeUndo::begin(const QString& tablePath, TableDriver* driver)
{
    // A second begin() while a change is open does nothing, so the first table's journal or copies
    // stay the ones that are undone.
    if (m_active) return;
    m_tablePath = tablePath;
    if (auto* dbf = dynamic_cast<DbfDriver*>(driver)) {
        m_log.clear();
        m_log.setJournalPath(UndoLog::journalPathFor(tablePath));
        // The observer hands each overwrite to the log before it happens. The lambda captures
        // this, which stays valid because ChangeUndo cannot be copied.
        dbf->setWriteObserver([this](const QString& file, qint64 offset, const char* bytes, qint64 length,
                                     const uchar* data, qint64 size) {
            return m_log.save(file, offset, bytes, length, data, size);
        });
    } else {
        // backUpTable throws before m_active is set, so a failed begin leaves the object inactive.
        m_copies = backUpTable(tablePath);
        if (isTextTablePath(tablePath)) driver->setBulkMode(true);
    }
    m_active = true;
}

void ChangeUndo::commit(TableDriver* driver)
{
    // The observer is detached before the log is cleared, so later writes through the same driver
    // are no longer journaled.
    if (auto* dbf = dynamic_cast<DbfDriver*>(driver)) dbf->setWriteObserver({});
    m_log.clear();
    // dropBackups returns at once when m_copies is empty, as it is for dBASE.
    dropBackups(m_tablePath, m_copies);
    m_copies.clear();
    m_active = false;
}

QStringList ChangeUndo::rollBack()
{
    if (!m_active) return {};
    // This is cleared first, so a second rollBack() answers an empty list.
    m_active = false;
    QStringList failed = m_log.restore();
    for (const auto& c : m_copies)
        if (std::rename(QFile::encodeName(c.second).constData(), QFile::encodeName(c.first).constData()) != 0)
            failed << c.first;
    // The marker is removed only when every copy went back. Otherwise it is kept, so that the next
    // open's recoverInterruptedChange can retry.
    if (!m_copies.isEmpty() && failed.isEmpty()) QFile::remove(UndoLog::journalPathFor(m_tablePath));
    m_copies.clear();
    return failed;
}

} // namespace qb::sql
