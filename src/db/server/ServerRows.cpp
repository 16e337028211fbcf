// Forward-only server results kept as fetched; see ServerRows.h.
#include "db/server/ServerRows.h"

#include "db/EDBEngineError.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace qb {

QString serverStatementText(const QString& sql)
{
    QString s = sql;
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    if (s.endsWith(QLatin1Char(';'))) s.chop(1);
    return s;
}


ServerRows::ServerRows(ServerConnection& conn, const QString& sql) : m_conn(conn)
{
    const QString text = serverStatementText(sql);
    // SQLite results are read through below (a half-read statement locks the file against
    // every writer), which counts them; the other servers count first.
    const bool readThrough = conn.kind() == AliasKind::SQLite;
    if (!readThrough) {
        try {
            QSqlQuery c = conn.run(QStringLiteral("SELECT COUNT(*) FROM (%1) qb_count").arg(text));
            if (conn.watched([&c] { return c.next(); })) m_count = c.value(0).toLongLong();
        } catch (const EDBEngineError&) {
            if (conn.lastCancelled()) throw;
            m_count = -1; // counted by fetching everything when asked
        }
    }
    m_query = conn.run(text);
    const QSqlRecord rec = m_query.record();
    QSet<QString> names;
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef d = conn.fieldFrom(rec.field(i));
        if (conn.kind() == AliasKind::SQLite && d.type == ftMemo) { // SQLite results carry no text widths
            d.type = ftString;
            d.size = 255;
        }
        if (d.name.isEmpty()) d.name = QStringLiteral("COLUMN%1").arg(i + 1);
        d.name = uniqueFieldName(d.name, names);
        d.required = false;
        m_defs << d;
    }
    if (readThrough)
        while (fetchOne()) {}
}

bool ServerRows::fetchOne()
{
    if (m_done) return false;
    // The first row may take the server's whole work (Firebird computes as it fetches): the
    // progress handler is asked meanwhile; later rows are stopped by the cancel flags only.
    if (!m_conn.watched([this] { return m_query.next(); }, m_rows.empty())) {
        m_done = true;
        if (m_query.lastError().isValid())
            throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(m_query.lastError().text()));
        m_count = qint64(m_rows.size());
        m_query.finish();
        return false;
    }
    RecordValues r(m_defs.size());
    for (int f = 0; f < m_defs.size(); ++f) r[f] = ServerConnection::toEngine(m_query.value(f), m_defs[f]);
    m_rows.push_back(std::move(r));
    return true;
}

bool ServerRows::exists(qint64 row)
{
    if (row < 0) return false;
    while (qint64(m_rows.size()) <= row)
        if (!fetchOne()) return false;
    return true;
}

qint64 ServerRows::count()
{
    if (m_count >= 0) return m_count;
    while (fetchOne()) {}
    return qint64(m_rows.size());
}

QVariant ServerRows::value(qint64 row, int field)
{
    if (!exists(row) || field < 0 || field >= m_defs.size()) return QVariant();
    return m_rows[size_t(row)][field];
}

} // namespace qb
