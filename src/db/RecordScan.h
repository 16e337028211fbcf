// The byte-level read path for loops over whole tables (cat --csv, the text export): each
// field of each record reaches the consumer as a decoded scalar or as bytes, without a
// QVariant or QString per value. Drivers decode straight from their record bytes; values
// are exactly what value() gives (damaged numbers and dates read as null alike).
#pragma once

#include "db/TableDriver.h"

#include <QVariant>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qb {

class TDataSet;
class TableDriver;

// One field's value as the scan hands it over.
struct ScanValue {
    enum Kind : quint8 {
        Null,
        Int,       // i: value() gives an int
        LargeInt,  // i: value() gives a qint64
        Real,      // d
        Bool,      // i: 0 or 1
        Date,      // i: Julian day
        Time,      // ms: milliseconds of the day
        DateTime,  // i: Julian day, ms: milliseconds of the day, utc: the QDateTime's spec
        Text,      // data/size: UTF-8, as value().toString().toUtf8()
        Bytes,     // data/size: the binary value
        Other      // other: value() itself (kinds the driver does not decode here)
    };
    Kind kind = Null;
    bool utc = false;
    qint64 i = 0;
    qint64 ms = 0;
    double d = 0;
    const char* data = nullptr;
    qsizetype size = 0;
    std::string buffer;   // holds data when it does not point into the table's bytes
    QVariant other;

    void setNull() { kind = Null; }
    void setText(const char* bytes, qsizetype n) { kind = Text; data = bytes; size = n; }
    // Copies into buffer (a converted text).
    void setOwnedText(std::string&& text);
    // Takes any value() result.
    void setVariant(const QVariant& v);
    // The value as value() gives it (tests, and consumers that need one QVariant).
    QVariant toVariant() const;
};

// Byte to UTF-8 for a single-byte code page: the converted text equals the page's decode().
class Utf8ByteTable {
public:
    // decodeByte(b) is the page's decoding of the single byte b.
    template <typename Decode>
    void build(Decode decodeByte)
    {
        m_asciiSame = true;
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QByteArray u = decodeByte(&c).toUtf8();
            m_len[b] = quint8(std::min<qsizetype>(u.size(), 4));
            std::memcpy(m_bytes[b], u.constData(), m_len[b]);
            if (b < 0x80 && (u.size() != 1 || u[0] != c)) m_asciiSame = false;
        }
        m_built = true;
    }
    bool built() const { return m_built; }
    // Sets v to the UTF-8 of the bytes: pointing at them when they are plain ASCII.
    void convert(const char* b, qsizetype n, ScanValue& v) const;

private:
    bool m_built = false;
    bool m_asciiSame = true;
    quint8 m_len[256] = {};
    char m_bytes[256][4] = {};
};

// Sets v to the UTF-8 of a text a page decodes with `decode` (multi-byte pages, UTF-8 with
// faulty sequences): through one QString, exactly as value() does.
void setTextFromString(ScanValue& v, const QString& text);

// Walks the rows of a data set in its current order (filter, range and secondary order as
// the data set shows them, deleted records left out), decoding the chosen fields of each.
// A table with a file driver is read through the driver's scanRecord(); any other data set
// through rowValue(). The data set must not change while the scan runs.
class RecordScan {
public:
    // fields: data set field indexes in the order wanted; empty means every field.
    explicit RecordScan(TDataSet& dataSet, std::vector<int> fields = {});

    // Moves to the next row (the first on the first call); false after the last.
    bool next();
    qint64 row() const { return m_row; }
    int fieldCount() const { return int(m_fields.size()); }
    const ScanValue& value(int i) const { return m_values[size_t(i)]; }

private:
    TDataSet& m_dataSet;
    class TTable* m_table = nullptr;
    const TableDriver* m_driver = nullptr;
    std::vector<int> m_fields;
    std::vector<ScanValue> m_values;
    qint64 m_row = -1;
    qint64 m_rows = -1;
};

} // namespace qb
