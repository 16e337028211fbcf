// Table files in a folder: found ignoring case, opened by the driver their extension picks,
// with their order definitions in the file beside them and locks on the files.
#include "db/FolderDatabase.h"

#include "db/DriverRegistry.h"
#include "db/EDBEngineError.h"
#include "db/TableLock.h"
#include "db/sql/InterruptedChange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qb {

// Only stores the three strings; whether the folder exists is checked later, by openTable and
// tableNames.
FolderDatabase::FolderDatabase(const QString& folder, const QString& tableFormat, const QString& databaseName)
    : m_folder(folder), m_tableFormat(tableFormat), m_name(databaseName)
{
}

QString FolderDatabase::tablePath(const QString& tableName) const
{
    // An empty name gives an empty path, so tableExists is false for it and indexes returns no
    // definitions.
    if (tableName.isEmpty()) return QString();
    if (QFileInfo(tableName).isAbsolute()) return resolvePathCaseInsensitive(tableName);
    // A name is first looked up as written. Only when that file is missing, the name has no
    // extension and the alias has a table format is the format added. For example, "clientes" in
    // an alias of format "DBF" resolves to the file matching "clientes.DBF" in any case.
    QString path = resolveFileCaseInsensitive(m_folder, tableName);
    if (!QFileInfo::exists(path) && QFileInfo(tableName).suffix().isEmpty() && !m_tableFormat.isEmpty())
        path = resolveFileCaseInsensitive(m_folder, tableName + QLatin1Char('.') + m_tableFormat);
    return path;
}

bool FolderDatabase::tableExists(const QString& tableName) const
{
    return QFileInfo::exists(tablePath(tableName));
}

std::unique_ptr<TableDriver> FolderDatabase::openTable(const QString& tableName, bool readOnly, int codePage) const
{
    // An absolute table name is still opened when the database folder is not a directory.
    if (!QFileInfo(m_folder).isDir() && !QFileInfo(tableName).isAbsolute())
        throw EDBEngineError(QStringLiteral("No se puede abrir la tabla %1: la base de datos %2 no existe: no es una carpeta ni un alias").arg(tableName, m_name));
    const QString path = tablePath(tableName);
    auto driver = createDriverForPath(path);
    // The type is checked before existence, so a missing file with an unknown extension reports
    // the type, not that it is missing.
    if (!driver)
        throw EDBEngineError(QStringLiteral("No se reconoce el tipo de la tabla %1 (se esperaba .DBF, .DB o .TXT)").arg(path));
    if (!QFileInfo::exists(path))
        throw EDBEngineError(QStringLiteral("La tabla %1 no existe").arg(path));
    // Runs before the driver opens the file and is told whether the table is opened for writing.
    sql::recoverInterruptedChange(path, !readOnly);
    // Set before open, so open already has the override.
    driver->setCodePageOverride(codePage);
    driver->open(path, readOnly);
    return driver;
}

void FolderDatabase::createTable(const QString& tableName, const QVector<FieldDef>& fields, int codePage) const
{
    const QString path = tablePath(tableName);
    auto driver = createDriverForPath(path);
    if (!driver)
        throw EDBEngineError(QStringLiteral("No se reconoce el tipo de la tabla %1 (se esperaba .DBF, .DB o .TXT)").arg(path));
    if (fields.isEmpty())
        throw EDBEngineError(QStringLiteral("No se puede crear la tabla %1 sin campos").arg(path));
    driver->setCodePageOverride(codePage);
    driver->create(path, fields);
    // The new file is closed at once; nothing of it stays open after createTable returns.
    driver->close();
    // Definitions left from an earlier table of the same path are dropped, since their field names
    // refer to the old fields.
    IndexDefs::removeAll(path);
}

void FolderDatabase::deleteTable(const QString& tableName) const
{
    const QString path = tablePath(tableName);
    if (!QFileInfo::exists(path))
        throw EDBEngineError(QStringLiteral("La tabla %1 no existe").arg(path));
    const QFileInfo fi(path);
    const QString base = fi.completeBaseName();
    const QDir dir = fi.dir();
    // Gathered while the table file still exists, before anything is removed.
    const QStringList companions = companionExtensions(path);
    // Refused while another process has the table open or changes it.
    const TableLock use = TableLock::acquire(path, TableLock::Use, TableLock::Exclusive, 0);
    // Both locks live until the function returns, so they cover removing the table file, its
    // companions and the definitions file.
    const TableLock change = TableLock::acquire(path, TableLock::Change, TableLock::Exclusive, 0);
    // If this fails, companions and definitions stay in place; a companion that cannot be removed
    // raises no error.
    if (!QFile::remove(path))
        throw EDBEngineError(QStringLiteral("No se puede borrar la tabla %1").arg(path));
    for (const QString& ext : companions) {
        const QString c = resolveFileCaseInsensitive(dir.path(), base + QLatin1Char('.') + ext);
        if (QFileInfo::exists(c)) QFile::remove(c);
    }
    IndexDefs::removeAll(path);
}

QStringList FolderDatabase::tableNames(bool extensions) const
{
    const QDir dir(m_folder);
    if (!dir.exists()) throw EDBEngineError(QStringLiteral("La carpeta %1 del alias %2 no existe").arg(m_folder, m_name));
    QStringList names;
    // Files are listed by name ignoring case, and the suffix test is case-blind too. Without
    // extensions the complete base name is kept, so "a.b.dbf" gives "a.b".
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString suffix = QFileInfo(file).suffix().toUpper();
        if (suffix != QLatin1String("DBF") && suffix != QLatin1String("DB") && suffix != QLatin1String("TXT")) continue;
        names << (extensions ? file : QFileInfo(file).completeBaseName());
    }
    return names;
}

QVector<IndexDef> FolderDatabase::indexes(const QString& tableName, TableDriver* open) const
{
    Q_UNUSED(open); // the definitions file is read even while the table is open
    const QString path = tablePath(tableName);
    return path.isEmpty() ? QVector<IndexDef>() : IndexDefs::load(path);
}

void FolderDatabase::addIndex(const QString& tableName, const IndexDef& def, TableDriver* open) const
{
    Q_UNUSED(open);
    // The path is resolved as in tablePath; IndexDefs validates the name and refuses duplicates.
    IndexDefs::add(tablePath(tableName), def);
}

void FolderDatabase::dropIndex(const QString& tableName, const QString& indexName, TableDriver* open) const
{
    Q_UNUSED(open);
    IndexDefs::remove(tablePath(tableName), indexName);
}

} // namespace qb
