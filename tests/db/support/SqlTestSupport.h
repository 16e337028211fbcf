// Small helpers the engine's SQL tests share: a table made with the engine, statements run
// through TQuery on a folder or an alias, a data set's rows as one text, and the message of
// an engine error.
#pragma once

#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/ValueText.h"

#include <QStringList>
#include <functional>

namespace qb::test {

inline void makeTable(const QString& dir, const QString& name, const QVector<FieldDef>& defs, const QVector<RecordValues>& rows)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.CreateTable(defs);
    t.Open();
    for (const RecordValues& r : rows) t.Driver()->appendRecord(r);
    t.Close();
}

// Every row from the first, cells as valueToText gives them joined by '|', rows by ';'.
inline QString rowsText(TDataSet& q)
{
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i) cells << valueToText(q.Fields(i)->AsVariant(), q.Fields(i)->DataType());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// `database` is a folder or an alias.
inline QString select(const QString& database, const QString& sql)
{
    TQuery q;
    q.setDatabaseName(database);
    q.SQL().append(sql);
    q.Open();
    return rowsText(q);
}

inline qint64 exec(const QString& database, const QString& sql, std::function<bool()> progress = {})
{
    TQuery q;
    q.setDatabaseName(database);
    q.setProgressHandler(std::move(progress));
    q.SQL().append(sql);
    q.ExecSQL();
    return q.RowsAffected();
}

// The message of the EDBEngineError `f` raises; empty when it raises none.
inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDBEngineError& e) {
        return e.message();
    }
    return QString();
}

} // namespace qb::test
