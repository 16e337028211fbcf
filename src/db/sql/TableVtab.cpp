// The "qbtable" virtual-table module (see TableVtab.h for its SQL).
#include "db/sql/TableVtab.h"

#include "db/DriverRegistry.h"
#include "db/EDBEngineError.h"
#include "db/sql/InterruptedChange.h"
#include "db/sql/RowOrder.h"
#include "db/sql/SqlSession.h"
#include "db/sql/SqlTypes.h"
#include "db/ValueText.h"
#include "db/dbase/DbfDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qb::sql {

namespace {

// Replaces any earlier message. SQLite frees zErrMsg with sqlite3_free after copying it into the
// statement's error, so the text has to come from sqlite3_mprintf.
void setError(sqlite3_vtab* vt, const QString& message)
{
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

// A constraint checked by the cursor before a row reaches SQLite. SQLite checks it again
// (omit is never set), so a row is skipped only when it surely does not match.
struct Check {
    // Index into the table's defs.
    int column;
    // One of the SQLITE_INDEX_CONSTRAINT_* codes that checkable admits: EQ, GT, GE, LT or LE.
    unsigned char op;
};

// idxNum: kRowid alone, or kScan with the flags kChecks (idxStr before '|' lists the checks)
// and kOrdered (the rows come in the order idxStr lists after '|').
enum : int { kScan = 0, kRowid = 1, kChecks = 2, kOrdered = 4 };

struct Cursor : sqlite3_vtab_cursor {
    TableLock lock;                   // shared change lock while the cursor is open
    // 0-based physical record under the cursor; xRowid reports it as phys + 1.
    qint64 phys = 0;
    // Exclusive bound of the scan. A rowid lookup sets the range to [phys, phys+1), or to [count,
    // count) when the record does not exist, so xEof is true at once.
    qint64 end = 0;
    bool single = false;
    std::vector<Check> checks;
    // One entry per check, in the same order. An invalid QVariant means xFilter could not turn the
    // argument into the field's kind, and passes then ignores that check.
    std::vector<QVariant> rhs;
    std::vector<QByteArray> rhsUtf8;  // text right-hand sides in UTF-8
    std::string text;                 // UTF-8 buffer of xColumn and the checks
    ScanValue scan;                   // xColumn's value when the driver's scan gives it
    // The ordered plan: the rows in order, and the position in them.
    bool ordered = false;
    // Physical record numbers in the ORDER BY order, built in full by orderRows; pos indexes it
    // and may reach order.size(), which is the end.
    std::vector<qint64> order;
    size_t pos = 0;
};

TableVtab* vtabOf(sqlite3_vtab_cursor* c) { return static_cast<TableVtab*>(c->pVtab); }

// Serves as both xCreate and xConnect. SQLite passes argv[0] as the module name, argv[1] as the
// database and argv[2] as the table name; argv[3] is the first module argument, so "qbtable(0)"
// gives key 0, which the session resolves to the file path.
int xCreate(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    auto* session = static_cast<SqlSession*>(aux);
    try {
        if (argc < 4) throw EDBEngineError(QStringLiteral("qbtable necesita la tabla"));
        const int key = QByteArray(argv[3]).toInt();
        auto vt = std::make_unique<TableVtab>();
        vt->session = session;
        vt->sqlName = QString::fromUtf8(argv[2]);
        vt->path = session->pendingPath(key);
        vt->codePage = session->codePage();
        // Held for the vtab's whole life and released when the vtab is deleted.
        vt->useLock = TableLock::acquire(vt->path, TableLock::Use, TableLock::Shared);
        // Opens read-only and fills defs, which the declaration below needs.
        vt->openDriver(false);
        // SQLite ignores the table name inside a declare_vtab statement; only the column list
        // matters.
        QString ddl = QStringLiteral("CREATE TABLE x(");
        for (int i = 0; i < vt->defs.size(); ++i) {
            if (i) ddl += QLatin1Char(',');
            ddl += quoteName(vt->defs[i].name) + QLatin1Char(' ') + declaredType(vt->defs[i]);
        }
        ddl += QLatin1Char(')');
        const int rc = sqlite3_declare_vtab(db, ddl.toUtf8().constData());
        // The cause of a failed declaration is found afterwards. No fields, more than 2000
        // (SQLite's default column limit), or else a field name SQL rejects.
        if (rc != SQLITE_OK && vt->defs.isEmpty())
            throw EDBEngineError(QStringLiteral("la tabla %1 no tiene campos").arg(vt->path));
        if (rc != SQLITE_OK && vt->defs.size() > 2000)
            throw EDBEngineError(QStringLiteral("la tabla %1 tiene %2 campos y SQL admite hasta 2000 por tabla").arg(vt->path).arg(vt->defs.size()));
        if (rc != SQLITE_OK) throw EDBEngineError(QStringLiteral("la tabla %1 tiene nombres de campo que SQL no admite").arg(vt->path));
        // Registered only once everything succeeded. On any throw the unique_ptr deletes vt, which
        // releases useLock and the driver.
        session->registerVtab(vt.get());
        *out = vt.release();
        return SQLITE_OK;
    } catch (const EDBEngineError& e) {
        *err = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        return SQLITE_ERROR;
    }
}

// Serves as both xDisconnect and xDestroy, so dropping the virtual table never touches the file. A
// change still active is undone without reopening the driver. Errors are swallowed because the
// vtab is deleted regardless.
int xDisconnect(sqlite3_vtab* p)
{
    auto* vt = static_cast<TableVtab*>(p);
    vt->session->unregisterVtab(vt);
    try {
        if (vt->change.active()) vt->undoChange(false);
        if (vt->driver) vt->driver->close();
    } catch (...) {
    }
    delete vt;
    return SQLITE_OK;
}

// Which constraints the cursor may pre-check. Numbers, Booleans and dates take equality and
// ranges. Text takes only equality, because passes compares text byte for byte and has no
// ordering. For example, NAME > 'M' returns false and is left to SQLite alone.
bool checkable(TFieldType t, unsigned char op)
{
    const bool range = op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE ||
                       op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
    if (op != SQLITE_INDEX_CONSTRAINT_EQ && !range) return false;
    if (isNumericType(t) || t == ftBoolean || t == ftDate) return true;
    return op == SQLITE_INDEX_CONSTRAINT_EQ && isStringType(t);
}

int xBestIndex(sqlite3_vtab* p, sqlite3_index_info* info)
{
    auto* vt = static_cast<TableVtab*>(p);
    // At least 1, so the cost is never zero. Without a driver the table counts as one record.
    const double n = std::max<double>(1.0, double(vt->driver ? vt->driver->physicalCount() : 1));
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // An equality on rowid wins outright. omit is safe because xFilter looks up exactly that
        // record, and SQLITE_INDEX_SCAN_UNIQUE tells SQLite at most one row comes back.
        if (c.usable && c.iColumn < 0 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = kRowid;
            info->estimatedCost = 1.0;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    QByteArray plan;
    int arg = 0;
    double rows = n;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // A negative iColumn here is a non-equality rowid constraint, which is not pre-checked.
        if (!c.usable || c.iColumn < 0 || c.iColumn >= vt->defs.size()) continue;
        const TFieldType t = vt->defs[c.iColumn].type;
        if (!checkable(t, c.op)) continue;
        // ES equality is byte equality, so the byte check serves it too.
        if (isStringType(t) && qstrcmp(sqlite3_vtab_collation(info, i), "BINARY") != 0 &&
            qstrcmp(sqlite3_vtab_collation(info, i), "ES") != 0) continue;
        // Arguments are numbered in the order the plan lists its checks, so xFilter pairs the n-th
        // plan entry with argv[n-1].
        info->aConstraintUsage[i].argvIndex = ++arg;
        // Each check is written "column:op;". For example, equality on column 3 gives "3:2;",
        // since SQLITE_INDEX_CONSTRAINT_EQ is 2.
        plan += QByteArray::number(c.iColumn) + ':' + QByteArray::number(c.op) + ';';
        // Only a row estimate. With 1000 records, one equality and one range give 1000 / 10 / 3 ≈
        // 33 rows.
        rows /= c.op == SQLITE_INDEX_CONSTRAINT_EQ ? 10.0 : 3.0;
    }
    // ORDER BY, GROUP BY or DISTINCT on text columns: the cursor gives the rows in their
    // order (RowOrder), so that SQLite sorts nothing. SQLite lists the terms only when every
    // one is a column of this table in the column's own collation, ES for text columns.
    bool ordered = info->nOrderBy > 0;
    QByteArray order;
    for (int i = 0; ordered && i < info->nOrderBy; ++i) {
        const auto& o = info->aOrderBy[i];
        // A single term on a non-text column or on rowid clears the flag, and SQLite then sorts by
        // itself. The partial order string is then unused.
        ordered = o.iColumn >= 0 && o.iColumn < vt->defs.size() && isStringType(vt->defs[o.iColumn].type);
        order += QByteArray::number(o.iColumn) + ':' + (o.desc ? '1' : '0') + ';';
    }
    // No index: every plan reads the whole file; checks only spare SQLite the rows they drop.
    info->estimatedCost = n;
    info->estimatedRows = sqlite3_int64(std::max(1.0, rows));
    info->idxNum = (arg > 0 ? kChecks : kScan) | (ordered ? kOrdered : 0);
    // Safe only because xFilter, on kOrdered, returns the rows already sorted by RowOrder.
    if (ordered) info->orderByConsumed = 1;
    if (arg > 0 || ordered) {
        // For example, "3:2;|1:0;4:1;". With no checks the string starts with '|'.
        if (ordered) plan += '|' + order;
        info->idxStr = sqlite3_mprintf("%s", plan.constData());
        // SQLite frees idxStr with sqlite3_free once the plan is no longer needed.
        info->needToFreeIdxStr = 1;
    }
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* p, sqlite3_vtab_cursor** out)
{
    auto* vt = static_cast<TableVtab*>(p);
    auto cur = std::make_unique<Cursor>();
    try {
        // Each cursor holds its own shared change lock, released when xClose deletes the cursor.
        cur->lock = TableLock::acquire(vt->path, TableLock::Change, TableLock::Shared);
        // Refreshes only when no other cursor is reading, since reopening would replace the driver
        // they use. It also skips the refresh while this connection holds the change lock, because
        // xBegin then opened the driver and it carries the statement's own writes.
        if (vt->cursors == 0 && !vt->changeLock.isHeld()) vt->refreshIfChanged();
    } catch (const EDBEngineError& e) {
        setError(vt, e.message());
        return SQLITE_ERROR;
    }
    // Counted only after success. On failure the unique_ptr deletes the cursor and its lock.
    ++vt->cursors;
    *out = cur.release();
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* c)
{
    // Deleting the cursor destroys its TableLock member.
    --vtabOf(c)->cursors;
    delete static_cast<Cursor*>(c);
    return SQLITE_OK;
}

// Whether `op` holds for a comparison result (-1, 0, 1) of the value against the constraint.
bool opHolds(unsigned char op, int cmp)
{
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ: return cmp == 0;
    case SQLITE_INDEX_CONSTRAINT_GT: return cmp > 0;
    case SQLITE_INDEX_CONSTRAINT_GE: return cmp >= 0;
    case SQLITE_INDEX_CONSTRAINT_LT: return cmp < 0;
    case SQLITE_INDEX_CONSTRAINT_LE: return cmp <= 0;
    // Unreachable for the codes that checkable admits. Returning true means an unknown code never
    // drops a row.
    default: return true;
    }
}

bool passes(const TableVtab* vt, Cursor* cur, qint64 phys)
{
    for (size_t i = 0; i < cur->checks.size(); ++i) {
        const QVariant& r = cur->rhs[i];
        // Skipped when xFilter left the right-hand side invalid, for example text compared against
        // a number field. SQLite still applies the constraint.
        if (!r.isValid()) continue;
        const Check& k = cur->checks[i];
        const TFieldType t = vt->defs[k.column].type;
        if (vt->dbf && isStringType(t)) {
            const char* text = nullptr;
            qsizetype size = 0;
            // dBASE text is compared straight from the record without building a QString. Only
            // equality reaches here, so 'Quito' against 'QUITO' fails, as in the ES collation.
            if (vt->dbf->utf8Text(phys, k.column, cur->text, &text, &size)) {
                const QByteArray& want = cur->rhsUtf8[i];
                if (size != want.size() || std::memcmp(text, want.constData(), size_t(size)) != 0) return false;
                continue;
            }
        }
        if (vt->dbf && isNumericType(t)) {
            int whole = 0;
            double real = 0;
            // Kind 1 means an integer in whole, 2 a real in real, and 0 means not available, which
            // falls through to the generic read.
            const int kind = vt->dbf->numberValue(phys, k.column, &whole, &real);
            if (kind != 0) {
                // For example, a stored 5 against the argument 5.0 gives cmp 0, so EQ, GE and LE
                // hold.
                const double a = kind == 1 ? double(whole) : real, b = r.toDouble();
                const int cmp = a < b ? -1 : (a > b ? 1 : 0);
                if (!opHolds(k.op, cmp)) return false;
                continue;
            }
        }
        const QVariant v = vt->driver->value(phys, k.column);
        // A null field never passes. A SQL comparison with NULL is never true, so skipping the row
        // matches what SQLite would decide.
        if (!v.isValid() || v.isNull()) return false;
        int cmp;
        if (isStringType(t)) {
            // Any difference yields 1, which only equality needs, since text never gets range
            // checks.
            cmp = v.toString() == r.toString() ? 0 : 1;
        } else if (t == ftDate) {
            // Compared by day. xFilter sets a date right-hand side only when its time is midnight.
            const QDate a = v.toDate(), b = r.toDate();
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            const double a = v.toDouble(), b = r.toDouble();
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        }
        if (!opHolds(k.op, cmp)) return false;
    }
    return true;
}

// Moves from the current phys to the first record that is not deleted and passes every check, or
// stops at end. Requires phys <= end.
void skipToVisible(Cursor* cur)
{
    TableVtab* vt = vtabOf(cur);
    while (cur->phys < cur->end && (vt->driver->isDeleted(cur->phys) || !passes(vt, cur, cur->phys)))
        ++cur->phys;
}

// The ordered plan: the visible rows that pass the checks, placed in the order of `terms`.
int orderRows(TableVtab* vt, Cursor* cur, std::vector<OrderTerm> terms)
{
    // The columns the terms sort by, read for each kept record.
    std::vector<int> fields;
    for (const OrderTerm& t : terms) fields.push_back(t.column);
    std::vector<ScanValue> values(fields.size());
    RowOrder order(std::move(terms));
    TableDriver* d = vt->driver.get();
    // Reads the whole table inside xFilter, so the first row appears only after the full pass.
    // Memory grows with the number of kept records.
    for (qint64 phys = 0; phys < cur->end; ++phys) {
        // Every 64k records, whether the statement is being cancelled: SQLite takes no step meanwhile.
        if ((phys & 0xFFFF) == 0xFFFF && vt->session->cancelRequested()) return SQLITE_INTERRUPT;
        if (d->isDeleted(phys) || !passes(vt, cur, phys)) continue;
        // values is reused for every record.
        d->scanRecord(phys, fields.data(), int(fields.size()), values.data());
        order.add(phys, values.data());
    }
    cur->order = order.finish();
    cur->ordered = true;
    cur->pos = 0;
    // For an empty result phys is left unchanged, which is harmless because xEof compares pos with
    // order.size().
    if (!cur->order.empty()) cur->phys = cur->order[0];
    return SQLITE_OK;
}

// SQLite may call xFilter again on the same cursor, for example for each outer row of a join, so
// every piece of earlier state is reset first.
int xFilter(sqlite3_vtab_cursor* c, int idxNum, const char* idxStr, int argc, sqlite3_value** argv)
{
    auto* cur = static_cast<Cursor*>(c);
    TableVtab* vt = vtabOf(c);
    cur->checks.clear();
    cur->rhs.clear();
    cur->rhsUtf8.clear();
    cur->ordered = false;
    cur->order.clear();
    if (!vt->driver) { // a failed restore left the table closed
        setError(vt, QStringLiteral("la tabla %1 no está abierta").arg(vt->path));
        return SQLITE_ERROR;
    }
    // Counts slots, deleted records included.
    const qint64 count = vt->driver->physicalCount();
    if (idxNum == kRowid) {
        // The rowid is phys + 1, so rowid 12 reads slot 11. A value that is not an integer gives
        // -1 and an empty result.
        const qint64 phys = argc > 0 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[0]) - 1 : -1;
        const bool ok = phys >= 0 && phys < count && !vt->driver->isDeleted(phys);
        cur->phys = ok ? phys : count;
        cur->end = ok ? phys + 1 : count;
        return SQLITE_OK;
    }
    const QByteArray plan(idxStr);
    const qsizetype bar = plan.indexOf('|');
    if ((idxNum & kChecks) && idxStr) {
        const QList<QByteArray> parts = plan.left(bar).split(';');
        int a = 0;
        for (const QByteArray& part : parts) {
            // Empty parts come from the trailing ';'. The argc guard keeps argv in range.
            if (part.isEmpty() || a >= argc) continue;
            const int colon = int(part.indexOf(':'));
            const Check k{part.left(colon).toInt(), static_cast<unsigned char>(part.mid(colon + 1).toInt())};
            // Arguments are consumed in plan order, matching the argvIndex numbering from
            // xBestIndex.
            sqlite3_value* v = argv[a++];
            const TFieldType t = vt->defs[k.column].type;
            const int kind = sqlite3_value_type(v);
            QVariant r;
            // A text field gets a right-hand side only from TEXT, so NAME = 5 leaves it invalid
            // and unchecked.
            if (isStringType(t) && kind == SQLITE_TEXT) {
                r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
            } else if (t == ftDate && kind == SQLITE_TEXT) {
                const QDateTime dt = parseSqlDateTime(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))));
                // Accepts 'yyyy-mm-dd' or 'mm/dd/yyyy'. A literal with a non-zero time is left
                // invalid rather than compared by day.
                if (dt.isValid() && dt.time() == QTime(0, 0)) r = dt.date();
            } else if ((isNumericType(t) || t == ftBoolean) && (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)) {
                // Numbers and Booleans compare as doubles. Text sent to a numeric field stays
                // invalid.
                r = sqlite3_value_double(v);
            }
            // Pushed even when r is invalid, so checks, rhs and rhsUtf8 stay index-aligned.
            cur->checks.push_back(k);
            // Converted to UTF-8 once per xFilter instead of once per row.
            cur->rhsUtf8.push_back(r.typeId() == QMetaType::QString ? r.toString().toUtf8() : QByteArray());
            cur->rhs.push_back(r);
        }
    }
    cur->phys = 0;
    cur->end = count;
    // The ordered plan builds its full order now. The plain scan instead advances lazily in xNext.
    if ((idxNum & kOrdered) && bar >= 0) {
        std::vector<OrderTerm> terms;
        for (const QByteArray& t : plan.mid(bar + 1).split(';')) {
            const qsizetype colon = t.indexOf(':');
            // For example, "1:1" is column 1 descending. A term without a column before its colon
            // is dropped.
            if (colon > 0) terms.push_back({t.left(colon).toInt(), t.mid(colon + 1) == "1"});
        }
        return orderRows(vt, cur, std::move(terms));
    }
    // Positions on the first visible record, so xEof and xColumn are valid right after xFilter.
    skipToVisible(cur);
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<Cursor*>(c);
    if (cur->ordered) {
        // At the end, phys stays on the last row and xEof turns true through pos.
        if (++cur->pos < cur->order.size()) cur->phys = cur->order[cur->pos];
        return SQLITE_OK;
    }
    ++cur->phys;
    skipToVisible(cur);
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<Cursor*>(c);
    return cur->ordered ? cur->pos >= cur->order.size() : cur->phys >= cur->end;
}

int xColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int col)
{
    auto* cur = static_cast<Cursor*>(c);
    TableVtab* vt = vtabOf(c);
    if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK; // UPDATE keeps the stored value
    // Any other column index returns NULL.
    if (col < 0 || col >= vt->defs.size()) { sqlite3_result_null(ctx); return SQLITE_OK; }
    if (vt->dbf) {
        // Text, dates and numbers go straight from the record to SQLite, without QVariants;
        // a number field asks for its number first.
        auto asNumber = [&] {
            int whole = 0;
            double real = 0;
            switch (vt->dbf->numberValue(cur->phys, col, &whole, &real)) {
            case 1: sqlite3_result_int(ctx, whole); return true;
            case 2: sqlite3_result_double(ctx, real); return true;
            default: return false;
            }
        };
        const bool number = isNumericType(vt->defs[col].type);
        // Number fields ask for their number first, so they reach SQLite as numbers rather than as
        // their text.
        if (number && asNumber()) return SQLITE_OK;
        const char* text = nullptr;
        qsizetype size = 0;
        if (vt->dbf->utf8Text(cur->phys, col, cur->text, &text, &size)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, because cur->text is reused by the next
            // call.
            sqlite3_result_text(ctx, text, int(size), SQLITE_TRANSIENT);
            return SQLITE_OK;
        }
        // 'yyyy-mm-dd' is exactly 10 bytes with no terminator, so the length is passed explicitly.
        char iso[10];
        if (vt->dbf->isoDate(cur->phys, col, iso)) {
            sqlite3_result_text(ctx, iso, 10, SQLITE_TRANSIENT);
            return SQLITE_OK;
        }
        // Fields that gave neither text nor a date still get a chance as a number before the
        // QVariant fallback.
        if (!number && asNumber()) return SQLITE_OK;
        setResult(ctx, vt->driver->value(cur->phys, col), vt->defs[col].type);
        return SQLITE_OK;
    }
    // Other formats hand the value over through their byte-level scan.
    ScanValue& v = cur->scan;
    // Scans only the requested column. cur->scan is kept across calls so its buffer is reused.
    vt->driver->scanRecord(cur->phys, &col, 1, &v);
    switch (v.kind) {
    case ScanValue::Null: sqlite3_result_null(ctx); break;
    // Booleans become 1 or 0.
    case ScanValue::Int: case ScanValue::LargeInt: case ScanValue::Bool: sqlite3_result_int64(ctx, v.i); break;
    case ScanValue::Real: sqlite3_result_double(ctx, v.d); break;
    // Copied by SQLite, because v.data points into the scan buffer that the next scan overwrites.
    case ScanValue::Text: sqlite3_result_text(ctx, v.data, int(v.size), SQLITE_TRANSIENT); break;
    default: setResult(ctx, v.toVariant(), vt->defs[col].type); break; // dates, times, bytes
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid)
{
    *rowid = static_cast<Cursor*>(c)->phys + 1;
    return SQLITE_OK;
}

// SQLite calls this with argc == 1 to delete the row argv[0]. A NULL argv[0] means an insert.
// Otherwise it is an update, with argv[1] as the new rowid and argv[2..] as the columns.
int xUpdate(sqlite3_vtab* p, int argc, sqlite3_value** argv, sqlite3_int64* rowid)
{
    auto* vt = static_cast<TableVtab*>(p);
    try {
        // Also reopens when a failed restore left no driver.
        if (!vt->writable || !vt->driver) vt->openDriver(true);
        // The statement's first change checks the table and starts the undo; its later rows
        // find both done.
        if (!vt->change.active()) {
            QString why;
            if (!vt->driver->isWritable(&why))
                throw EDBEngineError(why.isEmpty() ? QStringLiteral("la tabla %1 no se puede modificar").arg(vt->path) : why);
            // Runs before the statement's first write, so the undo covers every write.
            vt->beginChange();
        }
        TableDriver* d = vt->driver.get();
        if (argc == 1) {
            // The rowid SQLite read at the statement's start, converted to that slot.
            const qint64 orig = sqlite3_value_int64(argv[0]) - 1;
            d->deleteRecord(vt->currentPhys(orig));
            if (d->abilities().deletesPhysically)
                vt->deletedPhys.insert(std::upper_bound(vt->deletedPhys.begin(), vt->deletedPhys.end(), orig), orig);
            return SQLITE_OK;
        }
        const bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
        // Changing the rowid of an existing row is refused.
        if (!insert && sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
            throw EDBEngineError(QStringLiteral("no se puede cambiar el número de registro (rowid)"));
        // Giving an explicit rowid on insert is refused; the driver chooses the slot.
        if (insert && sqlite3_value_type(argv[1]) != SQLITE_NULL)
            throw EDBEngineError(QStringLiteral("no se puede indicar el número de registro (rowid) al insertar"));
        const int n = int(vt->defs.size());
        RecordValues& values = vt->rowValues;
        // Resets all n values to invalid, reusing the buffer kept from the previous row.
        values.fill(QVariant(), n);
        // dBASE updates write only the fields the statement sets; others read the record first.
        std::vector<bool>& changed = vt->rowChanged;
        // Non-empty only for dBASE updates; its emptiness selects the write path below.
        changed.assign(vt->dbf && !insert ? size_t(n) : 0, false);
        qint64 phys = -1;
        if (!insert) {
            phys = vt->currentPhys(sqlite3_value_int64(argv[0]) - 1);
            // A full-record update needs the stored values for the columns the statement leaves
            // alone.
            if (changed.empty()) d->readRecord(phys, values);
        }
        for (int i = 0; i < n && i + 2 < argc; ++i) {
            sqlite3_value* v = argv[i + 2];
            // These values pair with xColumn returning nothing under sqlite3_vtab_nochange: the
            // field keeps its stored value.
            if (!insert && sqlite3_value_nochange(v)) continue;
            QString error;
            values[i] = valueForField(v, vt->defs[i], &error);
            // A value that does not convert fails the whole statement with the reason
            // valueForField gave.
            if (!error.isEmpty()) throw EDBEngineError(error);
            if (!changed.empty()) changed[size_t(i)] = true;
        }
        // appendRecord returns the 0-based slot, and the rowid is one more.
        if (insert) *rowid = d->appendRecord(values) + 1;
        else if (!changed.empty()) vt->dbf->updateFields(phys, values, changed);
        else d->updateRecord(phys, values);
        return SQLITE_OK;
    } catch (const EDBEngineError& e) {
        setError(p, e.message());
        return SQLITE_ERROR;
    } catch (const std::exception& e) {
        setError(p, QString::fromUtf8(e.what()));
        return SQLITE_ERROR;
    }
}

// Called at the start of a statement that writes the table, before it reads any row.
int xBegin(sqlite3_vtab* p)
{
    auto* vt = static_cast<TableVtab*>(p);
    try {
        // Checks that the table's files can be written before taking any lock.
        requireWritableFiles(vt->path);
        vt->changeLock = TableLock::acquire(vt->path, TableLock::Change, TableLock::Exclusive);
        // Reopening under the exclusive lock also rolls back leftovers of an earlier failed
        // change, since openDriver sees changeLock held.
        vt->openDriver(true); // the table as it is now that nobody else changes it
    } catch (const EDBEngineError& e) {
        // A failure releases the lock so the table is not left blocked.
        vt->changeLock.release();
        setError(p, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}
// Before the commit: what a driver keeps for the end of the statement is written now, so that
// a failure still rolls the statement back.
int xSync(sqlite3_vtab* p)
{
    auto* vt = static_cast<TableVtab*>(p);
    try {
        // Only a statement that began a change has work pending. An error here is returned, and
        // SQLite then rolls the transaction back.
        if (vt->change.active() && vt->driver && vt->driver->bulkMode()) vt->driver->setBulkMode(false);
    } catch (const EDBEngineError& e) {
        setError(p, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int xCommit(sqlite3_vtab* p)
{
    auto* vt = static_cast<TableVtab*>(p);
    // Discards the undo data and the deleted-slot list, then releases the exclusive lock taken in
    // xBegin.
    vt->endChange();
    vt->changeLock.release();
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab* p)
{
    auto* vt = static_cast<TableVtab*>(p);
    try {
        // Restores the files and reopens the driver. The lock is released whether or not this
        // throws.
        vt->undoChange();
    } catch (const EDBEngineError& e) {
        vt->changeLock.release();
        setError(p, e.message());
        return SQLITE_ERROR;
    }
    vt->changeLock.release();
    return SQLITE_OK;
}

// Version 2 with no savepoint hooks. xCreate and xDisconnect each serve two entries.
sqlite3_module g_module = {
    /* iVersion */ 2, xCreate, xCreate, xBestIndex, xDisconnect, xDisconnect, xOpen, xClose, xFilter, xNext, xEof,
    xColumn, xRowid, xUpdate, xBegin, xSync, xCommit, xRollback,
    /* xFindFunction */ nullptr, /* xRename */ nullptr, /* xSavepoint */ nullptr, /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr, /* xShadowName */ nullptr};

} // namespace

void TableVtab::refreshIfChanged()
{
    // Reopens in the same mode, or whenever there is no driver.
    if (!driver || TableLock::fileStamp(path) != fileStamp) openDriver(writable);
}

void TableVtab::openDriver(bool forWriting)
{
    // With the change lock held, leftovers of a failed change are rolled back; otherwise an
    // interrupted change is recovered. Both happen before the file is stamped and opened.
    if (changeLock.isHeld()) rollBackLeftovers(path, forWriting);
    else recoverInterruptedChange(path, forWriting);
    // Stamped after recovery, so the recovery's own writes do not later count as an outside
    // change.
    fileStamp = TableLock::fileStamp(path);
    if (driver) driver->close();
    driver.reset();
    // Cleared together with driver, so after a throw below both are null and xFilter reports the
    // table as not open.
    dbf = nullptr;
    auto d = createDriverForPath(path);
    if (!d) throw EDBEngineError(QStringLiteral("No se reconoce el tipo de la tabla %1").arg(path));
    d->setCodePageOverride(codePage);
    d->open(path, !forWriting);
    defs = d->fieldDefs();
    driver = std::move(d);
    dbf = dynamic_cast<DbfDriver*>(driver.get());
    // Set only after the open succeeded.
    writable = forWriting;
}

void TableVtab::beginChange()
{
    // Starts the undo for the open driver at path.
    change.begin(path, driver.get());
}

void TableVtab::endChange()
{
    change.commit(driver.get());
    deletedPhys.clear();
}

// deletedPhys is cleared even when no change is active. The driver is closed before the files are
// restored. Restore failures and the reopen error are joined into one message, and on failure the
// driver stays null.
void TableVtab::undoChange(bool reopen)
{
    deletedPhys.clear();
    if (!change.active()) return;
    if (driver) driver->close();
    driver.reset();
    dbf = nullptr;
    const QStringList failed = change.rollBack();
    QString problem = failed.isEmpty() ? QString()
                                       : QStringLiteral("No se pudo restaurar %1 después del error").arg(failed.join(QStringLiteral(", ")));
    if (reopen) {
        try {
            openDriver(writable);
        } catch (const EDBEngineError& e) {
            problem = problem.isEmpty() ? e.message() : problem + QStringLiteral("; ") + e.message();
        }
    }
    if (!problem.isEmpty()) throw EDBEngineError(problem);
}

qint64 TableVtab::currentPhys(qint64 phys) const
{
    // For example, with deletedPhys {2, 5}, original slot 7 has two deletions before it and is now
    // slot 5.
    const auto before = std::lower_bound(deletedPhys.begin(), deletedPhys.end(), phys) - deletedPhys.begin();
    return phys - qint64(before);
}

void registerTableModule(sqlite3* db, SqlSession* session)
{
    // session becomes the aux pointer that xCreate receives for every table.
    sqlite3_create_module(db, "qbtable", &g_module, session);
}

} // namespace qb::sql
