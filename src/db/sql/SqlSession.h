// One SQLite connection over a database folder: the "qbtable" module, the QBDATE
// collation, Unicode UPPER/LOWER, an authorizer that keeps user statements to reading and
// changing the folder's tables, and one virtual table per table file a statement names.
// Hostile statements meet limits: values of at most kMaxValueBytes, statements of at most
// kMaxSqlBytes, SQLite's memory capped at kHeapLimitBytes, and a statement with a
// recursive WITH stopped after a budget of SQLite steps.
#pragma once

#include "db/sql/SqlRewriter.h"

#include <QHash>
#include <functional>
#include <sqlite3.h>

namespace qb::sql {

struct TableVtab;

class SqlSession {
public:
    // `folder` is an existing folder (see resolveDatabaseFolder).
    SqlSession(const QString& folder, int codePage);
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // The folder a DatabaseName stands for (a folder path or a folder alias, see
    // Database::forName). EDBEngineError when it is not an existing folder.
    static QString resolveDatabaseFolder(const QString& databaseName);

    sqlite3* db() const { return m_db; }
    QString folder() const { return m_folder; }
    int codePage() const { return m_codePage; }

    // The table file `name` stands for (see TableResolver), empty when none.
    QString resolveTable(const QString& name, bool bare) const;
    // Full path of a table file name inside the folder (for CREATE TABLE of a new file).
    QString tablePath(const QString& name) const;
    TableResolver resolver() const;

    // Creates the virtual tables a statement names (once per name).
    void attachTables(const QVector<TableRef>& tables);
    TableVtab* vtab(const QString& sqlName) const;
    const QHash<QString, TableVtab*>& vtabs() const { return m_vtabs; }

    // Prepares a user statement under the authorizer; EDBEngineError "Error SQL: ..." on failure.
    // Starts the statement's step budget when it holds a recursive WITH.
    sqlite3_stmt* prepareUser(const QString& sql);
    [[noreturn]] void throwLastError() const;
    // The connection's last error as the user reads it; an interrupted statement reads
    // "Consulta cancelada por el usuario", or why the engine stopped it; limits and memory
    // read in Spanish.
    static QString errorText(sqlite3* db);
    // The session a connection belongs to, or nullptr.
    static SqlSession* of(sqlite3* db);

    // `check(arg)` is called every kProgressSteps SQLite steps; non-zero interrupts the statement.
    void watch(int (*check)(void*), void* arg);
    // Whether the watcher asks to stop the running statement now (for work done outside
    // SQLite's steps, such as a virtual table ordering its rows).
    bool cancelRequested() const { return m_check && m_check(m_checkArg) != 0; }
    static constexpr int kProgressSteps = 20000;

    // Limits (see the class comment).
    static constexpr int kMaxValueBytes = 100'000'000;
    static constexpr int kMaxSqlBytes = 10'000'000;
    static constexpr qint64 kHeapLimitBytes = qint64(1) << 30;
    static constexpr qint64 kRecursiveStepBudget = 500'000'000;
    // The step budget of recursive statements (process-wide; tests lower it).
    static void setRecursiveStepBudget(qint64 steps);

    // For the module.
    QString pendingPath(int key) const { return m_pending.value(key); }
    void registerVtab(TableVtab* vt);
    void unregisterVtab(TableVtab* vt);

private:
    static int authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);
    static int progress(void* self);
    void applyLimits();

    QString m_folder;
    int m_codePage = 0;
    sqlite3* m_db = nullptr;
    QHash<int, QString> m_pending;
    QHash<QString, TableVtab*> m_vtabs; // key: upper-cased SQL name
    bool m_userMode = false;
    bool m_recursive = false;     // the statement being prepared holds a recursive WITH
    bool m_budgeted = false;      // the running statement counts its steps
    qint64 m_steps = 0;
    QString m_interruptReason;    // why the engine interrupted the statement, if it did
    int (*m_check)(void*) = nullptr;
    void* m_checkArg = nullptr;
};

} // namespace qb::sql
