// What a TQuery keeps between statements when it runs many of them: one connection (the
// folder's SQLite session or the server alias's connection) whose statements are prepared
// once and run again with new bound values ("?" place-holders), and a transaction over
// several statements. On a folder the transaction is SQLite's over the table files' virtual
// tables: every table keeps its undo log (or its copies) from its first change to the commit,
// so a rollback puts every file back byte for byte. On a server alias it is the server's.
#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qb {

class ServerConnection;

namespace sql {
class SqlSession;
}

class QueryBatch {
public:
    // `databaseName`: a folder path or an alias (TSession), as TQuery::DatabaseName.
    explicit QueryBatch(const QString& databaseName, int codePage);
    ~QueryBatch();
    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;

    QString databaseName() const { return m_databaseName; }
    int codePage() const { return m_codePage; }
    bool onServer() const { return m_server != nullptr; }
    // The folder session's connection (nullptr on a server), for progress watching.
    sqlite3* folderDb() const;
    // The server alias's connection (nullptr on a folder), for its statement watch.
    ServerConnection* serverConnection() const { return m_server.get(); }

    // Runs one INSERT, UPDATE, DELETE (or SELECT, rows discarded) with `values` bound to its
    // place-holders in order; the statement is prepared at its first run and kept. Answers
    // the records changed. EDBEngineError "Error SQL: ..." on failure; inside a transaction
    // the transaction stays open (the caller decides to roll back), outside it the statement
    // changed nothing.
    qint64 exec(const QString& statement, const QVariantList& values);
    // Runs a SELECT with bound values and hands every row to `row` (values in column order).
    void select(const QString& statement, const QVariantList& values, const std::function<void(const QVariantList&)>& row);

    void begin();
    void commit();
    // Never throws when nothing could be undone; EDBEngineError when a table file could not be
    // put back (its journal or copy is then kept for the next open).
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

private:
    struct Prepared;
    Prepared& prepared(const QString& statement, bool selectOnly);
    void bind(Prepared& p, const QVariantList& values);
    void runControl(const char* sql);

    QString m_databaseName;
    int m_codePage = 0;
    bool m_inTransaction = false;
    std::unique_ptr<sql::SqlSession> m_session;
    std::unique_ptr<ServerConnection> m_server;
    QHash<QString, std::shared_ptr<Prepared>> m_prepared;
};

} // namespace qb
