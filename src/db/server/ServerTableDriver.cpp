// Server tables through primary keys; see ServerTableDriver.h.
#include "db/server/ServerTableDriver.h"

#include "db/EDBEngineError.h"
#include "db/ReadProgress.h"
#include "db/ValueText.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace qb {

ServerTableDriver::ServerTableDriver(std::unique_ptr<ServerConnection> connection) : m_conn(std::move(connection)) {}

ServerTableDriver::~ServerTableDriver() = default;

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
    for (const QString& k : m_conn->primaryKey(m_table))
        for (int i = 0; i < m_defs.size(); ++i)
            if (m_defs[i].name.compare(k, Qt::CaseInsensitive) == 0) m_keyFields << i;
    forgetCache();
    m_keys.clear();
    m_allRows.clear();
    if (m_keyFields.isEmpty()) {
        QSqlQuery q = m_conn->run(QStringLiteral("SELECT %1 FROM %2").arg(columnList(), m_quoted));
        while (q.next()) {
            if (m_allRows.size() % kReadProgressRows == 0) stopReadIfAsked();
            RecordValues r(m_defs.size());
            for (int f = 0; f < m_defs.size(); ++f) r[f] = ServerConnection::toEngine(q.value(f), m_defs[f]);
            m_allRows.push_back(std::move(r));
        }
        return;
    }
    QStringList cols;
    for (int f : m_keyFields) cols << m_conn->quote(m_defs[f].name);
    QSqlQuery q = m_conn->run(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(cols.join(QStringLiteral(", ")), m_quoted));
    while (q.next()) {
        if (m_keys.size() % kReadProgressRows == 0) stopReadIfAsked();
        RecordValues key(m_keyFields.size());
        for (int i = 0; i < m_keyFields.size(); ++i) key[i] = ServerConnection::toEngine(q.value(i), m_defs[m_keyFields[i]]);
        m_keys.push_back(std::move(key));
    }
}

// A read stopped half-way leaves the driver as a closed one.
void ServerTableDriver::stopReadIfAsked()
{
    if (!readStopRequested()) return;
    m_keys.clear();
    m_allRows.clear();
    throw EDBEngineError(readCancelledText());
}

void ServerTableDriver::create(const QString& filePath, const QVector<FieldDef>&)
{
    throw EDBEngineError(QStringLiteral("No se pueden crear tablas en el alias %1 desde aquí (%2): use CREATE TABLE en una consulta")
                             .arg(m_conn->alias().name, filePath));
}

void ServerTableDriver::close()
{
    forgetCache();
    m_keys.clear();
    m_allRows.clear();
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
    i.codePage = 65001;
    i.codePageSource = QStringLiteral("servidor");
    return i;
}

QString ServerTableDriver::columnList() const
{
    QStringList cols;
    for (const FieldDef& d : m_defs) cols << m_conn->quote(d.name);
    return cols.join(QStringLiteral(", "));
}

QString ServerTableDriver::keyText(const RecordValues& key) const
{
    QString t;
    for (int i = 0; i < key.size(); ++i) {
        t += valueToText(key[i], m_defs[m_keyFields[i]].type);
        t += QChar(0x1F);
    }
    return t;
}

QVariantList ServerTableDriver::keyValues(const RecordValues& key) const
{
    QVariantList v;
    for (const QVariant& k : key) v << k;
    return v;
}

QString ServerTableDriver::keyCondition(int rows) const
{
    QStringList parts;
    if (m_keyFields.size() == 1) {
        QStringList marks;
        for (int r = 0; r < rows; ++r) marks << QStringLiteral("?");
        return QStringLiteral("%1 IN (%2)").arg(m_conn->quote(m_defs[m_keyFields[0]].name), marks.join(QLatin1Char(',')));
    }
    QStringList one;
    for (int f : m_keyFields) one << QStringLiteral("%1 = ?").arg(m_conn->quote(m_defs[f].name));
    const QString row = QLatin1Char('(') + one.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    for (int r = 0; r < rows; ++r) parts << row;
    return parts.join(QStringLiteral(" OR "));
}

void ServerTableDriver::forgetCache() const
{
    m_chunks.clear();
    m_lru.clear();
}

void ServerTableDriver::loadChunk(qint64 chunk) const
{
    const qint64 first = chunk * kChunkRows;
    const qint64 last = std::min<qint64>(first + kChunkRows, physicalCount());
    QVariantList binds;
    QHash<QString, qint64> slotOfKey;
    for (qint64 p = first; p < last; ++p) {
        binds << keyValues(m_keys[size_t(p)]);
        slotOfKey.insert(keyText(m_keys[size_t(p)]), p - first);
    }
    std::vector<RecordValues> rows(size_t(last - first), RecordValues(m_defs.size()));
    QSqlQuery q = m_conn->run(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columnList(), m_quoted, keyCondition(int(last - first))), binds);
    while (q.next()) {
        RecordValues r(m_defs.size());
        for (int f = 0; f < m_defs.size(); ++f) r[f] = ServerConnection::toEngine(q.value(f), m_defs[f]);
        RecordValues key;
        for (int f : m_keyFields) key << r[f];
        const auto it = slotOfKey.constFind(keyText(key));
        if (it != slotOfKey.constEnd()) rows[size_t(*it)] = std::move(r);
    }
    if (m_chunks.size() >= kCachedChunks && !m_lru.isEmpty()) m_chunks.remove(m_lru.takeFirst());
    m_chunks.insert(chunk, std::move(rows));
    m_lru.removeAll(chunk);
    m_lru.append(chunk);
}

const RecordValues& ServerTableDriver::row(qint64 phys) const
{
    if (m_keyFields.isEmpty()) return m_allRows[size_t(phys)];
    const qint64 chunk = phys / kChunkRows;
    if (!m_chunks.contains(chunk)) loadChunk(chunk);
    return m_chunks[chunk][size_t(phys % kChunkRows)];
}

QVariant ServerTableDriver::value(qint64 phys, int field) const
{
    if (phys < 0 || phys >= physicalCount() || field < 0 || field >= m_defs.size()) return QVariant();
    try {
        return row(phys)[field];
    } catch (const EDBEngineError&) {
        return QVariant(); // a connection lost while browsing reads as empty; writes report it
    }
}

void ServerTableDriver::readRecord(qint64 phys, RecordValues& out) const
{
    out.resize(m_defs.size());
    if (phys < 0 || phys >= physicalCount()) { out.fill(QVariant()); return; }
    out = row(phys);
}

bool ServerTableDriver::isWritable(QString* reason) const
{
    QString why;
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

void ServerTableDriver::updateRecord(qint64 phys, const RecordValues& values)
{
    checkWritable();
    if (phys < 0 || phys >= physicalCount()) throw EDBEngineError(QStringLiteral("Registro fuera de rango"));
    const RecordValues old = row(phys);
    QStringList sets;
    QVariantList binds;
    for (int f = 0; f < m_defs.size() && f < values.size(); ++f) {
        if (old[f] == values[f] && old[f].isNull() == values[f].isNull()) continue;
        sets << QStringLiteral("%1 = ?").arg(m_conn->quote(m_defs[f].name));
        binds << values[f];
    }
    if (sets.isEmpty()) return;
    binds << keyValues(m_keys[size_t(phys)]);
    QSqlQuery q = m_conn->run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_quoted, sets.join(QStringLiteral(", ")), keyCondition(1)), binds);
    if (q.numRowsAffected() == 0)
        throw EDBEngineError(QStringLiteral("El registro ya no existe en la tabla %1 (otro usuario lo borró o cambió su llave)").arg(m_table));
    RecordValues key;
    for (int f : m_keyFields) key << (f < values.size() ? values[f] : old[f]);
    m_keys[size_t(phys)] = key;
    // The cached row takes the values written (as a read would give them), so a series of
    // updates does not read its chunk again for every row.
    auto chunk = m_chunks.find(phys / kChunkRows);
    if (chunk != m_chunks.end() && size_t(phys % kChunkRows) < chunk->size()) {
        RecordValues& cached = (*chunk)[size_t(phys % kChunkRows)];
        for (int f = 0; f < m_defs.size() && f < values.size() && f < cached.size(); ++f)
            cached[f] = ServerConnection::toEngine(values[f], m_defs[f]);
    }
}

qint64 ServerTableDriver::appendRecord(const RecordValues& values)
{
    checkWritable();
    QStringList cols, marks, keyCols;
    QVariantList binds;
    for (int f = 0; f < m_defs.size() && f < values.size(); ++f) {
        if (!values[f].isValid() || values[f].isNull()) continue; // left to defaults and triggers
        cols << m_conn->quote(m_defs[f].name);
        marks << QStringLiteral("?");
        binds << values[f];
    }
    for (int f : m_keyFields) keyCols << m_conn->quote(m_defs[f].name);
    const QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(m_quoted, keyCols.join(QStringLiteral(", ")))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
              .arg(m_quoted, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), keyCols.join(QStringLiteral(", ")));
    QSqlQuery q = m_conn->run(sql, binds);
    RecordValues key;
    if (q.next())
        for (int i = 0; i < m_keyFields.size(); ++i) key << ServerConnection::toEngine(q.value(i), m_defs[m_keyFields[i]]);
    else
        for (int f : m_keyFields) key << values.value(f);
    m_keys.push_back(key);
    return physicalCount() - 1;
}

void ServerTableDriver::deleteRecord(qint64 phys)
{
    checkWritable();
    if (phys < 0 || phys >= physicalCount()) throw EDBEngineError(QStringLiteral("Registro fuera de rango"));
    m_conn->run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_quoted, keyCondition(1)), keyValues(m_keys[size_t(phys)]));
    m_keys.erase(m_keys.begin() + phys);
    forgetCache(); // slots after it moved down by one
}

void ServerTableDriver::emptyTable()
{
    checkWritable();
    m_conn->run(QStringLiteral("DELETE FROM %1").arg(m_quoted));
    m_keys.clear();
    forgetCache();
}

bool ServerTableDriver::beginTransaction()
{
    checkWritable();
    m_conn->beginTransaction();
    return true;
}

void ServerTableDriver::commitTransaction() { m_conn->commit(); }

void ServerTableDriver::rollbackTransaction()
{
    m_conn->rollback();
    forgetCache();
}

QVector<IndexDef> ServerTableDriver::serverIndexes() const { return m_conn->indexes(m_table); }

void ServerTableDriver::createServerIndex(const IndexDef& def)
{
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
        cols << m_conn->quote(exact) + (def.descending && !firebird ? QStringLiteral(" DESC") : QString());
    }
    m_conn->run(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(def.descending && firebird ? QStringLiteral("DESCENDING ") : QString(), def.name, m_quoted, cols.join(QStringLiteral(", "))));
}

void ServerTableDriver::dropServerIndex(const QString& name)
{
    for (const IndexDef& d : serverIndexes())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            m_conn->run(QStringLiteral("DROP INDEX %1").arg(m_conn->quote(d.name)));
            return;
        }
    throw EDBEngineError(QStringLiteral("El índice %1 no existe en la tabla %2").arg(name, m_table));
}

bool ServerTableDriver::serverOrder(const IndexDef& def, std::vector<qint64>& order) const
{
    order.clear();
    if (m_keyFields.isEmpty()) return false; // rows the server cannot tell apart: the engine sorts them
    QStringList by, keyCols;
    for (const QString& f : def.fields) by << m_conn->quote(f) + (def.descending ? QStringLiteral(" DESC") : QString());
    for (int f : m_keyFields) keyCols << m_conn->quote(m_defs[f].name);
    QHash<QString, qint64> slotOfKey;
    slotOfKey.reserve(qsizetype(m_keys.size()));
    for (size_t p = 0; p < m_keys.size(); ++p) slotOfKey.insert(keyText(m_keys[p]), qint64(p));
    QSqlQuery q = m_conn->run(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, %1")
                                  .arg(keyCols.join(QStringLiteral(", ")), m_quoted, by.join(QStringLiteral(", "))));
    order.reserve(m_keys.size());
    while (q.next()) {
        RecordValues key;
        for (int i = 0; i < m_keyFields.size(); ++i) key << ServerConnection::toEngine(q.value(i), m_defs[m_keyFields[i]]);
        const auto it = slotOfKey.constFind(keyText(key));
        if (it != slotOfKey.constEnd()) order.push_back(*it);
    }
    return true;
}

} // namespace qb
