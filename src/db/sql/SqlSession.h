// One SQLite connection over a database folder: the "qbtable" module, the QBDATE
// collation, Unicode UPPER/LOWER, an authorizer that keeps user statements to reading and
// changing the folder's tables, and one virtual table per table file a statement names.
#pragma once

#include "SqlRewriter.h"

#include <QHash>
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

    // The folder a DatabaseName stands for (today a folder path; aliases come here later).
    // EDBEngineError when it is not an existing folder.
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
    sqlite3_stmt* prepareUser(const QString& sql);
    [[noreturn]] void throwLastError() const;
    // The connection's last error as the user reads it; an interrupted statement reads
    // "Consulta cancelada por el usuario".
    static QString errorText(sqlite3* db);

    // For the module.
    QString pendingPath(int key) const { return m_pending.value(key); }
    void registerVtab(TableVtab* vt);
    void unregisterVtab(TableVtab* vt);

private:
    static int authorize(void* self, int action, const char* a, const char* b, const char* db, const char* trigger);

    QString m_folder;
    int m_codePage = 0;
    sqlite3* m_db = nullptr;
    QHash<int, QString> m_pending;
    QHash<QString, TableVtab*> m_vtabs; // key: upper-cased SQL name
    bool m_userMode = false;
};

} // namespace qb::sql
