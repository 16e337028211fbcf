// dBASE / xBase table driver: reads dBASE II-7, FoxPro, Visual FoxPro and Clipper .DBF
// files with their .DBT/.FPT memos, and writes dBASE III/IV-style tables. The table file is
// memory-mapped and each value is decoded on demand, so value() and isDeleted() are const,
// stateless and cheap; writes go straight to the file (record first, then the header count).
#pragma once

#include <string>

#include "db/MappedFile.h"
#include "db/dbase/DbfMemoFile.h"
#include "db/TableDriver.h"

#include <QSet>

#include <memory>
#include <vector>

namespace qb {

class CodePage;

class DbfDriver : public TableDriver {
public:
    DbfDriver();
    ~DbfDriver() override;

    DriverAbilities abilities() const override { return {.deletesPhysically = false}; }
    void open(const QString& filePath, bool readOnly) override;
    void create(const QString& filePath, const QVector<FieldDef>& fields) override;
    void close() override;

    QString filePath() const override { return m_path; }
    const QVector<FieldDef>& fieldDefs() const override { return m_fieldDefs; }
    TableInfo info() const override;
    QStringList warnings() const override { return m_warnings; }

    qint64 physicalCount() const override { return m_count; }
    bool isDeleted(qint64 phys) const override;
    QVariant value(qint64 phys, int field) const override;
    void scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const override;

    bool isWritable(QString* reason = nullptr) const override;
    void updateRecord(qint64 phys, const RecordValues& values) override;
    // Writes only the fields whose `changed` flag is set (values of the others are not
    // looked at): an update that sets a few fields needs neither the record's other values
    // nor their encoding.
    void updateFields(qint64 phys, const RecordValues& values, const std::vector<bool>& changed) override;
    // Shortcuts for callers that want UTF-8 text and plain numbers rather than QVariants (SQL). A text (C)
    // field's value in UTF-8, trailing blanks cut: *data points into the record when the
    // bytes are plain ASCII, else into `buffer` (single-byte code pages only). A date (D)
    // field as 'yyyy-mm-dd' in out[0..9]. Both give what value() gives, converted; false
    // (use value()) for other fields and code pages, empty text, null or invalid values.
    bool utf8Text(qint64 phys, int field, std::string& buffer, const char** data, qsizetype* size) const;
    bool isoDate(qint64 phys, int field, char* out) const;
    // A numeric (N/F) field: 1 with *asInt, 2 with *asReal, as value() would give an int or
    // a double; 0 (use value()) for other fields and null values.
    int numberValue(qint64 phys, int field, int* asInt, double* asReal) const;
    qint64 appendRecord(const RecordValues& values) override;
    void deleteRecord(qint64 phys) override;
    void emptyTable() override;
    // Bulk mode buffers appended records (up to a few MB) and writes them with one header
    // update; records appended in bulk are readable once written (on flush or close).
    void setBulkMode(bool on) override;
    bool canAppendRawFrom(const TableDriver& source) const override;
    qint64 appendRawFrom(const TableDriver& source, qint64 phys) override;
    void releaseReadPages() override
    {
        m_file.releasePages();
        m_memo.releasePages();
    }
    // Observer of every in-place write and append to the table and memo files from now on
    // (see FileWriteObserver); an empty one removes it. Lets a caller keep what a series of
    // writes overwrote. emptyTable() and create() replace the files and are not observed.
    void setWriteObserver(const FileWriteObserver& observer);

    // How a field's bytes are stored; one decoder per kind.
    enum class Storage : quint8 {
        Text, Number, Date, Logical, Memo, Int32LE, Int32BE, Currency, DoubleLE, DoubleBE,
        JulianDateTime, BdeTimestamp, VarText, VarBinary, Unknown
    };
    struct Column {
        char type = 'C';
        Storage storage = Storage::Unknown;
        int offset = 0;        // within the record, after the deletion flag
        int length = 0;
        int decimals = 0;
        quint8 flags = 0;      // Visual FoxPro field flags
        int nullBit = -1;      // bit of _NullFlags that makes the value null
        int varBit = -1;       // bit of _NullFlags that says the length is in the last byte
        bool integerResult = false;
        bool binaryMemo = false;
    };
    // A memo a record write stores in the memo file before the record (its block number goes
    // into the field).
    struct PendingMemo {
        int field;
        QByteArray data;
        bool isText;
    };

private:
    void parseHeader(const uchar* d, qint64 size);
    void parseDbase2Header(const uchar* d, qint64 size);
    void finishColumns(const QVector<QByteArray>& rawNames, int recordLength, bool vfp);
    // The steps of finishColumns: the record length the fields agree with, their offsets,
    // the _NullFlags bits they borrow (returns the indexes of the visible columns), their
    // names and engine types, and the records the file really holds.
    int settleRecordLength(int recordLength);
    void placeColumns();
    QVector<int> lendNullBits(bool vfp);
    QString uniqueColumnName(const QByteArray& rawName, int number, QSet<QString>& used);
    FieldDef describeColumn(Column& c, const QString& name, bool vfp);
    void countRecords();
    void chooseCodePage(const uchar* d, qint64 size);
    void openMemo();
    QString fail(const QString& problem) const;
    [[noreturn]] void throwOpen(const QString& problem) const;
    [[noreturn]] void throwWrite(const QString& problem) const;

    const uchar* record(qint64 phys) const;
    QVariant decode(const uchar* rec, int field) const;
    QVariant memoValue(const Column& c, const char* p) const;

    void encodeRecord(QByteArray& rec, const RecordValues& values, const uchar* current,
                      QVector<PendingMemo>& memos, const std::vector<bool>* changed = nullptr) const;
    void encodeField(char* dst, int field, const QVariant& v, QVector<PendingMemo>& memos) const;
    void writeMemos(QByteArray& rec, QVector<PendingMemo>& memos);
    void writeHeaderCount(qint64 count);
    void requireWritable() const;
    QByteArray blankRecord() const;

    QString m_path;
    bool m_readOnly = true;
    QString m_notWritableReason;
    MappedFile m_file;
    DbfMemoFile m_memo;
    bool m_hasMemoFields = false;
    QString m_memoPath;

    quint8 m_version = 0;
    bool m_dbase2 = false;
    bool m_level7 = false;
    bool m_vfp = false;
    qint64 m_headerRecordCount = 0;
    qint64 m_count = 0;
    std::string m_bulkBuffer;  // appended records not yet written (bulk mode)
    qint64 m_bulkPending = 0;
    void flushBulk();
    qint64 m_headerLength = 0;
    int m_recordLength = 0;
    int m_nullFlagsOffset = -1;
    int m_nullFlagsLength = 0;
    quint8 m_ldid = 0;
    QByteArray m_ldName;

    const CodePage* m_codePage = nullptr;
    // UTF-8 of each byte 0x80..0xFF in m_utf8Page (a single-byte page): length, then bytes.
    const CodePage* m_utf8Page = nullptr;
    char m_utf8[128][4] = {};
    int m_codePageNumber = 1252;
    QString m_codePageSource;

    QVector<FieldDef> m_fieldDefs;
    QVector<Column> m_columns;
    QStringList m_warnings;
};

} // namespace qb
