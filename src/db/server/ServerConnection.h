// One Qt SQL connection to the database of a server alias (SQLite file, Firebird,
// PostgreSQL), with the catalogue questions the engine asks: user tables, columns typed
// as the engine's fields, primary key, indexes. Statements fail with EDBEngineError
// carrying the server's own message. Each data set holds its own connection.
#pragma once

#include "db/server/AliasConfig.h"
#include "db/IndexDefs.h"
#include "db/TableDriver.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

class QSqlField;

namespace qb {

class StatementInterrupt;

class ServerConnection {
public:
    // Opens the connection; EDBEngineError with the server's message when it cannot.
    // `password` may be empty: the client's own mechanisms are used then (ISC_PASSWORD,
    // PGPASSWORD, ~/.pgpass). authenticationFailed() tells a refused login apart.
    ServerConnection(const AliasDef& alias, const QString& password);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // The first word of a statement, upper-cased, after blanks and comments.
    static QString firstWord(const QString& sql);
    // True when an error text says the login (user or password) was refused.
    static bool authenticationFailed(const QString& errorText);

    const AliasDef& alias() const { return m_alias; }
    AliasKind kind() const { return m_alias.kind; }
    QSqlDatabase& db() { return m_db; }

    // User tables (no system tables), as the server spells them, sorted.
    QStringList tables();
    // The server's spelling of a table named without regard to case; empty when none.
    QString tableName(const QString& name);
    // A name quoted for statements (exact spelling).
    QString quote(const QString& exactName) const;
    QVector<FieldDef> fields(const QString& table);
    QStringList primaryKey(const QString& table);
    QVector<IndexDef> indexes(const QString& table);

    // Prepares and runs one statement with positional values; EDBEngineError
    // "Error SQL: <server message>" on failure. A text holding several statements fails.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}, bool forwardOnly = true);
    // A statement the engine built itself (no user text), prepared once to be run many
    // times by runPrepared with positional values; errors as run() gives them.
    QSqlQuery prepare(const QString& sql);
    void runPrepared(QSqlQuery& query, const QVariantList& values);
    // One transaction around several statements; EDBEngineError with the server's message
    // when the server refuses to begin or to commit. rollback() never throws.
    void beginTransaction();
    void commit();
    void rollback();
    // What stops this connection's statements while the server runs them
    // (StatementInterrupt.h): `flag`, set from any thread (TQuery::Cancel), and the handler
    // `poll` points at (read at every call; it may be empty), asked on the calling thread.
    // Both must outlive the connection. The process-wide cancel (cancelAllStatements) stops
    // every connection's statements, with or without a watch.
    void setStatementWatch(const std::atomic<bool>* flag, const std::function<bool()>* poll);
    // Runs a call that blocks on the server (exec, the next row of a long result) under the
    // watch and answers what it answers; EDBEngineError serverStatementCancelledText() when
    // a stop was asked and the call failed. `poll` false leaves the handler out (rows
    // fetched one by one: the flags still stop them). run() and runPrepared() use it.
    bool watched(const std::function<bool()>& call, bool poll = true);
    // True when the last watched call was stopped by a cancel (the server's transaction
    // may then be unusable: PostgreSQL refuses everything until it is rolled back).
    bool lastCancelled() const { return m_cancelled; }

    // Type of a column from its Qt SQL description (result columns, table columns).
    FieldDef fieldFrom(const QSqlField& f) const;
    // Type from a declared SQL type text such as "VARCHAR(40)" or "NUMERIC(12,2)".
    static FieldDef fieldFromDeclared(const QString& name, const QString& declared);
    // A value read from the server in the engine's type for the field.
    static QVariant toEngine(const QVariant& v, const FieldDef& def);

private:
    void release();

    AliasDef m_alias;
    QString m_name;
    QSqlDatabase m_db;
    std::unique_ptr<StatementInterrupt> m_interrupt;
    const std::atomic<bool>* m_stopFlag = nullptr;
    const std::function<bool()>* m_poll = nullptr;
    bool m_cancelled = false;
};

} // namespace qb
