// A table opened as a data set: DatabaseName is a folder and TableName a file name with
// its extension (.DBF, .DB, .TXT), or DatabaseName is an alias (TSession) and TableName
// a table of its database (a folder alias also accepts names without extension). Follows a named secondary order (IndexName), a
// filter (Filter/FilterOptions/Filtered) or the natural order with deleted records hidden.
#pragma once

#include "db/FilterExpression.h"
#include "db/IndexDefs.h"
#include "db/RecordBatch.h"
#include "db/TDataSet.h"
#include "db/TableLock.h"

#include <memory>
#include <string>
#include <vector>

namespace qb {

class Database;

class TTable : public TDataSet {
    Q_OBJECT
public:
    explicit TTable(QObject* parent = nullptr);
    ~TTable() override;

    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    QString TableName() const { return m_tableName; }
    void setTableName(const QString& name);
    // Full path of the table file (found ignoring case in the folder).
    QString FilePath() const;

    bool Exclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Code page to read and write text with instead of the table's own (0: the table's).
    int CodePage() const { return m_codePage; }
    void setCodePage(int codePage);

    QString IndexName() const { return m_indexName; }
    // "" for natural order; rebuilds the order at once when the table is open.
    void setIndexName(const QString& name);
    QStringList GetIndexNames() const;
    void AddIndex(const QString& name, const QStringList& fields, bool descending = false);
    void DeleteIndex(const QString& name);

    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void setFilterOptions(TFilterOptions options);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    // Re-reads the file, keeping the current record when it still exists.
    void Refresh();
    void ReleaseReadPages() override
    {
        if (m_driver) m_driver->releaseReadPages();
    }
    // Changes every record the table shows (filter and order as they are, listed before the
    // first write) as `batch` says, all or none: a failure puts the files back (journal or
    // copies) or rolls the server's transaction back, and raises EDBEngineError naming the
    // record. Filter and order are rebuilt once at the end; the cursor returns to its record,
    // or to the first when that one left the view. Returns the records changed.
    qint64 ChangeRecords(const RecordBatch& batch);
    // Removes every record. Works on a closed table or an open one.
    void EmptyTable();
    // Creates (or replaces) the table file with these fields; the table must be closed.
    void CreateTable(const QVector<FieldDef>& fields);
    // Deletes the table file and its companions (memo, schema, order definitions).
    void DeleteTable();
    bool Exists() const;

    // Holds the table's change lock (and the checks that come with it) from BeginChangeRun
    // to EndChangeRun, so a batch of posts takes it once instead of once per record. Other
    // processes wait for the run as for one write. EndChangeRun is also done by Close.
    void BeginChangeRun();
    void EndChangeRun();

    // Facts and warnings of the open file.
    TableInfo Info() const;
    QStringList Warnings() const;
    TableDriver* Driver() const { return m_driver.get(); }
    // Physical record of a 0-based row of the current order (-1 when out of range).
    qint64 GetBookmarkOfRow(qint64 row) { return internalRowExists(row) ? internalBookmark(row) : -1; }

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
    // What DatabaseName stands for now (a folder or a server alias).
    std::unique_ptr<Database> database() const;
    void checkClosed(const char* what) const;
    std::unique_ptr<TableDriver> openDriver(bool readOnly) const;
    void rebuildOrder();
    bool extendNatural(qint64 row);
    qint64 physOf(qint64 row);
    bool matchesFilter(qint64 phys) const;
    std::string keyOf(qint64 phys) const;
    qint64 placeInOrder(qint64 phys);
    void shiftAfterPhysicalDelete(qint64 phys);
    std::vector<qint64> listedRecords();
    void reopenAfterFailedChange(QString& problem);

    QString m_databaseName;
    QString m_tableName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    int m_codePage = 0;
    QString m_indexName;
    QString m_filter;
    TFilterOptions m_filterOptions;
    bool m_filtered = false;

    std::unique_ptr<TableDriver> m_driver;
    std::unique_ptr<FilterExpression> m_filterExpr;
    IndexDef m_index;
    std::vector<int> m_indexFields;
    bool m_materialized = false;   // m_rows holds the whole order
    // The driver orders (and filters) rows itself (server tables): rows are positions of its
    // view, or, when the engine checks a filter the server could not take whole, m_rows
    // lists the view's records that pass (m_materialized).
    bool m_view = false;
    std::vector<qint64> m_rows;    // row -> physical record
    qint64 m_scanned = 0;          // natural order: physical records examined so far
    TableLock m_useLock;     // shared while open, exclusive with Exclusive
    QByteArray m_fileStamp;  // the table file as the driver last saw it
    TableLock m_runLock;     // held from BeginChangeRun to EndChangeRun
    // Takes the exclusive change lock for one write and reopens the driver when another
    // process changed the file since it was opened or last written here.
    TableLock lockForChange();
};

} // namespace qb
