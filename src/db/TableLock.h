// Locks between processes on a table: open-file-description fcntl locks on two bytes of the
// folder's lock file ".qblock" chosen by the table's name. The Use byte is held shared while
// a table is open and exclusive by an Exclusive open or DROP TABLE; the Change byte is held
// exclusive while a statement or a post changes the table, shared while a statement reads it.
// The table's lock covers its companion files (memo, schema). docs/formats/locking.md.
#pragma once

#include <QString>
#include <memory>

namespace qb {

class TableLock {
public:
    enum Range { Use, Change };
    enum Mode { Shared, Exclusive };

    TableLock() = default;
    ~TableLock() { release(); }
    TableLock(TableLock&& other) noexcept;
    TableLock& operator=(TableLock&& other) noexcept;
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    // Takes the lock, waiting at most `waitMs` (negative: waitMs()) while another process
    // holds a conflicting one; then EDBEngineError busyMessage(path). Change locks of one
    // process are shared by its holders (a statement reading the table it changes, a post
    // while a result of the same table is open); Use locks are per holder, as file opens are.
    static TableLock acquire(const QString& path, Range range, Mode mode, int waitMs = -1);
    // True while a holder of this process has the Change lock of the file `path` names.
    static bool changeHeldHere(const QString& path);
    bool isHeld() const { return m_entry != nullptr; }
    void release();

    // The bounded wait: 10 s, or $QUILLBROOK_LOCK_WAIT_MS; changed by tests.
    static int waitMs();
    static void setWaitMs(int ms);
    static QString busyMessage(const QString& path);
    // Identity, size and change time of the file `path` names: a different stamp means the
    // file was changed or replaced.
    static QByteArray fileStamp(const QString& path);

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;
    Mode m_mode = Shared;
};

} // namespace qb
