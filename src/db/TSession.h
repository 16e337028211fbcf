// The session: the configured aliases (docs/aliases.md) and the connections made through
// them. `Session()` is the program's one session. An alias names a folder of table files
// or a server database; passwords are never stored: they come from the client's own
// mechanisms or from the password prompt the program installs, and live in memory only.
#pragma once

#include "db/server/AliasConfig.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class ServerConnection;

class TSession {
public:
    // Asked when a server refuses a login without a password (or with the one given
    // before): fills `password` and returns true, or returns false to give up.
    using PasswordPrompt = std::function<bool(const AliasDef& alias, QString& password)>;

    // The aliases file; read again whenever it changes on disk.
    void setAliasFile(const QString& path);
    QString aliasFile() const { return m_file; }
    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }

    // Every configured alias, in the file's order.
    void GetAliasNames(QStringList& list);
    // The tables of an alias: file names without extension for a folder, user tables for
    // a server (no system tables). `pattern` ("" or a wildcard such as "CLI*") filters
    // names without regard to case. EDBEngineError when the alias is unknown or its
    // database cannot be reached.
    void GetTableNames(const QString& alias, const QString& pattern, bool extensions, bool systemTables, QStringList& list);

    // The alias of that name (without regard to case), if configured.
    std::optional<AliasDef> findAlias(const QString& name);
    // A usable alias; EDBEngineError when unknown or not usable.
    AliasDef alias(const QString& name);
    // True when `databaseName` is not a folder but the name of a server alias (what a
    // database name stands for in full: Database::forName).
    bool isServerDatabase(const QString& databaseName);
    // A new connection to a server alias (each data set holds its own).
    std::unique_ptr<ServerConnection> connect(const QString& aliasName);
    // Forgets the passwords kept in memory.
    void forgetPasswords() { m_passwords.clear(); }

private:
    void reload();

    QString m_file;
    QDateTime m_loadedStamp;
    qint64 m_loadedSize = -1;
    QVector<AliasDef> m_aliases;
    PasswordPrompt m_prompt;
    QHash<QString, QString> m_passwords; // upper-cased alias -> password given this run
};

TSession& Session();

} // namespace qb
