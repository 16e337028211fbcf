// A folder of table files as a database: a folder path, or the folder of a folder alias
// whose tables may be named without extension (the alias's table format is added).
#pragma once

#include "db/Database.h"

namespace qb {

class FolderDatabase : public Database {
public:
    // `tableFormat`: extension a folder alias gives names without one ("DBF", "DB"), empty for
    // a plain folder. `databaseName`: the name as the user wrote it, for messages.
    FolderDatabase(const QString& folder, const QString& tableFormat, const QString& databaseName);

    bool isServer() const override { return false; }
    QString folder() const override { return m_folder; }
    QString tablePath(const QString& tableName) const override;
    bool tableExists(const QString& tableName) const override;
    std::unique_ptr<TableDriver> openTable(const QString& tableName, bool readOnly, int codePage) const override;
    void createTable(const QString& tableName, const QVector<FieldDef>& fields, int codePage) const override;
    void deleteTable(const QString& tableName) const override;
    QStringList tableNames(bool extensions) const override;

    QVector<IndexDef> indexes(const QString& tableName, TableDriver* open) const override;
    void addIndex(const QString& tableName, const IndexDef& def, TableDriver* open) const override;
    void dropIndex(const QString& tableName, const QString& indexName, TableDriver* open) const override;

private:
    QString m_folder;
    QString m_tableFormat;
    QString m_name;
};

} // namespace qb
