// Table data set over a file driver: natural order with deleted records hidden, or a
// materialised order (filter and/or secondary order) kept right after each edit.
#include "db/TTable.h"

#include "db/Database.h"
#include "db/EDBEngineError.h"
#include "db/ReadProgress.h"
#include "db/Expect.h"
#include "db/OrderKey.h"
#include "db/sql/InterruptedChange.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qb {

TTable::TTable(QObject* parent) : TDataSet(parent) {}

// Close may throw, and a destructor must not, so any error from closing is swallowed here.
TTable::~TTable()
{
    try {
        Close();
    } catch (...) {
    }
}

void TTable::checkClosed(const char* what) const
{
    if (Active())
        throw EDBEngineError(QStringLiteral("No se puede cambiar %1 con la tabla abierta").arg(QLatin1String(what)));
}

void TTable::setDatabaseName(const QString& name)
{
    checkClosed("DatabaseName");
    m_databaseName = name;
    // Trailing separators are removed but one character is kept, so "data//" becomes "data" and
    // "/" stays "/".
    while (m_databaseName.size() > 1 && (m_databaseName.endsWith(QLatin1Char('/')) || m_databaseName.endsWith(QLatin1Char('\\'))))
        m_databaseName.chop(1);
}

void TTable::setTableName(const QString& name)
{
    checkClosed("TableName");
    m_tableName = name;
}

void TTable::setExclusive(bool exclusive)
{
    checkClosed("Exclusive");
    m_exclusive = exclusive;
}

void TTable::setReadOnly(bool readOnly)
{
    checkClosed("ReadOnly");
    m_readOnly = readOnly;
}

void TTable::setCodePage(int codePage)
{
    checkClosed("CodePage");
    m_codePage = codePage;
}

// Builds a new Database object from the name on every call; nothing is cached between calls.
std::unique_ptr<Database> TTable::database() const { return Database::forName(m_databaseName); }

QString TTable::FilePath() const
{
    if (m_tableName.isEmpty()) return QString();
    return database()->tablePath(m_tableName);
}

bool TTable::Exists() const
{
    if (m_tableName.isEmpty()) return false;
    return database()->tableExists(m_tableName);
}

std::unique_ptr<TableDriver> TTable::openDriver(bool readOnly) const
{
    if (m_tableName.isEmpty())
        throw EDBEngineError(QStringLiteral("No se indicó el nombre de la tabla"));
    return database()->openTable(m_tableName, readOnly, m_codePage);
}

void TTable::internalOpen(QVector<FieldDef>& fields)
{
    auto driver = openDriver(m_readOnly);
    const QString path = driver->filePath();
    // Any lock left from an earlier open is released before a new one is taken.
    m_useLock.release();
    if (driver->abilities().inFile) {
        try {
            m_useLock = TableLock::acquire(path, TableLock::Use, m_exclusive ? TableLock::Exclusive : TableLock::Shared, 0);
        } catch (const EDBEngineError&) {
            // A shared open goes on without the lock (as before locks existed); an exclusive one cannot.
            if (m_exclusive)
                throw EDBEngineError(QStringLiteral("La tabla %1 está en uso: no se puede abrir en modo exclusivo").arg(path));
        }
        // This stamp is what lockForChange later compares against to notice changes made by other
        // processes.
        m_fileStamp = TableLock::fileStamp(path);
    }
    m_driver = std::move(driver);
    fields = m_driver->fieldDefs();
    try {
        // When the order cannot be built, the driver and use lock are dropped so the table is left
        // fully closed.
        rebuildOrder();
    } catch (...) {
        m_driver.reset();
        m_useLock.release();
        throw;
    }
}

void TTable::internalClose()
{
    // The change-run lock goes first, before the driver that names its file is closed.
    m_runLock = TableLock();
    if (m_driver) m_driver->close();
    m_driver.reset();
    m_filterExpr.reset();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_scanned = 0;
    m_materialized = false;
    m_view = false;
    m_useLock.release();
}

TableInfo TTable::Info() const { return m_driver ? m_driver->info() : TableInfo(); }

QStringList TTable::Warnings() const { return m_driver ? m_driver->warnings() : QStringList(); }

// Without a filter expression every record passes; field values are read from the driver on
// demand.
bool TTable::matchesFilter(qint64 phys) const
{
    if (!m_filterExpr) return true;
    return m_filterExpr->matches([this, phys](int f) { return m_driver->value(phys, f); });
}

// Concatenates each index field's order key, so two records compare by plain byte order, as
// placeInOrder does with <= and the sort does with memcmp.
std::string TTable::keyOf(qint64 phys) const
{
    std::string key;
    const auto& defs = m_driver->fieldDefs();
    for (int f : m_indexFields)
        appendOrderKey(key, m_driver->value(phys, f), defs[f].type, m_index.descending);
    return key;
}

// Resets every order state, then picks one of four modes: a server view (rows read from the
// driver, or listed here when the server filters only in part), the natural order scanned on
// demand, the server's own index order, or a full scan sorted here.
void TTable::rebuildOrder()
{
    m_rows.clear();
    m_scanned = 0;
    m_materialized = false;
    m_view = false;
    m_filterExpr.reset();
    m_indexFields.clear();
    m_index = IndexDef();
    if (!m_driver) return;
    const auto& defs = m_driver->fieldDefs();
    if (m_filtered && !m_filter.trimmed().isEmpty())
        m_filterExpr = FilterExpression::parse(m_filter, defs, m_filterOptions);
    if (!m_indexName.isEmpty()) {
        // Tables with their own indexes are searched among the driver's index definitions; the
        // loop does not stop, so with duplicate names the last match is used.
        if (m_driver->abilities().ownIndexes) {
            bool found = false;
            for (const IndexDef& d : m_driver->serverIndexes())
                if (d.name.compare(m_indexName, Qt::CaseInsensitive) == 0) { m_index = d; found = true; }
            if (!found) throw EDBEngineError(QStringLiteral("El índice %1 no existe en la tabla %2").arg(m_indexName, m_tableName));
        } else if (!IndexDefs::find(m_driver->filePath(), m_indexName, &m_index))
            throw EDBEngineError(QStringLiteral("El índice %1 no existe en la tabla %2").arg(m_indexName, m_tableName));
        // Index field names are mapped to column numbers without regard to case, in the index's
        // field order.
        for (const QString& name : m_index.fields) {
            int found = -1;
            for (int i = 0; i < defs.size(); ++i)
                if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) { found = i; break; }
            if (found < 0)
                throw EDBEngineError(QStringLiteral("El índice %1 usa el campo %2, que no existe en la tabla %3")
                                         .arg(m_index.name, name, m_tableName));
            m_indexFields.push_back(found);
        }
    }
    bool filterWhole = false;
    if (m_driver->setView(m_indexFields.empty() ? nullptr : &m_index, m_filterExpr.get(), &filterWhole)) {
        m_view = true;
        // With no filter, or one the server applied in full, m_rows stays empty and
        // unmaterialised, and rows are read from the view through viewRecord.
        if (!m_filterExpr || filterWhole) return; // rows are the view's positions
        // The engine checks what the server could not: the view's records that pass, listed once.
        for (qint64 r = 0;; ++r) {
            // Every kReadProgressRows rows the read can be stopped by the user, through an
            // exception.
            if (r % kReadProgressRows == 0) throwIfReadStopped();
            const qint64 p = m_driver->viewRecord(r);
            if (p < 0) break;
            if (matchesFilter(p)) m_rows.push_back(p);
        }
        m_materialized = true;
        return;
    }
    // Nothing to list yet: extendNatural builds m_rows as rows are asked for.
    if (!m_filterExpr && m_indexFields.empty())
        return; // natural order, scanned on demand

    const qint64 n = m_driver->physicalCount();
    m_rows.reserve(size_t(n));
    // When the driver can sort through its own index, only the filter is applied here and the
    // server's order is kept as it is.
    if (std::vector<qint64> order; !m_indexFields.empty() && m_driver->serverOrder(m_index, order)) {
        // The database sorts through its own index.
        for (size_t i = 0; i < order.size(); ++i) {
            if (i % kReadProgressRows == 0) throwIfReadStopped();
            if (matchesFilter(order[i])) m_rows.push_back(order[i]);
        }
        m_materialized = true;
        return;
    }
    // Deleted records are skipped and the filter is applied in physical order; m_rows is then
    // ascending by physical number.
    for (qint64 p = 0; p < n; ++p) {
        if (p % kReadProgressRows == 0) throwIfReadStopped();
        if (!m_driver->isDeleted(p) && matchesFilter(p))
            m_rows.push_back(p);
    }
    if (!m_indexFields.empty()) {
        // Keys live in one arena; an 8-byte prefix settles most comparisons.
        struct Entry { quint64 prefix; quint32 offset; quint32 length; qint64 phys; };
        std::string arena;
        arena.reserve(m_rows.size() * 48);
        std::vector<Entry> entries;
        entries.reserve(m_rows.size());
        for (size_t r = 0; r < m_rows.size(); ++r) {
            if (r % kReadProgressRows == 0) throwIfReadStopped();
            const qint64 p = m_rows[r];
            const size_t off = arena.size();
            for (int f : m_indexFields)
                appendOrderKey(arena, m_driver->value(p, f), defs[f].type, m_index.descending);
            const size_t len = arena.size() - off;
            quint64 prefix = 0;
            // The first 8 key bytes are packed big-endian, padded with zeros, so comparing
            // prefixes as integers equals memcmp on those bytes: key "AB" gives
            // 0x4142000000000000.
            for (size_t i = 0; i < 8; ++i)
                prefix = (prefix << 8) | (i < len ? static_cast<unsigned char>(arena[off + i]) : 0u);
            entries.push_back({prefix, quint32(off), quint32(len), p});
        }
        const char* base = arena.data();
        // A stable sort keeps records with equal keys in physical order.
        std::stable_sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            // Equal prefixes: the first 8 bytes (or the whole of a shorter key) are equal.
            const quint32 skip = std::min<quint32>(8, std::min(a.length, b.length));
            const int c = std::memcmp(base + a.offset + skip, base + b.offset + skip,
                                      std::min(a.length, b.length) - skip);
            if (c != 0) return c < 0;
            return a.length < b.length;
        });
        for (size_t i = 0; i < entries.size(); ++i)
            m_rows[i] = entries[i].phys;
    }
    m_materialized = true;
}

// Answers whether the row exists. For the natural order it scans physical records forward from
// m_scanned, listing non-deleted ones, only as far as that row. Example: records 0 to 4 with
// record 2 deleted; row 2 scans 0 to 3 and leaves m_rows as [0, 1, 3].
bool TTable::extendNatural(qint64 row)
{
    if (m_view && !m_materialized) return row >= 0 && row < m_driver->viewCount();
    if (row >= 0 && row < qint64(m_rows.size())) return true;
    if (m_materialized || row < 0) return false;
    const qint64 n = m_driver->physicalCount();
    while (qint64(m_rows.size()) <= row && m_scanned < n) {
        if (!m_driver->isDeleted(m_scanned))
            m_rows.push_back(m_scanned);
        ++m_scanned;
    }
    return row < qint64(m_rows.size());
}

qint64 TTable::physOf(qint64 row)
{
    // Row numbers in messages are one-based.
    if (!extendNatural(row))
        throw EDBEngineError(QStringLiteral("Registro %1 fuera de rango").arg(row + 1));
    if (m_view && !m_materialized) {
        const qint64 phys = m_driver->viewRecord(row);
        if (phys < 0) throw EDBEngineError(QStringLiteral("Registro %1 fuera de rango").arg(row + 1));
        return phys;
    }
    return m_rows[size_t(row)];
}

qint64 TTable::internalRowCount()
{
    if (!m_driver) return 0;
    if (m_view && !m_materialized) return m_driver->viewCount();
    // Asking for a row near the qint64 maximum makes extendNatural scan every physical record.
    if (!m_materialized) extendNatural(std::numeric_limits<qint64>::max() - 1);
    return qint64(m_rows.size());
}

bool TTable::internalRowExists(qint64 row)
{
    return m_driver && extendNatural(row);
}

QVariant TTable::internalValue(qint64 row, int field)
{
    if (!m_driver || !extendNatural(row)) return QVariant();
    if (m_view && !m_materialized) {
        const qint64 phys = m_driver->viewRecord(row);
        return phys < 0 ? QVariant() : m_driver->value(phys, field);
    }
    return m_driver->value(m_rows[size_t(row)], field);
}

bool TTable::internalCanModify(QString* reason) const
{
    if (!m_driver) return false;
    if (m_readOnly) {
        if (reason) *reason = QStringLiteral("La tabla %1 está abierta en modo de solo lectura").arg(m_tableName);
        return false;
    }
    QString why;
    if (!m_driver->isWritable(&why)) {
        if (reason) *reason = why.isEmpty() ? QStringLiteral("La tabla %1 no se puede modificar").arg(m_tableName) : why;
        return false;
    }
    return true;
}

// Three cases: an unmaterialised view is not handled here; a filtered natural order keeps
// ascending physical numbers, so lower_bound finds the place; an index order searches for the
// first greater key, so a record with an equal key goes after the ones already listed.
qint64 TTable::placeInOrder(qint64 phys)
{
    // Inserts phys into a materialised order; returns its row, or -1 when filtered out.
    if (!matchesFilter(phys)) return -1;
    if (m_view) {
        // The view's rows are in the server's order: the record goes among the listed ones by
        // its row in the view (the listed records keep their relative order).
        const qint64 at = m_driver->viewRowOf(phys);
        // A record that the server leaves out of its view is not listed.
        if (at < 0) return -1;
        qint64 lo = 0, hi = qint64(m_rows.size());
        while (lo < hi) {
            const qint64 mid = (lo + hi) / 2;
            // Binary search by view row, reading each listed record's view row from the driver.
            if (m_driver->viewRowOf(m_rows[size_t(mid)]) < at) lo = mid + 1;
            else hi = mid;
        }
        m_rows.insert(m_rows.begin() + lo, phys);
        return lo;
    }
    if (m_indexFields.empty()) {
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), phys);
        return qint64(m_rows.insert(it, phys) - m_rows.begin());
    }
    const std::string key = keyOf(phys);
    qint64 lo = 0, hi = qint64(m_rows.size());
    while (lo < hi) { // first row whose key is greater than ours (equal keys stay in insertion order)
        const qint64 mid = (lo + hi) / 2;
        if (keyOf(m_rows[size_t(mid)]) <= key) lo = mid + 1;
        else hi = mid;
    }
    m_rows.insert(m_rows.begin() + lo, phys);
    return lo;
}

// Takes the change lock once for a series of edits, so each edit's lockForChange returns without
// locking again; does nothing when closed or already held.
void TTable::BeginChangeRun()
{
    if (!Active() || m_runLock.isHeld()) return;
    m_runLock = lockForChange();
}

void TTable::EndChangeRun()
{
    // The stamp is taken after this run's own writes, so the next change does not mistake them for
    // another process's.
    if (!m_runLock.isHeld()) return;
    if (m_driver && m_driver->abilities().inFile) m_fileStamp = TableLock::fileStamp(m_driver->filePath());
    m_runLock = TableLock();
}

// For file tables, takes the exclusive change lock. A stamp that differs from the last recorded
// one means the file changed since; leftovers are rolled back and the driver reopened so edits
// start from the file as it is now. The caller keeps the returned lock for the length of its edit.
TableLock TTable::lockForChange()
{
    if (!m_driver->abilities().inFile) return TableLock();
    // Inside a change run the lock is held and the file was checked when it began.
    if (m_runLock.isHeld()) return TableLock();
    const QString path = m_driver->filePath();
    sql::requireWritableFiles(path);
    TableLock lock = TableLock::acquire(path, TableLock::Change, TableLock::Exclusive);
    if (TableLock::fileStamp(path) != m_fileStamp) {
        sql::rollBackLeftovers(path, !m_readOnly);
        auto fresh = openDriver(m_readOnly);
        m_driver = std::move(fresh);
    }
    return lock;
}

// Row -1 appends; otherwise the record at that row is updated. Returns the record's new row, or -1
// when the filter leaves it out.
qint64 TTable::internalPost(qint64 row, const RecordValues& values)
{
    QString reason;
    if (!internalCanModify(&reason)) throw EDBEngineError(reason);
    TableLock lock = lockForChange();
    // Records the file stamp after the edit, even when it throws, unless a change run will do it
    // at its end. Declared after the lock, it is destroyed first, so the stamp is read while the
    // lock is still held.
    struct Stamp {
        TTable* t;
        ~Stamp() { if (t->m_driver->abilities().inFile && !t->m_runLock.isHeld()) t->m_fileStamp = TableLock::fileStamp(t->m_driver->filePath()); }
    } stamp{this};
    if (m_view && !m_materialized) {
        // The server places the record in its view (or leaves it out of the filter).
        const qint64 phys = row >= 0 ? physOf(row) : -1;
        if (row >= 0) m_driver->updateRecord(phys, values);
        // In an unmaterialised view the driver decides the row; viewRowOf can give -1 when the
        // record falls outside the view.
        return m_driver->viewRowOf(row >= 0 ? phys : m_driver->appendRecord(values));
    }
    if (row >= 0) {
        const qint64 phys = physOf(row);
        m_driver->updateRecord(phys, values);
        // In the natural order an updated record keeps its row; in a materialised order it is
        // removed and placed again, since its key or filter result may have changed.
        if (!m_materialized) return row;
        m_rows.erase(m_rows.begin() + row);
        return placeInOrder(phys);
    }
    const qint64 phys = m_driver->appendRecord(values);
    if (!m_materialized) {
        // The natural order is in physical order: the new record is the last one.
        extendNatural(std::numeric_limits<qint64>::max() - 1);
        qint64 r = qint64(m_rows.size()) - 1;
        while (r >= 0 && m_rows[size_t(r)] != phys) --r;
        // A new record is neither deleted nor filtered out (a filter makes the order materialised).
        QB_EXPECT(r >= 0);
        return r;
    }
    return placeInOrder(phys);
}

// Used when the driver removes records physically: every later number drops by one, so deleting
// record 3 turns a listed 5 into 4, and the scan position moves back too.
void TTable::shiftAfterPhysicalDelete(qint64 phys)
{
    for (qint64& p : m_rows)
        if (p > phys) --p;
    if (!m_materialized && m_scanned > phys) --m_scanned;
}

void TTable::internalDelete(qint64 row)
{
    QString reason;
    if (!internalCanModify(&reason)) throw EDBEngineError(reason);
    TableLock lock = lockForChange();
    const qint64 phys = physOf(row);
    m_driver->deleteRecord(phys);
    // Stamped right away, since this method has no stamp guard of its own.
    if (m_driver->abilities().inFile) m_fileStamp = TableLock::fileStamp(m_driver->filePath());
    if (m_view) {
        // Record numbers of a view stay with their records.
        if (m_materialized) m_rows.erase(m_rows.begin() + row);
        return;
    }
    m_rows.erase(m_rows.begin() + row);
    if (m_driver->abilities().deletesPhysically)
        shiftAfterPhysicalDelete(phys);
}

// A bookmark is the record's physical number, or kNoBookmark when the row is not listed.
TBookmark TTable::internalBookmark(qint64 row) const
{
    if (m_view && !m_materialized) return m_driver->viewRecord(row); // -1 (kNoBookmark) beyond the end
    return (row >= 0 && row < qint64(m_rows.size())) ? m_rows[size_t(row)] : kNoBookmark;
}

// Maps a physical number back to its row, or -1. The natural order scans past the bookmark and
// then binary-searches the ascending m_rows; a materialised order may be in any order, so it is
// searched from the start.
qint64 TTable::internalRowOfBookmark(TBookmark bookmark)
{
    if (!m_driver || bookmark < 0) return -1;
    if (m_view && !m_materialized) return m_driver->viewRowOf(bookmark);
    if (!m_materialized) {
        while (m_scanned <= bookmark && extendNatural(qint64(m_rows.size()))) {}
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), bookmark);
        return (it != m_rows.end() && *it == bookmark) ? qint64(it - m_rows.begin()) : -1;
    }
    auto it = std::find(m_rows.begin(), m_rows.end(), bookmark);
    return it == m_rows.end() ? -1 : qint64(it - m_rows.begin());
}

void TTable::setIndexName(const QString& name)
{
    // A name that differs only in case changes nothing and keeps the current order.
    if (name.compare(m_indexName, Qt::CaseInsensitive) == 0 && name.size() == m_indexName.size()) return;
    const QString old = m_indexName;
    m_indexName = name;
    if (!Active()) return;
    checkBrowse();
    const TBookmark bm = GetBookmark();
    // If the new order cannot be built, the old name and order are restored before the error is
    // passed on.
    try {
        rebuildOrder();
    } catch (...) {
        m_indexName = old;
        rebuildOrder();
        throw;
    }
    // The current record is found again by bookmark in the new order; when it is no longer listed,
    // the cursor is reset.
    const qint64 row = bm == kNoBookmark ? -1 : internalRowOfBookmark(bm);
    if (row >= 0) setCurrentRow(row); else resetCursor();
    notifyDataChanged();
}

QStringList TTable::GetIndexNames() const
{
    QStringList names;
    for (const IndexDef& d : database()->indexes(m_tableName, m_driver.get())) names << d.name;
    return names;
}

void TTable::AddIndex(const QString& name, const QStringList& fields, bool descending)
{
    if (Active())
        for (const QString& f : fields) FieldByName(f);
    database()->addIndex(m_tableName, IndexDef{name, fields, descending}, m_driver.get());
}

void TTable::DeleteIndex(const QString& name)
{
    // When the active order uses this index, the table is first switched to the natural order.
    if (Active() && name.compare(m_indexName, Qt::CaseInsensitive) == 0)
        setIndexName(QString());
    database()->dropIndex(m_tableName, name, m_driver.get());
}

// Runs the change; on any exception, runs the undo and rethrows the same exception.
static void applyView(const std::function<void()>& change, const std::function<void()>& undo)
{
    try {
        change();
    } catch (...) {
        undo();
        throw;
    }
}

void TTable::setFilter(const QString& filter)
{
    if (filter == m_filter) return;
    const QString old = m_filter;
    // Stored even while closed or unfiltered; it takes effect on the next open or when filtering
    // is turned on.
    m_filter = filter;
    if (!Active() || !m_filtered) return;
    applyView([this] { Refresh(); }, [this, old] { m_filter = old; rebuildOrder(); resetCursor(); });
}

void TTable::setFilterOptions(TFilterOptions options)
{
    if (options == m_filterOptions) return;
    m_filterOptions = options;
    if (Active() && m_filtered) Refresh();
}

void TTable::setFiltered(bool filtered)
{
    if (filtered == m_filtered) return;
    m_filtered = filtered;
    if (!Active()) return;
    applyView([this] { Refresh(); }, [this, filtered] { m_filtered = !filtered; rebuildOrder(); resetCursor(); });
}

// Outside a view the driver is reopened, so changes made by others are read. Because bookmarks are
// physical numbers, the same record is found again if it still exists; otherwise the cursor is
// reset.
void TTable::Refresh()
{
    if (!Active()) return;
    checkBrowse();
    const TBookmark bm = GetBookmark();
    // A view is read again by rebuildOrder; its record numbers stay with their records.
    if (!m_view) m_driver = openDriver(m_readOnly);
    rebuildOrder();
    const qint64 row = bm == kNoBookmark ? -1 : internalRowOfBookmark(bm);
    if (row >= 0) setCurrentRow(row); else resetCursor();
    notifyDataChanged();
}

void TTable::EmptyTable()
{
    // While open, the table must allow changes, and the order is rebuilt afterwards. While closed,
    // a writable driver is opened just for the emptying and then closed.
    if (Active()) {
        checkBrowse();
        QString reason;
        if (!internalCanModify(&reason)) throw EDBEngineError(reason);
        m_driver->emptyTable();
        rebuildOrder();
        resetCursor();
        notifyDataChanged();
        return;
    }
    auto driver = openDriver(false);
    QString why;
    if (!driver->isWritable(&why))
        throw EDBEngineError(why.isEmpty() ? QStringLiteral("La tabla %1 no se puede modificar").arg(m_tableName) : why);
    driver->emptyTable();
    driver->close();
}

void TTable::CreateTable(const QVector<FieldDef>& fields)
{
    checkClosed("la estructura");
    if (m_tableName.isEmpty())
        throw EDBEngineError(QStringLiteral("No se indicó el nombre de la tabla"));
    database()->createTable(m_tableName, fields, m_codePage);
}

void TTable::DeleteTable()
{
    checkClosed("la tabla");
    database()->deleteTable(m_tableName);
}

// Every record the table shows, in its order (a view's records read to its end).
std::vector<qint64> TTable::listedRecords()
{
    if (!(m_view && !m_materialized)) {
        // The natural order is scanned to its end first, so the copy holds every listed record.
        internalRowCount(); // the natural order scanned to its end
        return m_rows;
    }
    std::vector<qint64> records;
    for (qint64 r = 0;; ++r) {
        if (r % kReadProgressRows == 0) throwIfReadStopped();
        const qint64 p = m_driver->viewRecord(r);
        if (p < 0) break;
        records.push_back(p);
    }
    return records;
}

} // namespace qb
