// The database a DatabaseName stands for: a folder of table files (a folder path or a folder
// alias) or a server alias. It answers what differs between the two for one table: its file,
// whether it exists, opening, creating and deleting it, its indexes, and the database's tables.
// forName() is the one place where a DatabaseName is resolved through the aliases.
#pragma once

#include "db/IndexDefs.h"
#include "db/TableDriver.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace qb {

class Database {
public:
    virtual ~Database() = default;

    // What `databaseName` stands for now (the aliases file is read again when it changed):
    // an existing folder of that name, else the alias of that name, else a folder path; an
    // empty name is the current folder. EDBEngineError for a folder alias that cannot be used.
    static std::unique_ptr<Database> forName(const QString& databaseName);

    virtual bool isServer() const = 0;
    // The folder of the table files; empty for a server database.
    virtual QString folder() const = 0;
    // Full path of a table's file, found ignoring case (a folder alias adds its table format to
    // a name without extension when only that file exists); empty for a server table.
    virtual QString tablePath(const QString& tableName) const = 0;
    virtual bool tableExists(const QString& tableName) const = 0;
    // The table opened by its driver (`codePage` as in TableDriver::setCodePageOverride, for
    // table files); EDBEngineError naming what is missing or refused.
    virtual std::unique_ptr<TableDriver> openTable(const QString& tableName, bool readOnly, int codePage) const = 0;
    // Creates (or replaces) a table file; a server refuses (its tables are made by statements).
    virtual void createTable(const QString& tableName, const QVector<FieldDef>& fields, int codePage) const = 0;
    // Deletes a table file with its companions and order definitions; a server refuses.
    virtual void deleteTable(const QString& tableName) const = 0;
    // The database's tables: file names of table files (without extension unless
    // `extensions`) or the server's user tables.
    virtual QStringList tableNames(bool extensions) const = 0;

    // A table's index definitions, adding and removing one. `open` is the table's open driver,
    // or null when the table is closed (a server's table is then opened for the call).
    virtual QVector<IndexDef> indexes(const QString& tableName, TableDriver* open) const = 0;
    virtual void addIndex(const QString& tableName, const IndexDef& def, TableDriver* open) const = 0;
    virtual void dropIndex(const QString& tableName, const QString& indexName, TableDriver* open) const = 0;
};

} // namespace qb
