// The interface every table format implements (dBASE, Paradox, text files, server tables;
// DriverRegistry picks a file's driver). Drivers read and write physical records; ordering,
// filtering and cursors live in the data set layer above.
#pragma once

#include "db/FieldType.h"
#include "db/IndexDefs.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

namespace qb {

struct ScanValue;
class FilterExpression;

// One column of a table as the engine sees it.
struct FieldDef {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;          // characters for text, total digits (width) for numbers, 0 otherwise
    int decimals = 0;      // digits after the point for numbers; 0 otherwise
    bool required = false;
    QString nativeType;    // the format's own type code: "C", "N", "A", "$", "CHAR" ...
};

// Facts about an open table file, as shown by `quillbrook-cli info`.
struct TableInfo {
    QString format;        // "dBASE", "Paradox", "Text"
    QString version;       // "dBASE III+ with memo (0x83)", "Paradox 7", "VARYING"
    int codePage = 0;      // Windows code page number; 65001 for UTF-8
    QString codePageSource;// "language driver 0x57", ".cpg file", "default", "set by caller"
    qint64 headerRecordCount = -1; // what the header claims, -1 if the format has none
};

// Values travel as QVariant: null is an invalid QVariant; text is QString; integers are
// int (qint64 for ftLargeint); ftFloat/ftCurrency/ftBCD are double; ftBoolean bool;
// ftDate QDate; ftTime QTime; ftDateTime/ftTimeStamp QDateTime; binary data QByteArray.
using RecordValues = QVector<QVariant>;

// What a kind of table can do, as data: one answer of the driver instead of a yes/no
// question per ability. Facts of the format or the database, not of one open file (whether
// this file can be written now is isWritable()'s answer).
struct DriverAbilities {
    // deleteRecord() removes the slot, so later physical indices shift down by one (Paradox,
    // text, server); false when it only marks the record deleted (dBASE).
    bool deletesPhysically = false;
    // The database keeps its own indexes: their definitions, creation, removal and order come
    // from the driver (serverIndexes() ...) instead of the definitions file beside a table file.
    bool ownIndexes = false;
    // The table is a file on disk: table locks and the file's change stamp apply to it.
    bool inFile = true;
};

class TableDriver {
public:
    virtual ~TableDriver() = default;

    virtual DriverAbilities abilities() const = 0;

    // Code page to use instead of the one the file declares (0: the file's own).
    // Must be called before open()/create().
    void setCodePageOverride(int codePage) { m_codePageOverride = codePage; }
    int codePageOverride() const { return m_codePageOverride; }

    // Opens an existing table file. Throws EDBEngineError naming the file and the problem.
    // readOnly: nothing is ever written to the files. Damage that can be worked around is
    // reported through warnings() instead of failing.
    virtual void open(const QString& filePath, bool readOnly) = 0;
    // Creates (or replaces, through a temporary file and a rename) a table file with these
    // fields, then leaves it open for writing. Throws EDBEngineError when a definition
    // cannot be stored in the format (name too long, unsupported type ...).
    virtual void create(const QString& filePath, const QVector<FieldDef>& fields) = 0;
    virtual void close() = 0;

    virtual QString filePath() const = 0;
    virtual const QVector<FieldDef>& fieldDefs() const = 0;
    virtual TableInfo info() const = 0;
    // Problems found on open ("memo file missing: memos read as empty" ...).
    virtual QStringList warnings() const = 0;

    // Number of physical record slots, deleted ones included. Indices run 0..count-1.
    virtual qint64 physicalCount() const = 0;
    // True when slot `phys` holds a record marked deleted (hidden from data sets).
    virtual bool isDeleted(qint64 phys) const = 0;
    // One field's value of one record; never throws for damaged data (gives null).
    virtual QVariant value(qint64 phys, int field) const = 0;
    // All values of one record into `out` (resized to the field count).
    virtual void readRecord(qint64 phys, RecordValues& out) const;
    // Fields fields[0..n) of record `phys` into out[0..n), decoded as value() gives them but
    // without a QVariant per value where the driver can (see db/RecordScan.h). This one goes
    // through value().
    virtual void scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const;

    // Writing. isWritable() says whether writes are possible and, if not, why.
    virtual bool isWritable(QString* reason = nullptr) const = 0;
    // Each write is durable when it returns: the file opens consistently afterwards.
    // A value that does not fit its field throws EDBEngineError and changes nothing.
    virtual void updateRecord(qint64 phys, const RecordValues& values) = 0;
    // Writes only the fields whose `changed` flag is set (the values of the others are not
    // looked at). This one reads the record and writes it whole; dBASE writes the fields alone.
    virtual void updateFields(qint64 phys, const RecordValues& values, const std::vector<bool>& changed);
    // Returns the new record's physical index.
    virtual qint64 appendRecord(const RecordValues& values) = 0;
    // Marks deleted (dBASE) or removes the record (Paradox, text): see abilities().
    virtual void deleteRecord(qint64 phys) = 0;
    // Removes every record; goes through a temporary file and a rename.
    virtual void emptyTable() = 0;
    // Bulk loading (batch copy into a new file): while on, a driver may buffer appended
    // records and defer header updates; everything is on disk and consistent again when
    // it is switched off or the table is closed. Off by default.
    virtual void setBulkMode(bool on) { m_bulk = on; }
    bool bulkMode() const { return m_bulk; }
    // Fast batch copy: true when records of `source` can be appended byte for byte (same
    // driver, same record layout and code page, no memo files to rewrite).
    virtual bool canAppendRawFrom(const TableDriver& source) const { Q_UNUSED(source); return false; }
    // Appends record `phys` of `source` unchanged; only valid when canAppendRawFrom() said so.
    virtual qint64 appendRawFrom(const TableDriver& source, qint64 phys) { Q_UNUSED(source); Q_UNUSED(phys); return -1; }
    // Batch copy: appends the record whose values are values[0..n) of a byte-level scan
    // (db/RecordScan.h), encoded straight from them into the record's bytes. Takes only
    // values that coerceValue() would hand to appendRecord() unchanged (null, a number for a
    // number field, a text for a text field ...) and that fit; answers false without writing
    // anything for any other record, which the caller then appends through appendRecord()
    // with QVariants. The bytes written are those appendRecord() writes for the same values.
    virtual bool appendScanned(const ScanValue* values, int n) { Q_UNUSED(values); Q_UNUSED(n); return false; }

    // Databases with transactions (server tables): the writes between begin and commit are
    // kept or undone as a whole. File tables answer false to begin and undo through ChangeUndo.
    virtual bool beginTransaction() { return false; }
    virtual void commitTransaction() {}
    virtual void rollbackTransaction() {}

    // Databases that keep their own indexes (abilities().ownIndexes, server tables): the
    // index definitions, their creation and removal, and the order of an index.
    virtual QVector<IndexDef> serverIndexes() const { return {}; }
    virtual void createServerIndex(const IndexDef& def) { Q_UNUSED(def); }
    virtual void dropServerIndex(const QString& name) { Q_UNUSED(name); }
    // Physical records in the index's order, as the database sorts them; false when the
    // database cannot give them (the data set sorts the records itself then).
    virtual bool serverOrder(const IndexDef& def, std::vector<qint64>& rows) const { Q_UNUSED(def); Q_UNUSED(rows); return false; }

    // A hint from long walks that do much work per record (form printing): memory held for
    // the records read so far may be given back, to be read again when needed. Table files
    // give back their mapped pages (MappedFile::releasePages); other drivers keep theirs.
    virtual void releaseReadPages() {}

    // Databases that order and filter rows themselves and read them in windows (server
    // tables with a primary key): the data set follows rows of the driver's view by
    // position instead of listing physical records. setView answers false when the driver
    // has no views. `order` (null: the table's key) is an index of serverIndexes();
    // `filter` may be null; *filterWhole tells whether the server evaluates all of the
    // filter (else the data set checks each row of the view too). The view is read again
    // from the database at every call.
    virtual bool setView(const IndexDef* order, const FilterExpression* filter, bool* filterWhole)
    {
        Q_UNUSED(order); Q_UNUSED(filter); Q_UNUSED(filterWhole);
        return false;
    }
    // Rows of the view (a COUNT(*) at setView, kept up to date by this driver's writes).
    virtual qint64 viewCount() const { return 0; }
    // The physical record at a 0-based row of the view, -1 beyond its end.
    virtual qint64 viewRecord(qint64 row) const { Q_UNUSED(row); return -1; }
    // The row of a record in the view, -1 when it is not in it (deleted, filtered out).
    virtual qint64 viewRowOf(qint64 phys) const { Q_UNUSED(phys); return -1; }

protected:
    int m_codePageOverride = 0;
    bool m_bulk = false;
};

// A result column's name made unique among `taken` (upper-cased names already used):
// the name itself, else NAME_1, NAME_2 ... (two columns of one name in a join). Adds it.
QString uniqueFieldName(const QString& name, QSet<QString>& taken);

// Extensions of the files that belong to a table file beside it, by its format:
// DBT/FPT/CPG/MDX/CDX for .DBF, MB/PX/VAL for .DB, SCH for text tables.
QStringList companionExtensions(const QString& tablePath);
// True for the extensions the text driver handles (.TXT, .CSV, .ASC).
bool isTextTablePath(const QString& tablePath);
// The path of an existing file in `dir` whose name matches `fileName` ignoring case,
// or dir/fileName when none exists.
QString resolveFileCaseInsensitive(const QString& dir, const QString& fileName);
// Same for a full path: the folder part is taken as is, the file name matched ignoring case.
QString resolvePathCaseInsensitive(const QString& filePath);

} // namespace qb
