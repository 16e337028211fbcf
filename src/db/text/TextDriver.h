// Driver for text tables: a .TXT data file, one record per line, described by a .SCH schema
// of the same base name (VARYING: separated and delimited fields; FIXED: fields cut by
// offset and width), or, without a schema, by the separator and header found in the file.
// The file is held in memory with an index of line starts; lines are parsed on demand.
#pragma once

#include "db/PageByteEncoder.h"
#include "db/RecordScan.h"
#include "db/TableDriver.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

namespace qb {

class CodePage;

class TextDriver : public TableDriver {
public:
    DriverAbilities abilities() const override { return {.deletesPhysically = true}; }
    void open(const QString& filePath, bool readOnly) override;
    void create(const QString& filePath, const QVector<FieldDef>& fields) override;
    void close() override;

    QString filePath() const override { return m_path; }
    const QVector<FieldDef>& fieldDefs() const override { return m_fields; }
    TableInfo info() const override { return m_info; }
    QStringList warnings() const override { return m_warnings; }

    qint64 physicalCount() const override { return slotCount() - m_deletedSlots.size(); }
    bool isDeleted(qint64) const override { return false; }
    // Not thread-safe: keeps the last parsed line in a one-line cache.
    QVariant value(qint64 phys, int field) const override;
    void readRecord(qint64 phys, RecordValues& out) const override;
    // Fields split in bytes, text through the code page's byte table, numbers, dates and
    // logicals parsed straight from their bytes (TextDriverScan.cpp); values as value() gives.
    void scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const override;

    bool isWritable(QString* reason = nullptr) const override;
    void updateRecord(qint64 phys, const RecordValues& values) override;
    qint64 appendRecord(const RecordValues& values) override;
    // Bulk mode, VARYING tables with a schema: the line built as bytes (TextBulkWriter.cpp).
    bool appendScanned(const ScanValue* values, int n) override;
    void deleteRecord(qint64 phys) override;
    void emptyTable() override;
    // Bulk mode collects appended lines and writes them in large pieces (one fsync each);
    // updated and deleted lines wait in memory for one rewrite when bulk mode ends.
    void setBulkMode(bool on) override;

    // Path of the .SCH file in use; empty for a table without schema.
    QString schemaPath() const { return m_schemaPath; }
    // Lines checked at open for malformed records; problems further down read as null.
    static constexpr qint64 kValidatedLines = 10000;

private:
    struct LineIssues {
        int fieldsFound = 0;
        int split = 0;
        QStringList badFields;
    };

    void reset();
    void openWithSchema(const QString& schemaPath);
    void openWithoutSchema();
    void chooseCodePage(int declared, const QString& declaredSource);
    void indexLines();
    void validateLines(qint64 limit);
    void parseLine(qint64 phys, RecordValues& out, LineIssues* issues) const;
    QByteArray lineBytes(qint64 phys) const;
    QByteArray encodeRecord(const RecordValues& values) const;
    void requireWritable(const char* operation) const;
    void rewrite(const QByteArray& contents);
    void growSizes(const RecordValues& values);
    QString lineWarning(qint64 fileLine, const QString& problem) const;

    QString m_path;
    QString m_schemaPath;
    bool m_open = false;
    bool m_readOnly = true;
    bool m_hasSchema = false;
    bool m_fixed = false;
    bool m_header = false;
    bool m_singleColumn = false;
    char m_separator = ',';
    char m_delimiter = '"';
    QVector<FieldDef> m_fields;
    QVector<int> m_widths;
    QVector<int> m_offsets;
    const CodePage* m_codePage = nullptr;
    TableInfo m_info;
    QStringList m_warnings;
    QString m_readOnlyReason;

    QByteArray m_data;          // the whole data file
    qsizetype m_bodyStart = 0;  // first byte of record 0 (after a BOM and a header line)
    int m_firstLineNumber = 1;  // 1-based line number of record 0 in the file
    // Start of each record line, plus one entry: the end of the last record's line (line end
    // included). Anything after that is trailing blank lines.
    QVector<qsizetype> m_lineStart;

    mutable qint64 m_cachedPhys = -1;
    QByteArray m_pending;      // appended lines not yet written (bulk mode)
    // Bulk mode: updated lines (without line end) by slot, written by one rewrite at the end.
    QHash<qint64, QByteArray> m_changedLines;
    // Bulk mode: deleted slots, ascending. A slot is a line of m_data (an index of m_lineStart);
    // record numbers skip the deleted slots, as if their lines were already gone.
    QVector<qint64> m_deletedSlots;
    qint64 slotCount() const { return m_lineStart.isEmpty() ? 0 : m_lineStart.size() - 1; }
    qint64 slotOf(qint64 phys) const;
    void flushPending();
    // m_data with the changed lines in place and the deleted ones left out (nothing written).
    QByteArray contentsWithChanges() const;
    void foldChangedLines();
    // Appends bytes to the file and syncs it; on failure the file is cut back.
    void appendToFile(const QByteArray& bytes);
    mutable RecordValues m_cachedValues;

    // The byte-level scan: UTF-8 of each byte of a single-byte page, built on first use for
    // m_codePage; field spans of the line and the unquoted bytes of delimited fields.
    mutable Utf8ByteTable m_scanUtf8;
    mutable const CodePage* m_scanUtf8Page = nullptr;
    struct FieldSpan {
        qsizetype offset = 0;
        qsizetype size = 0;
        bool unquoted = false; // in m_scanUnquoted rather than in the line
    };
    mutable std::vector<FieldSpan> m_scanSpans;
    mutable std::string m_scanUnquoted;
    void splitSpans(const char* line, qsizetype len, int needed) const;
    void scanField(int field, const char* bytes, qsizetype size, ScanValue& v) const;

    // appendScanned: text to the code page, the line being built, writability checked once
    // per bulk run.
    PageByteEncoder m_lineEncoder;
    const CodePage* m_lineEncoderPage = nullptr;
    std::string m_scanLine;
    bool m_bulkWritable = false;
};

} // namespace qb
