// The rows of a SELECT run on a server database: counted first with COUNT(*) over the same
// statement, then fetched forward only as far as they are asked for and kept in memory
// (SQLite results are read through at once: a half-read statement locks the file).
// Result columns are typed from the server's description of them.
#pragma once

#include "db/server/ServerConnection.h"

#include <vector>

namespace qb {

class ServerRows {
public:
    // Runs the statement on `conn`, which must outlive the rows. EDBEngineError
    // "Error SQL: <server message>" when it fails.
    ServerRows(ServerConnection& conn, const QString& sql);

    const QVector<FieldDef>& fields() const { return m_defs; }
    bool exists(qint64 row);
    qint64 count();
    QVariant value(qint64 row, int field);

private:
    bool fetchOne();

    ServerConnection& m_conn;
    QSqlQuery m_query;
    QVector<FieldDef> m_defs;
    std::vector<RecordValues> m_rows;
    qint64 m_count = -1;
    bool m_done = false;
};

// The statement as the server receives it: one trailing ';' removed (Firebird refuses it).
QString serverStatementText(const QString& sql);

} // namespace qb
