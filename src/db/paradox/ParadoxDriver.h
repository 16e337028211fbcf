// Paradox .DB tables (versions 3.0 to 7), read and written by the project's own code: the
// header, the chain of data blocks, blobs in the .MB file, code pages and encrypted tables.
// open() maps the file and indexes every record's position, so value() is a stateless
// O(1) read. Writes keep blocks and header consistent; keyed tables only allow edits of
// non-key fields because their .PX primary index is not maintained.
#pragma once

#include "db/MappedFile.h"
#include "db/PageByteEncoder.h"
#include "db/RecordScan.h"
#include "db/TableDriver.h"
#include "db/paradox/ParadoxBlobFile.h"
#include "db/paradox/ParadoxFormat.h"

#include <memory>
#include <vector>

namespace qb {

class ParadoxDriver : public TableDriver {
public:
    ParadoxDriver();
    ~ParadoxDriver() override;

    DriverAbilities abilities() const override { return {.deletesPhysically = true}; }
    void open(const QString& filePath, bool readOnly) override;
    void create(const QString& filePath, const QVector<FieldDef>& fields) override;
    void close() override;

    QString filePath() const override { return m_path; }
    const QVector<FieldDef>& fieldDefs() const override { return m_fieldDefs; }
    TableInfo info() const override;
    QStringList warnings() const override { return m_warnings; }

    qint64 physicalCount() const override { return qint64(m_recordPos.size()); }
    bool isDeleted(qint64) const override { return false; }
    QVariant value(qint64 phys, int field) const override;
    void scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const override;

    bool isWritable(QString* reason = nullptr) const override;
    void updateRecord(qint64 phys, const RecordValues& values) override;
    qint64 appendRecord(const RecordValues& values) override;
    // Alpha, short, long, number, money, logical, date and time fields (ParadoxBulkWriter.cpp).
    bool appendScanned(const ScanValue* values, int n) override;
    void deleteRecord(qint64 phys) override;
    void emptyTable() override;
    // Bulk mode fills whole block images in memory and writes them a few MB at a time; the
    // header counts are written once, when it ends or the table closes.
    void setBulkMode(bool on) override;
    void releaseReadPages() override;

    // Facts of the open table for tools and tests.
    int blockSize() const { return m_blockSize; }
    bool isKeyed() const { return m_keyFields > 0; }
    bool isEncrypted() const { return m_encryption != 0; }

private:
    struct Field {
        quint8 code = 0;
        int size = 0;     // bytes in the record
        int offset = 0;   // from the start of the record
        int leader = 0;   // blobs: bytes of the leader before the 10-byte pointer
    };
    // A blob to store in the .MB file while a record is written.
    struct PendingBlob {
        int field;
        QByteArray data;
    };

    [[noreturn]] void fail(const QString& problem) const;
    void parseHeader();
    void readFieldNames(int namesStart);
    void chooseCodePage(int namesEnd);
    void decryptBlocks();
    void indexRecords();
    void openBlobFile();
    void syncView(); // m_data and m_size from the file, after opening and after each write

    QVariant decodeField(const uchar* rec, int field) const;
    QVariant readBlob(const uchar* p, const Field& f) const;
    QByteArray encodeRecord(const RecordValues& values, const QByteArray& base,
                            std::vector<PendingBlob>* blobs, bool appending) const;
    void encodeField(uchar* p, int field, const QVariant& v, std::vector<PendingBlob>* blobs,
                     bool appending) const;
    // A memo or blob field: up to its leader in the record, the rest queued for the .MB file;
    // returns why the value cannot be stored, or an empty text.
    QString encodeBlob(uchar* p, int field, const QVariant& v, bool empty, std::vector<PendingBlob>* blobs,
                       bool appending) const;
    void storeBlobs(QByteArray& record, const std::vector<PendingBlob>& blobs);
    void releaseBlobs(const uchar* record, const QByteArray* keep);
    void requireWritable(const char* action) const;
    void refuseIfKeyed(const QString& action) const;

    qint64 blockStart(quint32 block) const;
    int recordsInBlock(quint32 block) const;
    void writeAt(qint64 pos, const QByteArray& bytes);
    void writeBlockHeader(quint32 block, quint32 next, quint32 prev, int records);
    void writeHeaderCounts();
    // A record's bytes: in the file, or in a block image bulk mode still holds.
    const uchar* recordAt(qint64 phys) const;

    // Bulk mode (ParadoxBulkWriter.cpp). The new record goes into the last block's image or a
    // new block's; its blobs are stored once its place is sure (the table may be full).
    void bulkAppend(QByteArray& rec, const std::vector<PendingBlob>& blobs, quint32 autoInc);
    // Writes the held block images (and the link to them from the block before); on failure
    // the records they hold are dropped and the table keeps those written before.
    void flushBulk();
    int heldRecords(quint32 block) const;
    std::string m_bulkBlocks;      // images of blocks m_bulkFirst, m_bulkFirst + 1 ...
    quint32 m_bulkFirst = 0;       // 0: no block held
    quint32 m_bulkLinkFrom = 0;    // a written block whose next pointer must name m_bulkFirst
    size_t m_bulkRecordsBefore = 0, m_bulkChainBefore = 0;
    quint32 m_bulkFileBlocksBefore = 0, m_bulkAutoIncBefore = 0;
    // appendScanned: alpha text to the table's code page, built on first use for m_codec.
    PageByteEncoder m_alphaEncoder;
    int m_alphaEncoderPage = 0;
    QByteArray m_scanRecord;

    QString m_path;
    MappedFile m_file{MappedFile::InPlaceWrites::SystemCall}; // writes are whole blocks
    QByteArray m_decrypted;        // an encrypted table's blocks, decrypted (read-only)
    const uchar* m_data = nullptr; // the file's bytes: m_decrypted's or the mapped file's
    qint64 m_size = 0;
    bool m_readOnly = true;
    QString m_readOnlyReason;

    QVector<FieldDef> m_fieldDefs;
    std::vector<Field> m_fields;
    QStringList m_warnings;

    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    quint8 m_fileType = 0;
    quint8 m_version = 0;
    int m_keyFields = 0;
    quint32 m_encryption = 0;
    qint64 m_headerRecords = 0;
    quint32 m_autoInc = 0;
    quint32 m_fileBlocks = 0;      // blocks present in the file (data and free)
    quint32 m_firstFree = 0;
    bool m_hasAutoInc = false;

    px::TextCodec m_codec;
    // UTF-8 of each byte for the scan, built on its first use for m_codec's page (0: none).
    mutable Utf8ByteTable m_scanUtf8;
    mutable int m_scanUtf8Page = 0;
    QString m_codePageSource;

    std::vector<qint64> m_recordPos;  // file offset of each record, in chain order
    std::vector<quint32> m_chain;     // data block numbers in chain order

    std::unique_ptr<px::ParadoxBlobFile> m_blobs;
    bool m_hasBlobFields = false;
    bool m_blobFileMissing = false;
    QString m_blobPath;
};

} // namespace qb
