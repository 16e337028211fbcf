// The field writes of a batch change on a server table (ServerTableDriver::updateFields):
// one UPDATE by primary key, prepared once for each set of written fields and run with the
// row's values bound, so a change of every row sends one statement per row and no more.
#include "db/server/ServerTableDriver.h"

#include "db/EDBEngineError.h"

namespace qb {

namespace {

bool written(const std::vector<bool>& changed, int f) { return size_t(f) < changed.size() && changed[size_t(f)]; }

} // namespace

void ServerTableDriver::updateFields(qint64 phys, const RecordValues& values, const std::vector<bool>& changed)
{
    checkWritable();
    if (phys < 0 || phys >= physicalCount() || m_keyOfId[size_t(phys)].isEmpty()) throw EDBEngineError(QStringLiteral("Registro fuera de rango"));
    std::vector<bool> fields(size_t(m_defs.size()), false);
    for (int f = 0; f < m_defs.size() && f < values.size(); ++f) fields[size_t(f)] = written(changed, f);
    // A row whose written fields already hold their values is left alone.
    const RecordValues& old = row(phys);
    bool differs = false;
    for (int f = 0; f < m_defs.size() && f < old.size() && !differs; ++f)
        differs = fields[size_t(f)] && (old[f] != values[f] || old[f].isNull() != values[f].isNull());
    if (!differs) return;
    if (!m_fieldsUpdate || fields != m_fieldsUpdated) {
        QStringList sets;
        for (int f = 0; f < m_defs.size(); ++f)
            if (fields[size_t(f)]) sets << QStringLiteral("%1 = ?").arg(m_conn->quote(m_defs[f].name));
        m_fieldsUpdate.reset();
        m_fieldsUpdate = std::make_unique<QSqlQuery>(m_conn->prepare(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_quoted, sets.join(QStringLiteral(", ")), keyCondition(1))));
        m_fieldsUpdated = fields;
    }
    QVariantList binds;
    for (int f = 0; f < m_defs.size(); ++f)
        if (fields[size_t(f)]) binds << values[f];
    binds << keyValues(phys);
    ++m_stats.statements;
    m_conn->runPrepared(*m_fieldsUpdate, binds);
    if (m_fieldsUpdate->numRowsAffected() == 0)
        throw EDBEngineError(QStringLiteral("El registro ya no existe en la tabla %1 (otro usuario lo borró o cambió su llave)").arg(m_table));
    afterKeyChange(phys, values, fields);
}

} // namespace qb
