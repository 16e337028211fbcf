// The program's session: aliases read from the aliases file and connections to them.
#include "db/TSession.h"

#include "db/EDBEngineError.h"
#include "db/FolderDatabase.h"
#include "db/ServerDatabase.h"
#include "db/server/ServerConnection.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qb {

// Function-local static, so the one session is built on the first call and shared by every later
// call; C++ makes that first construction thread-safe.
TSession& Session()
{
    static TSession session;
    return session;
}

// Sets the loaded size to -1, which no real file size (0 or more) and no missing file (-2 in
// reload) can equal, so the next reload always reads the new file. Passwords given for the old
// file's aliases are dropped with it.
void TSession::setAliasFile(const QString& path)
{
    m_file = path;
    m_loadedSize = -1;
    m_aliases.clear();
    m_passwords.clear();
}

// Reads the file again only when its size or modification time differs from the last read. A
// missing file counts as size -2 with a null stamp, so it is loaded once and then not again until
// it appears.
void TSession::reload()
{
    const QFileInfo fi(m_file);
    const QDateTime stamp = fi.exists() ? fi.lastModified() : QDateTime();
    const qint64 size = fi.exists() ? fi.size() : -2;
    if (size == m_loadedSize && stamp == m_loadedStamp) return;
    m_aliases = loadAliases(m_file);
    m_loadedStamp = stamp;
    m_loadedSize = size;
}

void TSession::GetAliasNames(QStringList& list)
{
    reload();
    list.clear();
    for (const AliasDef& a : m_aliases) list << a.name;
}

std::optional<AliasDef> TSession::findAlias(const QString& name)
{
    reload();
    // Surrounding blanks are ignored and a blank name finds nothing; with duplicate names, the
    // first in file order wins.
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    for (const AliasDef& a : m_aliases)
        if (a.name.compare(wanted, Qt::CaseInsensitive) == 0) return a;
    return std::nullopt;
}

AliasDef TSession::alias(const QString& name)
{
    const auto a = findAlias(name);
    if (!a) throw EDBEngineError(QStringLiteral("El alias %1 no existe (archivo de alias: %2)").arg(name, m_file));
    // An alias the loader marked with a problem is found by findAlias but refused here, with the
    // problem text in the message.
    if (!a->problem.isEmpty()) throw EDBEngineError(QStringLiteral("El alias %1 no se puede usar: %2").arg(a->name, a->problem));
    return *a;
}

bool TSession::isServerDatabase(const QString& databaseName)
{
    // An existing directory is taken as a folder even if an alias has the same name.
    if (databaseName.isEmpty() || QFileInfo(databaseName).isDir()) return false;
    const auto a = findAlias(databaseName);
    return a && a->isServer();
}

std::unique_ptr<ServerConnection> TSession::connect(const QString& aliasName)
{
    const AliasDef a = alias(aliasName);
    if (!a.isServer()) throw EDBEngineError(QStringLiteral("El alias %1 es una carpeta de tablas, no una base de datos").arg(a.name));
    // Passwords are keyed by the upper-cased alias name, matching the case-insensitive lookup of
    // findAlias.
    const QString key = a.name.toUpper();
    QString password = m_passwords.value(key);
    // Attempt 0 uses the remembered password, which may be empty; each login refusal prompts and
    // retries. Traced: attempts 0, 1 and 2 fail and prompt, and attempt 3 rethrows, so at most
    // four tries and three prompts. Other errors, or no prompt installed, rethrow at once.
    for (int attempt = 0;; ++attempt) {
        try {
            auto c = std::make_unique<ServerConnection>(a, password);
            // A password is remembered only after a connection succeeds with it, and never when
            // empty.
            if (!password.isEmpty()) m_passwords.insert(key, password);
            return c;
        } catch (const EDBEngineError& e) {
            if (!ServerConnection::authenticationFailed(e.message()) || !m_prompt || attempt >= 3) throw;
            // Forgotten before prompting, so a refused password is not offered again if the user
            // gives up.
            m_passwords.remove(key);
            QString answer;
            if (!m_prompt(a, answer))
                throw EDBEngineError(QStringLiteral("Conexión con el alias %1 cancelada").arg(a.name));
            password = answer;
        }
    }
}

void TSession::GetTableNames(const QString& aliasName, const QString& pattern, bool extensions, bool systemTables, QStringList& list)
{
    Q_UNUSED(systemTables); // system tables are never listed
    list.clear();
    const AliasDef a = alias(aliasName);
    QStringList names = a.isServer() ? ServerDatabase(a.name).tableNames(extensions)
                                     : FolderDatabase(a.path, a.tableFormat, a.name).tableNames(extensions);
    if (!pattern.isEmpty()) {
        // The wildcard must match the whole name, without regard to case: "CLI*" keeps "clientes"
        // and drops "xcli".
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
        names.removeIf([&re](const QString& n) { return !re.match(n).hasMatch(); });
    }
    list = names;
}

} // namespace qb
