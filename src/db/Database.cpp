// Resolving a DatabaseName: a folder first, then an alias of that name, else a folder path.
#include "db/Database.h"

#include "db/EDBEngineError.h"
#include "db/FolderDatabase.h"
#include "db/ServerDatabase.h"
#include "db/TSession.h"

#include <QFileInfo>

namespace qb {

std::unique_ptr<Database> Database::forName(const QString& databaseName)
{
    // The third argument of every returned database is the name exactly as given; an empty name
    // opens the current folder.
    if (databaseName.isEmpty()) return std::make_unique<FolderDatabase>(QStringLiteral("."), QString(), databaseName);
    // An existing directory wins over an alias of the same name, so the aliases are looked up only
    // when no such folder exists.
    if (QFileInfo(databaseName).isDir()) return std::make_unique<FolderDatabase>(databaseName, QString(), databaseName);
    const auto alias = Session().findAlias(databaseName);
    // With no alias of that name, the name is taken as a folder path even when no such folder
    // exists.
    if (!alias) return std::make_unique<FolderDatabase>(databaseName, QString(), databaseName);
    // A server alias is returned before its problem is checked, so a problem refuses only folder
    // aliases.
    if (alias->isServer()) return std::make_unique<ServerDatabase>(databaseName);
    if (!alias->problem.isEmpty())
        throw EDBEngineError(QStringLiteral("El alias %1 no se puede usar: %2").arg(alias->name, alias->problem));
    return std::make_unique<FolderDatabase>(alias->path, alias->tableFormat, databaseName);
}

} // namespace qb
