// Server tables read in windows of their view, written through primary keys; see
// ServerTableDriver.h.
#include "db/server/ServerTableDriver.h"

#include "db/EDBEngineError.h"
#include "db/FilterExpression.h"
#include "db/ReadProgress.h"
#include "db/ValueText.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

namespace qb {

namespace {

// How many of the latest statement texts query() keeps in m_stats.recent.
constexpr int kRecentStatements = 16;

} // namespace

ServerTableDriver::ServerTableDriver(std::unique_ptr<ServerConnection> connection) : m_conn(std::move(connection)) {}

ServerTableDriver::~ServerTableDriver() = default;

// Every statement of the driver goes through here: it is counted, and its text joins the recent
// list, with the oldest dropped once more than 16 are kept.
QSqlQuery ServerTableDriver::query(const QString& sql, const QVariantList& binds) const
{
    ++m_stats.statements;
    m_stats.recent << sql;
    while (m_stats.recent.size() > kRecentStatements) m_stats.recent.removeFirst();
    return m_conn->run(sql, binds);
}

// Always throws, naming the table and the alias. The catch blocks that call it rely on it never
// returning.
void ServerTableDriver::readFailed(const QString& problem) const
{
    throw EDBEngineError(QStringLiteral("No se pudieron leer las filas de la tabla %1 del alias %2: %3")
                             .arg(m_table, m_conn->alias().name, problem));
}

// Resolves the table, reads its columns and matches the primary key to field positions. A table
// without a key is read whole into m_allRows. A keyed table gets an unordered, unfiltered view
// whose rows are read page by page when asked.
void ServerTableDriver::open(const QString& filePath, bool readOnly)
{
    m_table = m_conn->tableName(filePath);
    if (m_table.isEmpty())
        throw EDBEngineError(QStringLiteral("La tabla %1 no existe en el alias %2").arg(filePath, m_conn->alias().name));
    m_quoted = m_conn->quote(m_table);
    m_readOnly = readOnly;
    m_defs = m_conn->fields(m_table);
    if (m_defs.isEmpty())
        throw EDBEngineError(QStringLiteral("No se pueden leer las columnas de la tabla %1").arg(m_table));
    m_keyFields.clear();
    // Key columns are matched case-insensitively and kept in the primary key's order. keyValues(),
    // keyText() and keyCondition() all rely on that order.
    for (const QString& k : m_conn->primaryKey(m_table))
        for (int i = 0; i < m_defs.size(); ++i)
            if (m_defs[i].name.compare(k, Qt::CaseInsensitive) == 0) m_keyFields << i;
    // Runs after m_defs and m_keyFields are set, because close() clears only the caches and the
    // record numbers of a previous open.
    close();
    if (m_keyFields.isEmpty()) {
        QSqlQuery q = query(QStringLiteral("SELECT %1 FROM %2").arg(columnList(), m_quoted));
        while (q.next()) {
            // Cancellation is checked at row 0 and every kReadProgressRows rows after it.
            if (m_allRows.size() % kReadProgressRows == 0) stopReadIfAsked();
            RecordValues r(m_defs.size());
            for (int f = 0; f < m_defs.size(); ++f) r[f] = ServerConnection::toEngine(q.value(f), m_defs[f]);
            m_allRows.push_back(std::move(r));
        }
        m_stats.rows += qint64(m_allRows.size());
        return;
    }
    setView(nullptr, nullptr, nullptr);
}

// A read stopped half-way leaves the driver as a closed one.
void ServerTableDriver::stopReadIfAsked()
{
    // Partial rows are discarded before the throw, so a cancelled read holds no rows.
    if (!readStopRequested()) return;
    m_allRows.clear();
    throw EDBEngineError(readCancelledText());
}

// Always refuses: tables on an alias are created with SQL.
void ServerTableDriver::create(const QString& filePath, const QVector<FieldDef>&)
{
    throw EDBEngineError(QStringLiteral("No se pueden crear tablas en el alias %1 desde aquí (%2): use CREATE TABLE en una consulta")
                             .arg(m_conn->alias().name, filePath));
}

// Record numbers handed out before this call no longer mean anything: the key maps are emptied
// along with the value and page caches.
void ServerTableDriver::close()
{
    forgetPages();
    m_values.clear();
    m_keyOfId.clear();
    m_idOfKey.clear();
    m_allRows.clear();
    m_count = 0;
    m_countStale = false;
}

TableInfo ServerTableDriver::info() const
{
    TableInfo i;
    switch (m_conn->kind()) {
    case AliasKind::SQLite: i.format = QStringLiteral("SQLite"); break;
    case AliasKind::Firebird: i.format = QStringLiteral("Firebird"); break;
    case AliasKind::PostgreSQL: i.format = QStringLiteral("PostgreSQL"); break;
    case AliasKind::Folder: break;
    }
    i.version = QStringLiteral("alias %1").arg(m_conn->alias().name);
    // The code page is set here, not read from the server.
    i.codePage = 65001;
    i.codePageSource = QStringLiteral("servidor");
    return i;
}

// All columns in m_defs order, so in every SELECT built with it q.value(f) is field f.
QString ServerTableDriver::columnList() const
{
    QStringList cols;
    for (const FieldDef& d : m_defs) cols << m_conn->quote(d.name);
    return cols.join(QStringLiteral(", "));
}

// ---- record numbers and keys ----

// Text values are kept as the server holds them (the engine's values lose trailing
// blanks), so a key or an order value bound back finds its own row.
QVariant ServerTableDriver::anchorValue(const QVariant& raw, int field) const
{
    // Text read for keys and anchors keeps the server's trailing blanks, so "AB  " bound back as a
    // key still equals its column. Every other value is converted as for display.
    const FieldDef& d = m_defs[field];
    if ((isStringType(d.type) || isMemoType(d.type)) && !raw.isNull() && raw.typeId() == QMetaType::QString) return raw;
    return ServerConnection::toEngine(raw, d);
}

// Example: key ("AB  ", 5) gives "AB" + 0x1F + "5" + 0x1F. The separator keeps ("A","BC") apart
// from ("AB","C").
QString ServerTableDriver::keyText(const RecordValues& key) const
{
    // Trailing blanks do not count (CHAR keys come back padded, typed keys do not).
    QString t;
    for (int i = 0; i < key.size(); ++i) {
        QString v = valueToText(key[i], m_defs[m_keyFields[i]].type);
        while (v.endsWith(QLatin1Char(' '))) v.chop(1);
        t += v;
        t += QChar(0x1F);
    }
    return t;
}

// Record numbers are handed out from 0 in the order keys are first seen. A key seen again gets its
// earlier number while it stays in m_idOfKey.
qint64 ServerTableDriver::idOfKey(const RecordValues& key) const
{
    const QString text = keyText(key);
    const auto it = m_idOfKey.constFind(text);
    if (it != m_idOfKey.constEnd()) return *it;
    const qint64 id = qint64(m_keyOfId.size());
    m_keyOfId.push_back(key);
    m_idOfKey.insert(text, id);
    return id;
}

// Values in m_keyFields order, matching the placeholders of keyCondition(1).
QVariantList ServerTableDriver::keyValues(qint64 id) const
{
    QVariantList v;
    for (const QVariant& k : m_keyOfId[size_t(id)]) v << k;
    return v;
}

// Single-column key: "k = ?" for one row, or "k IN (?,?,?)" for three. Compound key: "(a = ? AND b
// = ?)" repeated with OR, one group per row. Binds go key after key.
QString ServerTableDriver::keyCondition(int rows) const
{
    QStringList parts;
    if (m_keyFields.size() == 1) {
        QStringList marks;
        for (int r = 0; r < rows; ++r) marks << QStringLiteral("?");
        return rows == 1 ? QStringLiteral("%1 = ?").arg(m_conn->quote(m_defs[m_keyFields[0]].name))
                         : QStringLiteral("%1 IN (%2)").arg(m_conn->quote(m_defs[m_keyFields[0]].name), marks.join(QLatin1Char(',')));
    }
    QStringList one;
    for (int f : m_keyFields) one << QStringLiteral("%1 = ?").arg(m_conn->quote(m_defs[f].name));
    const QString row = QLatin1Char('(') + one.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    for (int r = 0; r < rows; ++r) parts << row;
    return parts.join(QStringLiteral(" OR "));
}

// ---- the view ----

bool ServerTableDriver::setView(const IndexDef* order, const FilterExpression* filter, bool* filterWhole)
{
    // Without a key the rows cannot be addressed on the server, so false tells the caller to order
    // and filter them itself.
    if (m_keyFields.isEmpty()) return false; // rows the server cannot tell apart: the engine lists them
    QVector<Term> terms;
    // Order fields are matched case-insensitively. An unknown field throws before any view state
    // is changed.
    if (order)
        for (const QString& name : order->fields) {
            int found = -1;
            for (int i = 0; i < m_defs.size(); ++i)
                if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0) found = i;
            if (found < 0) throw EDBEngineError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(name, m_table));
            terms << Term{found, order->descending};
        }
    // Key fields not already ordered are appended ascending. This makes the order total, so an
    // anchor marks exactly one place and no two rows tie.
    for (int k : m_keyFields) {
        bool listed = false;
        for (const Term& t : terms) listed |= t.field == k;
        if (!listed) terms << Term{k, false};
    }
    QString where;
    QVariantList whereValues;
    std::vector<bool> whereFields(size_t(m_defs.size()), false);
    bool whole = !filter || filter->matchesAll();
    // The filter is turned into SQL for the alias's dialect. w.fields marks the columns it reads,
    // so that later writes to them can invalidate the view.
    if (filter && !filter->matchesAll()) {
        FilterExpression::SqlDialect dialect = FilterExpression::SqlDialect::PostgreSQL;
        if (m_conn->kind() == AliasKind::SQLite) dialect = FilterExpression::SqlDialect::SQLite;
        else if (m_conn->kind() == AliasKind::Firebird) dialect = FilterExpression::SqlDialect::Firebird;
        const FilterExpression::SqlWhere w = filter->toSqlWhere(dialect, m_defs, [this](int f) { return m_conn->quote(m_defs[f].name); });
        where = w.text;
        whereValues = w.values;
        whole = w.whole;
        for (int f : w.fields)
            if (f >= 0 && f < m_defs.size()) whereFields[size_t(f)] = true;
    }
    // The new view is stored only after the order and the filter were both accepted.
    m_terms = terms;
    m_where = where;
    m_whereValues = whereValues;
    m_whereFields = whereFields;
    forgetPages();
    // The count is not run here; viewCount() runs it on first use.
    m_countStale = true; // counted when first asked
    if (filterWhole) *filterWhole = whole;
    return true;
}

void ServerTableDriver::recount() const
{
    // Cleared first, so a failed count is not retried on every call; readFailed() throws.
    m_countStale = false;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_quoted);
    if (!m_where.isEmpty()) sql += QStringLiteral(" WHERE ") + m_where;
    try {
        QSqlQuery q = query(sql, m_whereValues);
        m_count = q.next() ? q.value(0).toLongLong() : 0;
    } catch (const EDBEngineError& e) {
        readFailed(e.message());
    }
}

QString ServerTableDriver::termColumns() const
{
    QStringList cols;
    for (const Term& t : m_terms) cols << m_conn->quote(m_defs[t.field].name);
    return cols.join(QStringLiteral(", "));
}

// backward flips each term's direction. For example, terms (NAME desc, ID asc) read backward give
// "NAME, ID DESC".
QString ServerTableDriver::orderBy(bool backward) const
{
    QStringList by;
    for (const Term& t : m_terms)
        by << m_conn->quote(m_defs[t.field].name) + ((t.desc != backward) ? QStringLiteral(" DESC") : QString());
    return by.join(QStringLiteral(", "));
}

// Example: limit 50 at offset 100 gives " OFFSET 100 ROWS FETCH NEXT 50 ROWS ONLY" on Firebird and
// " LIMIT 50 OFFSET 100" elsewhere. Offset 0 adds no offset clause.
QString ServerTableDriver::limitClause(qint64 limit, qint64 offset) const
{
    if (m_conn->kind() == AliasKind::Firebird)
        return (offset > 0 ? QStringLiteral(" OFFSET %1 ROWS").arg(offset) : QString())
             + QStringLiteral(" FETCH NEXT %1 ROWS ONLY").arg(limit);
    return QStringLiteral(" LIMIT %1").arg(limit) + (offset > 0 ? QStringLiteral(" OFFSET %1").arg(offset) : QString());
}

// The rows after (or before) the anchor in the view's order, written out term by term
// (a > ?) OR (a = ? AND b > ?) ..., with each server's place of nulls in an ascending
// order: PostgreSQL puts them last, SQLite and Firebird first (a descending order reverses it).
QString ServerTableDriver::anchorCondition(const RecordValues& anchor, bool after, QVariantList& binds) const
{
    const bool nullsLargest = m_conn->kind() == AliasKind::PostgreSQL;
    QStringList alternatives;
    QStringList equal;
    QVariantList equalBinds;
    for (int i = 0; i < m_terms.size() && i < anchor.size(); ++i) {
        const QString col = m_conn->quote(m_defs[m_terms[i].field].name);
        const QVariant& a = anchor[i];
        const bool null = !a.isValid() || a.isNull();
        // true when the wanted rows lie above the anchor in the column's ascending order.
        const bool greater = after != m_terms[i].desc; // in the ascending order of the column
        // A column that holds no nulls (the key's, NOT NULL ones) gets a plain range the
        // server's index can start from.
        const bool neverNull = m_defs[m_terms[i].field].required || m_keyFields.contains(m_terms[i].field);
        QString cmp;
        if (null) {
            // Beyond a null anchor lie only non-null values when nulls sort smallest and we go up,
            // or when nulls sort largest and we go down. Otherwise nothing lies beyond on this
            // term, and only later terms can separate rows.
            if (greater != nullsLargest) cmp = QStringLiteral("%1 IS NOT NULL").arg(col);
        } else if (neverNull) {
            cmp = QStringLiteral("%1 %2 ?").arg(col, greater ? QStringLiteral(">") : QStringLiteral("<"));
        } else if (greater) {
            // Going up, a nullable column with nulls sorting largest must also take the null rows,
            // which lie above any value.
            cmp = nullsLargest ? QStringLiteral("(%1 > ? OR %1 IS NULL)").arg(col) : QStringLiteral("%1 > ?").arg(col);
        } else {
            cmp = nullsLargest ? QStringLiteral("%1 < ?").arg(col) : QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(col);
        }
        if (!cmp.isEmpty()) {
            // Each alternative is equality on all earlier terms plus this term's comparison. Binds
            // are appended in that same order: the earlier equalities' values first, then this
            // anchor value.
            alternatives << QLatin1Char('(') + (equal + QStringList{cmp}).join(QStringLiteral(" AND ")) + QLatin1Char(')');
            binds << equalBinds;
            if (!null) binds << a;
        }
        equal << (null ? QStringLiteral("%1 IS NULL").arg(col) : QStringLiteral("%1 = ?").arg(col));
        if (!null) equalBinds << a;
    }
    // No alternative means no row can lie beyond the anchor, so a condition that matches nothing
    // is used.
    if (alternatives.isEmpty()) return QStringLiteral("1 = 0");
    return alternatives.size() == 1 ? alternatives[0] : QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString ServerTableDriver::viewStatement(const QString& columns, const QString& extra, bool backward, qint64 limit, qint64 offset) const
{
    QStringList conds;
    // The pushed filter is bracketed so that its own ORs cannot absorb the extra condition.
    if (!m_where.isEmpty()) conds << QLatin1Char('(') + m_where + QLatin1Char(')');
    if (!extra.isEmpty()) conds << extra;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, m_quoted);
    if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + orderBy(backward);
    if (limit >= 0) sql += limitClause(limit, offset);
    return sql;
}

// Only page positions are dropped. Cached values in m_values and the key-to-number maps stay, so
// row() can still answer without a read.
void ServerTableDriver::forgetPages() const
{
    m_pages.clear();
    m_pageLru.clear();
    m_rowOfId.clear();
}

// Drops a page together with the values and row positions of its records.
void ServerTableDriver::dropPage(qint64 page) const
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end()) return;
    for (qint64 id : it->ids) {
        m_values.remove(id);
        m_rowOfId.remove(id);
    }
    m_pages.erase(it);
    m_pageLru.removeOne(page);
}

// Rows [page * kPageRows, + kPageRows) of the view, read from the nearest row whose place
// is known: the start, the end, or the edge of a cached page (a neighbour needs no OFFSET).
void ServerTableDriver::loadPage(qint64 page) const
{
    // want is kPageRows, or fewer for the last page. A page past the end reads nothing and is
    // stored empty.
    const qint64 first = page * kPageRows;
    const qint64 want = std::min<qint64>(kPageRows, viewCount() - first);
    Page p;
    if (want > 0) {
        qint64 best = first;
        bool backward = false;
        const Page* from = nullptr;
        // Reading backward from the end skips fromEnd rows instead of first.
        if (const qint64 fromEnd = viewCount() - (first + want); fromEnd < best) {
            best = fromEnd;
            backward = true;
        }
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
            if (it->ids.empty()) continue;
            const qint64 qFirst = it.key() * kPageRows;
            const qint64 qEnd = qFirst + qint64(it->ids.size());
            // A cached page ending right before this one gives best == 0: its last anchor starts
            // the read and no OFFSET is needed. A page after this one is read backward from its
            // first anchor.
            if (qEnd <= first && first - qEnd < best) {
                best = first - qEnd;
                from = &*it;
                backward = false;
            } else if (qFirst >= first + want && qFirst - (first + want) < best) {
                best = qFirst - (first + want);
                from = &*it;
                backward = true;
            }
        }
        QVariantList binds = m_whereValues;
        const QString extra = from ? anchorCondition(backward ? from->firstAnchor : from->lastAnchor, !backward, binds) : QString();
        std::vector<RecordValues> rows, keys, anchors;
        try {
            // Backward reads use the reversed order, so LIMIT and OFFSET count from the far side.
            // The rows are reversed back below.
            QSqlQuery q = query(viewStatement(columnList(), extra, backward, want, best), binds);
            while (q.next()) {
                RecordValues r(m_defs.size()), key, anchor;
                for (int f = 0; f < m_defs.size(); ++f) r[f] = ServerConnection::toEngine(q.value(f), m_defs[f]);
                for (int k : m_keyFields) key << anchorValue(q.value(k), k);
                for (const Term& t : m_terms) anchor << anchorValue(q.value(t.field), t.field);
                rows.push_back(std::move(r));
                keys.push_back(std::move(key));
                anchors.push_back(std::move(anchor));
            }
        } catch (const EDBEngineError& e) {
            readFailed(e.message());
        }
        m_stats.rows += qint64(rows.size());
        if (backward) {
            std::reverse(rows.begin(), rows.end());
            std::reverse(keys.begin(), keys.end());
            std::reverse(anchors.begin(), anchors.end());
        }
        if (!rows.empty()) {
            p.firstAnchor = anchors.front();
            p.lastAnchor = anchors.back();
        }
        // Each row gets its record number, its values and its row position in the view.
        for (size_t i = 0; i < rows.size(); ++i) {
            const qint64 id = idOfKey(keys[i]);
            p.ids.push_back(id);
            m_values.insert(id, std::move(rows[i]));
            m_rowOfId.insert(id, first + qint64(i));
        }
    }
    while (m_pages.size() >= kCachedPages && !m_pageLru.isEmpty()) dropPage(m_pageLru.first());
    m_pages.insert(page, std::move(p));
    m_pageLru.append(page);
}

qint64 ServerTableDriver::viewCount() const
{
    if (m_countStale) recount();
    return m_count;
}

// Returns -1 for a row outside the view, for a table read without a key, and for a page that came
// back shorter than the count promised.
qint64 ServerTableDriver::viewRecord(qint64 row) const
{
    if (m_keyFields.isEmpty() || row < 0 || row >= viewCount()) return -1;
    const qint64 page = row / kPageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        loadPage(page);
        it = m_pages.find(page);
    } else if (m_pageLru.last() != page) {
        m_pageLru.removeOne(page);
        m_pageLru.append(page);
    }
    const size_t at = size_t(row % kPageRows);
    return at < it->ids.size() ? it->ids[at] : -1;
}

// The order values of a record as the server holds them; false when it is not in the view.
bool ServerTableDriver::anchorOf(qint64 id, RecordValues& anchor) const
{
    // The record must also pass the view's filter: a record filtered out gives false.
    QStringList conds;
    if (!m_where.isEmpty()) conds << QLatin1Char('(') + m_where + QLatin1Char(')');
    conds << keyCondition(1);
    anchor.clear();
    try {
        QSqlQuery q = query(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(termColumns(), m_quoted, conds.join(QStringLiteral(" AND "))),
                            m_whereValues + keyValues(id));
        if (!q.next()) return false;
        ++m_stats.rows;
        for (int i = 0; i < m_terms.size(); ++i) anchor << anchorValue(q.value(i), m_terms[i].field);
    } catch (const EDBEngineError& e) {
        readFailed(e.message());
    }
    return true;
}

// A single-row read in the direction asked, reading only the order columns.
bool ServerTableDriver::viewHasRowBeyond(const RecordValues& anchor, bool after) const
{
    QVariantList binds = m_whereValues;
    const QString cond = anchorCondition(anchor, after, binds);
    try {
        QSqlQuery q = query(viewStatement(termColumns(), cond, !after, 1, 0), binds);
        return q.next();
    } catch (const EDBEngineError& e) {
        readFailed(e.message());
    }
}

// A record's row: known for the rows of cached pages, else the count of the rows before it
// (the ends answered by a one-row look first, so new records at the end cost no count).
qint64 ServerTableDriver::viewRowOf(qint64 id) const
{
    if (m_keyFields.isEmpty() || id < 0 || id >= qint64(m_keyOfId.size()) || m_keyOfId[size_t(id)].isEmpty()) return -1;
    if (const auto it = m_rowOfId.constFind(id); it != m_rowOfId.constEnd()) return *it;
    RecordValues anchor;
    if (!anchorOf(id, anchor)) return -1;
    // Nothing after the record: it is the last row, which also covers records appended at the end.
    if (!viewHasRowBeyond(anchor, true)) return std::max<qint64>(0, viewCount() - 1);
    if (!viewHasRowBeyond(anchor, false)) return 0;
    QVariantList binds = m_whereValues;
    QStringList conds;
    if (!m_where.isEmpty()) conds << QLatin1Char('(') + m_where + QLatin1Char(')');
    // The count of rows before the anchor is the 0-based row: three rows before it give row 3.
    conds << anchorCondition(anchor, false, binds);
    try {
        QSqlQuery q = query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_quoted, conds.join(QStringLiteral(" AND "))), binds);
        return q.next() ? q.value(0).toLongLong() : -1;
    } catch (const EDBEngineError& e) {
        readFailed(e.message());
    }
}

// A record not in a cached window, read by key together with the records numbered after it
// (numbers are handed out in reading order, so a walk over listed records reads them in
// runs, as a batch change does).
void ServerTableDriver::fetchRecord(qint64 id) const
{
    // The value cache is bounded. Past twice the pages' capacity, everything is dropped at once,
    // page positions included.
    if (m_values.size() > 2 * kPageRows * kCachedPages) {
        forgetPages();
        m_values.clear();
    }
    QVariantList binds;
    QHash<QString, qint64> wanted;
    // Up to kPageRows record numbers from id upward are fetched together. Deleted ones and ones
    // already cached are skipped, except id itself.
    for (qint64 p = id; p < qint64(m_keyOfId.size()) && wanted.size() < kPageRows; ++p) {
        const RecordValues& key = m_keyOfId[size_t(p)];
        if (key.isEmpty() || (p != id && m_values.contains(p))) continue;
        wanted.insert(keyText(key), p);
        for (const QVariant& k : key) binds << k;
    }
    try {
        QSqlQuery q = query(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columnList(), m_quoted, keyCondition(int(wanted.size()))), binds);
        while (q.next()) {
            ++m_stats.rows;
            RecordValues r(m_defs.size()), key;
            for (int f = 0; f < m_defs.size(); ++f) r[f] = ServerConnection::toEngine(q.value(f), m_defs[f]);
            for (int k : m_keyFields) key << anchorValue(q.value(k), k);
            // Rows may come back in any order, so each is matched to its record by key text. Text
            // that ignores trailing blanks also matches padded CHAR keys.
            const auto it = wanted.constFind(keyText(key));
            if (it != wanted.constEnd()) m_values.insert(*it, std::move(r));
        }
    } catch (const EDBEngineError& e) {
        readFailed(e.message());
    }
    if (!m_values.contains(id)) m_values.insert(id, RecordValues(m_defs.size())); // gone meanwhile: reads as empty
}

const RecordValues& ServerTableDriver::row(qint64 phys) const
{
    // A table without a key addresses rows by position in m_allRows, so phys must already be in
    // range.
    if (m_keyFields.isEmpty()) return m_allRows[size_t(phys)];
    auto it = m_values.constFind(phys);
    if (it == m_values.constEnd()) {
        fetchRecord(phys);
        it = m_values.constFind(phys);
    }
    return *it;
}

QVariant ServerTableDriver::value(qint64 phys, int field) const
{
    if (phys < 0 || phys >= physicalCount() || field < 0 || field >= m_defs.size()) return QVariant();
    if (!m_keyFields.isEmpty() && m_keyOfId[size_t(phys)].isEmpty()) return QVariant(); // deleted here
    return row(phys)[field];
}

void ServerTableDriver::readRecord(qint64 phys, RecordValues& out) const
{
    out.resize(m_defs.size());
    // Out-of-range and locally deleted records read as a row of nulls of full width.
    if (phys < 0 || phys >= physicalCount() || (!m_keyFields.isEmpty() && m_keyOfId[size_t(phys)].isEmpty())) {
        out.fill(QVariant());
        return;
    }
    out = row(phys);
}

// ---- writing ----

bool ServerTableDriver::isWritable(QString* reason) const
{
    QString why;
    // Writing needs a key, because every UPDATE and DELETE finds its row through one.
    if (m_readOnly) why = QStringLiteral("La tabla %1 está abierta en modo de solo lectura").arg(m_table);
    else if (m_keyFields.isEmpty()) why = QStringLiteral("La tabla %1 no tiene llave primaria: solo se puede leer").arg(m_table);
    if (reason) *reason = why;
    return why.isEmpty();
}

void ServerTableDriver::checkWritable() const
{
    QString why;
    if (!isWritable(&why)) throw EDBEngineError(why);
}

// After an UPDATE of record `id`: its key, its cached values, and the view's pages and
// count when a field of the order or of the pushed filter was written.
void ServerTableDriver::afterKeyChange(qint64 id, const RecordValues& values, const std::vector<bool>& written)
{
    // A field counts as written only if the update marked it and a value for it was given.
    auto isWritten = [&](int f) { return size_t(f) < written.size() && written[size_t(f)] && f < values.size(); };
    RecordValues& key = m_keyOfId[size_t(id)];
    bool keyChanged = false;
    for (int k = 0; k < m_keyFields.size(); ++k) keyChanged |= isWritten(m_keyFields[k]);
    if (keyChanged) {
        // Inside a transaction the old key is journalled, so a rollback can restore the record's
        // number-to-key mapping.
        if (m_inTransaction) m_keyJournal.emplace_back(id, key);
        m_idOfKey.remove(keyText(key));
        for (int k = 0; k < m_keyFields.size() && k < key.size(); ++k)
            if (isWritten(m_keyFields[k])) key[k] = values[m_keyFields[k]];
        m_idOfKey.insert(keyText(key), id);
    }
    // The cached row takes the values written (as a read would give them), so a series of
    // updates does not read its rows again.
    if (auto cached = m_values.find(id); cached != m_values.end())
        for (int f = 0; f < m_defs.size() && f < cached->size(); ++f)
            if (isWritten(f)) (*cached)[f] = ServerConnection::toEngine(values[f], m_defs[f]);
    bool moved = false;
    for (const Term& t : m_terms) moved |= isWritten(t.field);
    bool filterField = false;
    for (int f = 0; f < m_defs.size(); ++f) filterField |= isWritten(f) && size_t(f) < m_whereFields.size() && m_whereFields[size_t(f)];
    // A written order field may move the row to another page, and a written filter field may take
    // it in or out of the view. Either way the pages are dropped, and the count is redone only for
    // the filter.
    if (moved || filterField) forgetPages();
    if (filterField) m_countStale = true;
}

void ServerTableDriver::updateRecord(qint64 phys, const RecordValues& values)
{
    checkWritable();
    if (phys < 0 || phys >= physicalCount() || m_keyOfId[size_t(phys)].isEmpty()) throw EDBEngineError(QStringLiteral("Registro fuera de rango"));
    const RecordValues old = row(phys);
    QStringList sets;
    QVariantList binds;
    std::vector<bool> written(size_t(m_defs.size()), false);
    for (int f = 0; f < m_defs.size() && f < values.size(); ++f) {
        // A field is unchanged only when its values are equal and both are null or both are not.
        if (old[f] == values[f] && old[f].isNull() == values[f].isNull()) continue;
        sets << QStringLiteral("%1 = ?").arg(m_conn->quote(m_defs[f].name));
        binds << values[f];
        written[size_t(f)] = true;
    }
    // Nothing changed: no statement runs and the caches stay as they are.
    if (sets.isEmpty()) return;
    binds << keyValues(phys);
    QSqlQuery q = query(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_quoted, sets.join(QStringLiteral(", ")), keyCondition(1)), binds);
    // No row matched the old key. The caches and key maps are left untouched.
    if (q.numRowsAffected() == 0)
        throw EDBEngineError(QStringLiteral("El registro ya no existe en la tabla %1 (otro usuario lo borró o cambió su llave)").arg(m_table));
    afterKeyChange(phys, values, written);
}

qint64 ServerTableDriver::appendRecord(const RecordValues& values)
{
    checkWritable();
    QStringList cols, marks, keyCols;
    QVariantList binds;
    for (int f = 0; f < m_defs.size() && f < values.size(); ++f) {
        // Missing or null values are left out of the INSERT, so the server's defaults and triggers
        // can fill them.
        if (!values[f].isValid() || values[f].isNull()) continue; // left to defaults and triggers
        cols << m_conn->quote(m_defs[f].name);
        marks << QStringLiteral("?");
        binds << values[f];
    }
    for (int f : m_keyFields) keyCols << m_conn->quote(m_defs[f].name);
    // The key is read back with RETURNING, so keys made by the server get a record number. When
    // every value is null, "DEFAULT VALUES" is used.
    const QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(m_quoted, keyCols.join(QStringLiteral(", ")))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
              .arg(m_quoted, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), keyCols.join(QStringLiteral(", ")));
    QSqlQuery q = query(sql, binds);
    RecordValues key;
    // When no row is returned, the key is taken from the values that were given.
    if (q.next())
        for (int i = 0; i < m_keyFields.size(); ++i) key << anchorValue(q.value(i), m_keyFields[i]);
    else
        for (int f : m_keyFields) key << values.value(f);
    const qint64 id = idOfKey(key);
    // Any stale values under this number are removed, so the next read takes the row as the server
    // stored it.
    m_values.remove(id);
    forgetPages();
    // With a filter the new row may fall outside the view, so the count is redone.
    if (m_where.isEmpty()) ++m_count;
    else m_countStale = true;
    return id;
}

void ServerTableDriver::deleteRecord(qint64 phys)
{
    checkWritable();
    if (phys < 0 || phys >= physicalCount() || m_keyOfId[size_t(phys)].isEmpty()) throw EDBEngineError(QStringLiteral("Registro fuera de rango"));
    query(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_quoted, keyCondition(1)), keyValues(phys));
    if (m_inTransaction) m_keyJournal.emplace_back(phys, m_keyOfId[size_t(phys)]);
    m_idOfKey.remove(keyText(m_keyOfId[size_t(phys)]));
    // An empty key marks the number as deleted. Numbers are never reused, so later numbers keep
    // their records.
    m_keyOfId[size_t(phys)].clear();
    m_values.remove(phys);
    forgetPages(); // rows after it moved up by one
    if (m_where.isEmpty() && m_count > 0) --m_count;
    else m_countStale = true;
}

// Removes every row on the server and resets the count to zero. The key maps keep their entries.
void ServerTableDriver::emptyTable()
{
    checkWritable();
    query(QStringLiteral("DELETE FROM %1").arg(m_quoted));
    forgetPages();
    m_values.clear();
    m_count = 0;
    m_countStale = false;
}

bool ServerTableDriver::beginTransaction()
{
    checkWritable();
    m_conn->beginTransaction();
    m_inTransaction = true;
    m_keyJournal.clear();
    return true;
}

void ServerTableDriver::commitTransaction()
{
    m_conn->commit();
    m_inTransaction = false;
    m_keyJournal.clear();
}

void ServerTableDriver::rollbackTransaction()
{
    m_conn->rollback();
    m_inTransaction = false;
    // The journal is undone newest first, so a key changed twice in one transaction ends at its
    // value from before the transaction.
    for (auto it = m_keyJournal.rbegin(); it != m_keyJournal.rend(); ++it) {
        m_idOfKey.remove(keyText(m_keyOfId[size_t(it->first)]));
        m_keyOfId[size_t(it->first)] = it->second;
        m_idOfKey.insert(keyText(it->second), it->first);
    }
    m_keyJournal.clear();
    // Values and pages read during the transaction may hold undone changes, so all of them are
    // dropped and the count is redone.
    forgetPages();
    m_values.clear();
    m_countStale = true;
}

QVector<IndexDef> ServerTableDriver::serverIndexes() const { return m_conn->indexes(m_table); }

void ServerTableDriver::createServerIndex(const IndexDef& def)
{
    // The name goes into the statement unquoted, so only plain identifiers are accepted.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!plainName.match(def.name).hasMatch())
        throw EDBEngineError(QStringLiteral("'%1' no es un nombre de índice válido").arg(def.name));
    const bool firebird = m_conn->kind() == AliasKind::Firebird;
    QStringList cols;
    for (const QString& f : def.fields) {
        QString exact;
        for (const FieldDef& d : m_defs)
            if (d.name.compare(f, Qt::CaseInsensitive) == 0) exact = d.name;
        if (exact.isEmpty()) throw EDBEngineError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(f, m_table));
        // Firebird puts DESCENDING on the whole index. The other servers mark each column DESC.
        cols << m_conn->quote(exact) + (def.descending && !firebird ? QStringLiteral(" DESC") : QString());
    }
    query(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
              .arg(def.descending && firebird ? QStringLiteral("DESCENDING ") : QString(), def.name, m_quoted, cols.join(QStringLiteral(", "))));
}

void ServerTableDriver::dropServerIndex(const QString& name)
{
    for (const IndexDef& d : serverIndexes())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The index is matched case-insensitively, and the server's own spelling of its name
            // is quoted in the drop.
            query(QStringLiteral("DROP INDEX %1").arg(m_conn->quote(d.name)));
            return;
        }
    throw EDBEngineError(QStringLiteral("El índice %1 no existe en la tabla %2").arg(name, m_table));
}

} // namespace qb
