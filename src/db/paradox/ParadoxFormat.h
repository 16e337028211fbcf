// Paradox .DB table format facts shared by the reader and the writer: field type codes,
// header offsets, the codecs of stored values (big-endian numbers with the sign bit
// flipped, day numbers, BCD) and the code page of a table (code page word or sort order).
// Pure functions over byte buffers: no file access here.
#pragma once

#include "db/FieldType.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace qb {
class CodePage;
}

namespace qb::px {

// Field type codes of the header's field array.
enum FieldCode : quint8 {
    CodeAlpha = 0x01,
    CodeDate = 0x02,
    CodeShort = 0x03,
    CodeLong = 0x04,
    CodeMoney = 0x05,
    CodeNumber = 0x06,
    CodeLogical = 0x09,
    CodeMemo = 0x0C,
    CodeBlob = 0x0D,
    CodeFmtMemo = 0x0E,
    CodeOle = 0x0F,
    CodeGraphic = 0x10,
    CodeTime = 0x14,
    CodeTimestamp = 0x15,
    CodeAutoInc = 0x16,
    CodeBcd = 0x17,
    CodeBytes = 0x18,
};

// Offsets in the table header (little-endian words unless noted).
namespace hdr {
constexpr int RecordSize = 0x00;
constexpr int HeaderSize = 0x02;
constexpr int FileType = 0x04;     // byte
constexpr int BlockSizeKb = 0x05;  // byte
constexpr int NumRecords = 0x06;   // 32 bits
constexpr int UsedBlocks = 0x0A;
constexpr int FileBlocks = 0x0C;
constexpr int FirstBlock = 0x0E;
constexpr int LastBlock = 0x10;
constexpr int NumFields = 0x21;
constexpr int KeyFields = 0x23;
constexpr int Encryption1 = 0x25;  // 32 bits
constexpr int SortOrder = 0x29;    // byte
constexpr int ChangeCount1 = 0x2D; // byte
constexpr int WriteProtected = 0x38; // byte
constexpr int Version = 0x39;      // byte
constexpr int MaxBlocks = 0x3A;
constexpr int AutoInc = 0x49;      // 32 bits: the last value handed out
constexpr int FirstFreeBlock = 0x4D;
constexpr int RealHeaderSize = 0x51;
constexpr int FixedPartV3 = 0x58;  // field array of 3.x tables
constexpr int VersionWord1 = 0x58; // 4.0 and later from here on
constexpr int VersionWord2 = 0x5A;
constexpr int Encryption2 = 0x5C;  // 32 bits
constexpr int HiFieldId = 0x64;
constexpr int FieldNumbersRel = 0x66; // offset of fieldNumbers minus 0x58
constexpr int CodePageWord = 0x6A;
constexpr int SortOrderIdRel = 0x6E;  // offset of the sort order name minus 0x58
constexpr int FixedPartV4 = 0x78;  // field array of 4.0+ tables
} // namespace hdr

constexpr int kBlockHeaderSize = 6;
constexpr int kBlobPointerSize = 10;
constexpr int kBcdSize = 17;
constexpr int kMaxFields = 255;
constexpr int kMaxBlocks = 0xFFFF;

inline quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
inline quint32 le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline void putLe16(uchar* p, quint32 v) { p[0] = uchar(v); p[1] = uchar(v >> 8); }
inline void putLe32(uchar* p, quint32 v)
{
    p[0] = uchar(v); p[1] = uchar(v >> 8); p[2] = uchar(v >> 16); p[3] = uchar(v >> 24);
}

// Bytes a field takes in a record (BCD: always 17); 0 for a type code this reader does not know.
int storedSize(quint8 code, quint8 sizeByte);
TFieldType engineType(quint8 code);
// The type letter Paradox shows: "A", "N", "$", "#", "+" ...; "?" for unknown codes.
QString typeLetter(quint8 code);
bool isBlobCode(quint8 code);
// Version text for info(): "Paradox 3.0", "Paradox 4.x", "Paradox 7" ...
QString versionName(quint8 versionId);

bool isBlank(const uchar* p, int n);
// Big-endian two's complement with the top bit flipped (n = 2 or 4). Caller checks blanks.
qint64 readFlippedInt(const uchar* p, int n);
void writeFlippedInt(uchar* p, int n, qint64 v);
// Number, money and timestamp doubles: positive values have the top bit set, negative
// values are stored with every bit inverted, so that the bytes sort like the numbers.
double readFlippedDouble(const uchar* p);
void writeFlippedDouble(uchar* p, double v);
// 17-byte BCD: byte 0 holds the sign (0x80 = positive), 0x40 and the decimals; then 32
// digits, inverted for negative values. Digits past an invalid nibble are ignored.
std::optional<double> readBcd(const uchar* p);
// False when the value has more integer digits than 32 - decimals.
bool writeBcd(uchar* p, double v, int decimals);

// Dates: day 1 is 0001-01-01 (proleptic Gregorian). Timestamps: milliseconds counted the
// same way (day number * 86,400,000 + milliseconds of the day).
QDate dateFromDayNumber(qint64 days);
qint64 dayNumberFromDate(const QDate& d);
QDateTime timestampFromMs(double ms);
double msFromTimestamp(const QDate& d, const QTime& t);

// Text of a table: a code page of the registry, or HP Roman-8 (sort order "BLROM800"),
// which no Windows code page covers.
class TextCodec {
public:
    static TextCodec forCodePage(int codePage); // falls back to Windows-1252 if unknown
    static TextCodec roman8();
    int codePage() const { return m_number; }
    bool isRoman8() const { return m_roman8; }
    bool isSingleByte() const;
    QString decode(const char* data, qsizetype len) const;
    QByteArray encode(const QString& text, bool* lossless) const;

private:
    const CodePage* m_page = nullptr;
    bool m_roman8 = false;
    int m_number = 1252;
};

// Code page named by a sort order: the name stored in 4.0+ headers ("ascii", "intl",
// "ANSII850", "BLROM800" ...) or, when there is none, the 3.x sort order byte.
// Returns 0 when the name or byte is not known. Roman-8 returns kRoman8CodePage.
constexpr int kRoman8CodePage = 1051;
int codePageFromSortOrderName(const QByteArray& name);
int codePageFromSortOrderByte(quint8 sortOrder);
// Sort order (header byte and name) written into new tables of a code page.
struct SortOrderChoice {
    quint8 byte;
    const char* name;
};
SortOrderChoice sortOrderForCodePage(int codePage);

} // namespace qb::px
