// A data set over the result of an SQL statement on a folder of table files. SQL holds the
// statement (callers clear it and add one); Open runs a SELECT, ExecSQL any other statement
// and keeps RowsAffected. The statement runs in SQLite over virtual tables on the table
// files (src/db/sql); docs/sql-dialect.md lists the SQL accepted. With RequestLive, a
// SELECT of one table without DISTINCT, GROUP BY or aggregates is editable and its edits
// are written to the table.
#pragma once

#include "db/TDataSet.h"

#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;

namespace qb {

class QueryBatch;
class ServerConnection;
class ServerRows;

namespace sql {
class SqlSession;
class ResultRows;
struct TableVtab;
}

class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* parent = nullptr);
    ~TQuery() override;

    // A folder path, or an alias (TSession): a folder alias runs like its folder; a server
    // alias receives the statement as written (its own SQL dialect), one statement only.
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    QString SessionName() const { return m_sessionName; }
    void setSessionName(const QString& name) { m_sessionName = name; }
    // The statement text, one line per entry (joined with line breaks).
    QStringList& SQL() { return m_sql; }
    const QStringList& SQL() const { return m_sql; }
    void setSQL(const QStringList& sql);
    bool RequestLive() const { return m_requestLive; }
    void setRequestLive(bool live);
    // Code page used to read and write the tables' text (0: each table's own).
    int CodePage() const { return m_codePage; }
    void setCodePage(int codePage);

    // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, CREATE/DROP TABLE,
    // CREATE/DROP INDEX). EDBEngineError "Error SQL: ..." on failure, with nothing changed.
    void ExecSQL();
    // Records changed by the last ExecSQL.
    qint64 RowsAffected() const { return m_rowsAffected; }
    // Runs the SELECT again, keeping the current row number where it still exists.
    void Refresh();

    // Called every few thousand steps while a statement of a folder database runs (Open,
    // ExecSQL, fetching rows, counting them), and every few hundredths of a second while a
    // server alias runs one (the server's work then goes on in a thread of the connection);
    // returning true interrupts it, and the call that ran it raises EDBEngineError
    // "Error SQL: Consulta cancelada por el usuario". A handler may process window events.
    // An interrupted ExecSQL changes nothing; inside a transaction it rolls it back.
    void setProgressHandler(std::function<bool()> handler);
    // Interrupts the statement running now or the next one checked (safe from any thread);
    // on a server alias the server is asked to stop it (PostgreSQL's cancel request,
    // Firebird's fb_cancel_operation, sqlite3_interrupt) within a few milliseconds.
    void Cancel();

    // Values for the "?" place-holders of the statement, in order, bound as values of their
    // own type (never read as SQL). With values set, or inside a transaction, ExecSQL keeps
    // the statement prepared and runs it again for the next values (see QueryBatch).
    QVariantList& Params() { return m_params; }
    void setParams(const QVariantList& values) { m_params = values; }
    // Runs the SELECT with the bound values on the same connection as the statements of
    // the transaction, handing every row to `row` (SQLite's values: integers, reals, texts).
    void SelectRows(const std::function<void(const QVariantList&)>& row);
    // One transaction over the ExecSQL calls that follow, until Commit or Rollback: on a
    // folder every changed table file is put back byte for byte by Rollback, on a server
    // alias the server's transaction. A failing statement leaves the transaction open.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

protected:
    void internalOpen(QVector<FieldDef>& fields) override;
    void internalClose() override;
    qint64 internalRowCount() override;
    bool internalRowExists(qint64 row) override;
    QVariant internalValue(qint64 row, int field) override;
    bool internalCanModify(QString* reason) const override;
    qint64 internalPost(qint64 row, const RecordValues& values) override;
    void internalDelete(qint64 row) override;
    TBookmark internalBookmark(qint64 row) const override;
    qint64 internalRowOfBookmark(TBookmark bookmark) override;

private:
    static constexpr int kProgressSteps = 20000;
    static int progressThunk(void* self);
    void watchProgress(sqlite3* db);
    void watchServer(ServerConnection& conn);
    void checkInactive(const char* what) const;
    bool execServerIndexStatement();
    QString statementText() const;
    void execute(QVector<FieldDef>* fields);
    void executeOnServer(QVector<FieldDef>* fields);
    sql::TableVtab* liveTable() const;
    RecordValues tableRecord(qint64 phys, const RecordValues& resultValues) const;
    void rerunAfterWrite();
    // Gives the fields the types their computed columns widened to while rows arrived.
    void followWidenedFields();
    QueryBatch& batch();
    void execBatch();

    QString m_databaseName;
    QString m_sessionName;
    QStringList m_sql;
    bool m_requestLive = false;
    int m_codePage = 0;
    qint64 m_rowsAffected = 0;
    std::function<bool()> m_progress;
    std::atomic<bool> m_cancel{false};

    std::unique_ptr<ServerConnection> m_server;   // a server alias's statement
    std::unique_ptr<ServerRows> m_serverRows;      // declared after m_server: destroyed first
    std::unique_ptr<sql::SqlSession> m_session;
    std::unique_ptr<sql::ResultRows> m_rows;
    QVector<FieldDef> m_fields;
    QVector<int> m_origin;      // per field: column of the live table, -1 when computed
    bool m_live = false;        // the open result is editable
    QString m_liveTable;        // SQL name of its table
    QString m_notLiveReason;
    QVariantList m_params;
    std::unique_ptr<QueryBatch> m_batch;        // statements kept prepared, the transaction
};

} // namespace qb
