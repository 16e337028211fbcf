// Codecs of Paradox stored values and the code page of a table. The byte layouts follow
// "The PARADOX File Structure" and "Paradox 4.x File Formats"; the sort order names and
// their code pages follow the sort order table of the Paradox charset notes.
#include "db/paradox/ParadoxFormat.h"

#include "db/CodePage.h"

#include <QHash>
#include <cmath>
#include <cstring>

namespace qb::px {

namespace {

// Adding a Paradox day number to this gives the Julian day, so day 1 lands on 0001-01-01: 1721425
// + 1 = 1721426, the Julian day of QDate(1,1,1).
constexpr qint64 kJulianDayOfDay0 = 1721425; // QDate(1,1,1).toJulianDay() - 1
constexpr double kMsPerDay = 86400000.0;

// HP Roman-8, 0xA0..0xFF (0x00..0x9F are the same as Latin-1).
constexpr char16_t kRoman8High[96] = {
    0x00A0, 0x00C0, 0x00C2, 0x00C8, 0x00CA, 0x00CB, 0x00CE, 0x00CF,
    0x00B4, 0x02CB, 0x02C6, 0x00A8, 0x02DC, 0x00D9, 0x00DB, 0x20A4,
    0x00AF, 0x00DD, 0x00FD, 0x00B0, 0x00C7, 0x00E7, 0x00D1, 0x00F1,
    0x00A1, 0x00BF, 0x00A4, 0x00A3, 0x00A5, 0x00A7, 0x0192, 0x00A2,
    0x00E2, 0x00EA, 0x00F4, 0x00FB, 0x00E1, 0x00E9, 0x00F3, 0x00FA,
    0x00E0, 0x00E8, 0x00F2, 0x00F9, 0x00E4, 0x00EB, 0x00F6, 0x00FC,
    0x00C5, 0x00EE, 0x00D8, 0x00C6, 0x00E5, 0x00ED, 0x00F8, 0x00E6,
    0x00C4, 0x00EC, 0x00D6, 0x00DC, 0x00C9, 0x00EF, 0x00DF, 0x00D4,
    0x00C1, 0x00C3, 0x00E3, 0x00D0, 0x00F0, 0x00CD, 0x00CC, 0x00D3,
    0x00D2, 0x00D5, 0x00F5, 0x0160, 0x0161, 0x00DA, 0x0178, 0x00FF,
    0x00DE, 0x00FE, 0x00B7, 0x00B5, 0x00B6, 0x00BE, 0x2014, 0x00BC,
    0x00BD, 0x00AA, 0x00BA, 0x00AB, 0x25A0, 0x00BB, 0x00B1, 0xFFFD,
};

struct SortOrderName {
    const char* name;
    int codePage;
};

// Sort order names as stored in 4.0+ headers, with the code page their text uses.
constexpr SortOrderName kSortOrderNames[] = {
    {"DBWINUS0", 1252}, {"BLLT1DA0", 1252}, {"BLLT1DE0", 1252}, {"BLLT1UK0", 1252},
    {"BLLT1US0", 1252}, {"BLLT1ES0", 1252}, {"BLLT1FI0", 1252}, {"BLLT1FR0", 1252},
    {"BLLT1CA0", 1252}, {"BLLT1IS0", 1252}, {"BLLT1IT0", 1252}, {"BLLT1NL0", 1252},
    {"BLLT1NO0", 1252}, {"BLLT1PT0", 1252}, {"BLLT1SV0", 1252}, {"DB852CZ0", 852},
    {"DB867CZ0", 862},  {"DB865DA0", 865},  {"DB437DE0", 437},  {"DB850DE0", 850},
    {"db437gr0", 737},  {"DB437UK0", 437},  {"DB850UK0", 850},  {"DB437US0", 437},
    {"DB850US0", 850},  {"DB437ES1", 437},  {"DB850ES0", 850},  {"DB437FI0", 437},
    {"DB437FR0", 437},  {"DB850FR0", 850},  {"DB850CF0", 850},  {"DB863CF1", 863},
    {"db852hdc", 852},  {"DB437IT0", 437},  {"DB850IT1", 850},  {"DB437NL0", 437},
    {"DB850NL0", 850},  {"DB865NO0", 865},  {"db852po0", 852},  {"DB850PT0", 850},
    {"DB860PT0", 860},  {"db866ru0", 866},  {"db852sl0", 852},  {"DB437SV0", 437},
    {"DB850SV1", 850},  {"db437th0", 437},  {"DB857TR0", 857},  {"dbHebrew", 862},
    {"ORAWE850", 850},  {"ANHEBREW", 1255}, {"ascii", 850},     {"cyrr", 866},
    {"czech", 852},     {"cskamen", 862},   {"SPANISH", 437},   {"grcp437", 737},
    {"hebrew", 862},    {"hun852dc", 852},  {"intl", 437},      {"intl850", 850},
    {"iceland", 861},   {"nordan", 865},    {"nordan40", 865},  {"polish", 852},
    {"slovene", 852},   {"swedfin", 437},   {"thai", 437},      {"turk", 857},
    {"ancyrr", 1251},   {"anczech", 1250},  {"angreek1", 1253}, {"anhundc", 1250},
    {"ANSIINTL", 1252}, {"ANSII850", 1252}, {"ANSINOR4", 1252}, {"anpolish", 1250},
    {"ansislov", 1250}, {"ANSISPAN", 1252}, {"ANSISWFN", 1252}, {"anthai", 1252},
    {"ANTURK", 1254},   {"DBWINES0", 1252}, {"BLROM800", kRoman8CodePage},
    {"SYDC437", 437},   {"SYDC850", 850},   {"DBWINWE0", 1252},
};

} // namespace

// Alpha and bytes fields take their width from the header's size byte. Blob-like fields need at
// least kBlobPointerSize bytes, and a smaller size byte gives 0, the same result as an unknown
// code, so callers can reject the field.
int storedSize(quint8 code, quint8 sizeByte)
{
    switch (code) {
    case CodeAlpha: case CodeBytes:
        return sizeByte;
    case CodeDate: case CodeLong: case CodeTime: case CodeAutoInc:
        return 4;
    case CodeShort:
        return 2;
    case CodeMoney: case CodeNumber: case CodeTimestamp:
        return 8;
    case CodeLogical:
        return 1;
    case CodeMemo: case CodeBlob: case CodeFmtMemo: case CodeOle: case CodeGraphic:
        return sizeByte >= kBlobPointerSize ? sizeByte : 0;
    case CodeBcd:
        return kBcdSize;
    default:
        return 0;
    }
}

TFieldType engineType(quint8 code)
{
    switch (code) {
    case CodeAlpha: return ftString;
    case CodeDate: return ftDate;
    case CodeShort: return ftSmallint;
    case CodeLong: return ftInteger;
    case CodeMoney: return ftCurrency;
    case CodeNumber: return ftFloat;
    case CodeLogical: return ftBoolean;
    case CodeMemo: return ftMemo;
    case CodeBlob: return ftBlob;
    case CodeFmtMemo: return ftFmtMemo;
    case CodeOle: return ftParadoxOle;
    case CodeGraphic: return ftGraphic;
    case CodeTime: return ftTime;
    case CodeTimestamp: return ftDateTime;
    case CodeAutoInc: return ftAutoInc;
    case CodeBcd: return ftBCD;
    case CodeBytes: return ftBytes;
    default: return ftUnknown;
    }
}

QString typeLetter(quint8 code)
{
    switch (code) {
    case CodeAlpha: return QStringLiteral("A");
    case CodeDate: return QStringLiteral("D");
    case CodeShort: return QStringLiteral("S");
    case CodeLong: return QStringLiteral("I");
    case CodeMoney: return QStringLiteral("$");
    case CodeNumber: return QStringLiteral("N");
    case CodeLogical: return QStringLiteral("L");
    case CodeMemo: return QStringLiteral("M");
    case CodeBlob: return QStringLiteral("B");
    case CodeFmtMemo: return QStringLiteral("F");
    case CodeOle: return QStringLiteral("O");
    case CodeGraphic: return QStringLiteral("G");
    case CodeTime: return QStringLiteral("T");
    case CodeTimestamp: return QStringLiteral("@");
    case CodeAutoInc: return QStringLiteral("+");
    case CodeBcd: return QStringLiteral("#");
    case CodeBytes: return QStringLiteral("Y");
    default: return QStringLiteral("?");
    }
}

bool isBlobCode(quint8 code)
{
    return code == CodeMemo || code == CodeBlob || code == CodeFmtMemo || code == CodeOle
        || code == CodeGraphic;
}

// Bytes 5 to 9 all map to 4.x and 0x0A and 0x0B to 5.x. Any other byte is shown in hex, so every
// table still gets a version text.
QString versionName(quint8 v)
{
    if (v == 3) return QStringLiteral("Paradox 3.0");
    if (v == 4) return QStringLiteral("Paradox 3.5");
    if (v >= 5 && v <= 9) return QStringLiteral("Paradox 4.x");
    if (v == 0x0A || v == 0x0B) return QStringLiteral("Paradox 5.x");
    if (v == 0x0C) return QStringLiteral("Paradox 7");
    return QStringLiteral("Paradox (versión 0x%1)").arg(v, 2, 16, QLatin1Char('0'));
}

// An all-zero field is how an empty value is stored. With n = 0 the loop does not run, so the
// result is true.
bool isBlank(const uchar* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Flipping the first byte's top bit back turns the stored bytes into plain two's complement, and
// the shift pair then sign-extends from n bytes. With n = 2, the bytes 80 05 give 5, and 7F FF
// give 0xFFFF, which shifts to -1.
qint64 readFlippedInt(const uchar* p, int n)
{
    quint64 u = p[0] ^ 0x80u;
    for (int i = 1; i < n; ++i)
        u = (u << 8) | p[i];
    // Sign-extend from n bytes.
    const int shift = 64 - 8 * n;
    return qint64(u << shift) >> shift;
}

// Writes the low n bytes of v big-endian and then flips the top bit, the inverse of
// readFlippedInt: with n = 2, -1 becomes 7F FF and 5 becomes 80 05. Bits of v above the n bytes
// are dropped.
void writeFlippedInt(uchar* p, int n, qint64 v)
{
    quint64 u = quint64(v);
    for (int i = n - 1; i >= 0; --i) {
        p[i] = uchar(u & 0xFF);
        u >>= 8;
    }
    p[0] ^= 0x80;
}

// A set top bit marks a positive value, which only needs that bit cleared. Otherwise every byte
// was inverted on write, and inverting again restores the IEEE bits, sign included.
double readFlippedDouble(const uchar* p)
{
    uchar b[8];
    if (p[0] & 0x80) {
        std::memcpy(b, p, 8);
        b[0] &= 0x7F;
    } else {
        for (int i = 0; i < 8; ++i)
            b[i] = uchar(~p[i]);
    }
    quint64 u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | b[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Once the raw big-endian bytes are laid out, the sign bit decides the form. Values with the sign
// bit set, -0.0 among them, get every bit inverted. The others only gain the top bit, so 0.0 is
// stored as 80 followed by seven zero bytes.
void writeFlippedDouble(uchar* p, double v)
{
    quint64 u;
    std::memcpy(&u, &v, 8);
    for (int i = 7; i >= 0; --i) {
        p[i] = uchar(u & 0xFF);
        u >>= 8;
    }
    if (p[0] & 0x80) {
        for (int i = 0; i < 8; ++i)
            p[i] = uchar(~p[i]);
    } else {
        p[0] |= 0x80;
    }
}

std::optional<double> readBcd(const uchar* p)
{
    if (isBlank(p, kBcdSize))
        return std::nullopt;
    // Byte 0 carries the sign in bit 0x80 and the count of decimals in its low six bits. The count
    // is capped at 32 because the field holds only 32 digits.
    const bool positive = (p[0] & 0x80) != 0;
    const int decimals = qMin(p[0] & 0x3F, 32);
    // Negative values store each digit nibble XORed with 0x0F, so the same XOR restores it.
    const uchar flip = positive ? 0x00 : 0x0F;
    QByteArray text;
    text.reserve(36);
    if (!positive)
        text.append('-');
    // Once a nibble above 9 appears, it and every later digit are written as 0 instead of the loop
    // stopping. This keeps the decimal point in its place.
    bool valid = true;
    for (int i = 0; i < 32; ++i) {
        // The point goes before the last `decimals` digits. With 32 decimals it comes first, after
        // an added 0, giving "0." or "-0.". With 0 decimals no point is written.
        if (i == 32 - decimals) {
            if (text.isEmpty() || text == "-")
                text.append('0');
            text.append('.');
        }
        // Digit i is the high nibble of byte 1 + i/2 for even i and the low nibble for odd i.
        uchar nib = (i % 2 == 0) ? (p[1 + i / 2] >> 4) : (p[1 + i / 2] & 0x0F);
        nib ^= flip;
        if (nib > 9)
            valid = false; // digits past a bad nibble are noise left by the writer
        text.append(valid ? char('0' + nib) : '0');
    }
    // The leading zeros stay in the text and do not change the number: 28 zeros followed by
    // "12.50" reads as 12.5.
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

bool writeBcd(uchar* p, double v, int decimals)
{
    // Decimals are clamped to 0..32, so they fit both the six bits readBcd reads and the 32 digit
    // places.
    decimals = qBound(0, decimals, 32);
    if (!std::isfinite(v))
        return false;
    const bool negative = v < 0;
    // Example: -12.5 with 2 decimals formats as "12.50" and becomes the digits "1250". These are
    // left-padded to 32 digits, and each nibble is inverted because the value is negative; byte 0
    // becomes 0x42.
    QByteArray digits = QByteArray::number(std::fabs(v), 'f', decimals);
    digits.replace('.', "");
    // A value below one with 32 decimals formats as "0." plus 32 digits, 33 digits in all, and
    // dropping the leading zero brings it back to 32. A value whose integer digits still overflow
    // returns false, and p is not written.
    if (digits.size() > 32) {
        // Leading zeros of a value below one do not count.
        while (digits.size() > 32 && digits.startsWith('0'))
            digits.remove(0, 1);
        if (digits.size() > 32)
            return false;
    }
    digits = QByteArray(32 - digits.size(), '0') + digits;
    // A negative value whose digits round to all zeros, such as -0.001 with 2 decimals, is stored
    // as positive, so zero has a single stored form.
    bool allZero = true;
    for (char c : digits)
        allZero = allZero && c == '0';
    const bool storeNegative = negative && !allZero;
    std::memset(p, 0, kBcdSize);
    // The sign bit is set for positive values, and 0x40 is written alongside the decimals in the
    // low six bits.
    p[0] = uchar((storeNegative ? 0x00 : 0x80) | 0x40 | decimals);
    for (int i = 0; i < 32; ++i) {
        uchar nib = uchar(digits[i] - '0');
        if (storeNegative)
            nib ^= 0x0F;
        if (i % 2 == 0)
            p[1 + i / 2] = uchar(nib << 4);
        else
            p[1 + i / 2] |= nib;
    }
    return true;
}

// Day numbers outside 1..3652059, zero and negatives included, give an invalid QDate instead of a
// date outside 0001-01-01..9999-12-31.
QDate dateFromDayNumber(qint64 days)
{
    if (days < 1 || days > 3652059) // 9999-12-31
        return {};
    return QDate::fromJulianDay(kJulianDayOfDay0 + days);
}

qint64 dayNumberFromDate(const QDate& d)
{
    return d.toJulianDay() - kJulianDayOfDay0;
}

QDateTime timestampFromMs(double ms)
{
    // These bounds match dateFromDayNumber: anything under one day falls on day 0, and 3652060
    // days lies past 9999-12-31. NaN and infinities also give an invalid QDateTime.
    if (!std::isfinite(ms) || ms < kMsPerDay || ms >= 3652060.0 * kMsPerDay)
        return {};
    const double dayPart = std::floor(ms / kMsPerDay);
    const QDate date = dateFromDayNumber(qint64(dayPart));
    // Rounding the remainder can reach a full day of 86,400,000 ms. The next check rejects that
    // case rather than rolling it into the following date. Example: 2 * 86,400,000 + 3,600,000
    // gives 0001-01-02 01:00:00 UTC.
    const qint64 msOfDay = qint64(std::llround(ms - dayPart * kMsPerDay));
    if (!date.isValid() || msOfDay < 0 || msOfDay >= qint64(kMsPerDay))
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msOfDay)), Qt::UTC);
}

// Inverse of timestampFromMs. The time carries no zone, so the result matches the UTC value that
// function returns.
double msFromTimestamp(const QDate& d, const QTime& t)
{
    return double(dayNumberFromDate(d)) * kMsPerDay + double(t.msecsSinceStartOfDay());
}

// Roman-8 goes to its own table before the registry is asked. An unknown number falls back to
// Windows-1252, and m_number is taken from the page found, so codePage() then reports 1252 rather
// than the number asked for.
TextCodec TextCodec::forCodePage(int codePage)
{
    TextCodec c;
    if (codePage == kRoman8CodePage)
        return roman8();
    c.m_page = CodePage::forNumber(codePage);
    if (!c.m_page)
        c.m_page = CodePage::windows1252();
    c.m_number = c.m_page->number();
    return c;
}

TextCodec TextCodec::roman8()
{
    TextCodec c;
    c.m_roman8 = true;
    c.m_number = kRoman8CodePage;
    return c;
}

// Roman-8 counts as single-byte; for any other codec the registry page decides, and a codec with
// no page is not single-byte.
bool TextCodec::isSingleByte() const
{
    return m_roman8 || (m_page && m_page->isSingleByte());
}

// Roman-8 bytes below 0xA0 keep their value as the code point, and the rest index kRoman8High.
// Each byte therefore yields one QChar, and the result has len characters.
QString TextCodec::decode(const char* data, qsizetype len) const
{
    if (!m_roman8)
        return m_page->decode(data, len);
    QString out(len, Qt::Uninitialized);
    for (qsizetype i = 0; i < len; ++i) {
        const uchar b = uchar(data[i]);
        out[i] = QChar(b < 0xA0 ? char16_t(b) : kRoman8High[b - 0xA0]);
    }
    return out;
}

QByteArray TextCodec::encode(const QString& text, bool* lossless) const
{
    if (!m_roman8)
        return m_page->encode(text, lossless);
    // The reverse map is built once, on first use. The 0xFFFD slot is left out, so a replacement
    // character does not encode back to a byte.
    static const QHash<char16_t, uchar> reverse = [] {
        QHash<char16_t, uchar> h;
        for (int i = 0; i < 96; ++i)
            if (kRoman8High[i] != 0xFFFD)
                h.insert(kRoman8High[i], uchar(0xA0 + i));
        return h;
    }();
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    // Each UTF-16 unit is mapped on its own. A unit with no Roman-8 byte becomes '?' and clears
    // the lossless flag, which is written only when a pointer is given.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0xA0) {
            out.append(char(u));
        } else if (auto it = reverse.constFind(u); it != reverse.cend()) {
            out.append(char(*it));
        } else {
            out.append('?');
            ok = false;
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

// An exact match is sought over the whole table before a case-insensitive one, so an exact
// spelling wins over an earlier entry differing only in case. 0 means the name is unknown.
int codePageFromSortOrderName(const QByteArray& name)
{
    for (const SortOrderName& s : kSortOrderNames)
        if (name == s.name)
            return s.codePage;
    for (const SortOrderName& s : kSortOrderNames)
        if (name.compare(s.name, Qt::CaseInsensitive) == 0)
            return s.codePage;
    return 0;
}

// Bytes not listed return 0, leaving the choice of code page to the caller.
int codePageFromSortOrderByte(quint8 sortOrder)
{
    // The 3.x sort orders: ascii, international, Norwegian/Danish (two) and Swedish/Finnish.
    switch (sortOrder) {
    case 0x00: return 850;
    case 0xB7: return 437;
    case 0x82: case 0xE6: return 865;
    case 0xF0: return 437;
    default: return 0;
    }
}

// Code pages without an entry, 1252 among them, get byte 17 and the name "ANSII850".
SortOrderChoice sortOrderForCodePage(int codePage)
{
    switch (codePage) {
    case 437: return {183, "intl"};
    case 850: return {84, "intl850"};
    case 852: return {13, "czech"};
    case 865: return {130, "nordan"};
    case 866: return {192, "cyrr"};
    case 857: return {198, "turk"};
    case 861: return {208, "iceland"};
    case 1250: return {220, "anczech"};
    case 1251: return {143, "ancyrr"};
    case 1253: return {14, "angreek1"};
    case 1254: return {213, "ANTURK"};
    case 1255: return {76, "ANHEBREW"};
    case kRoman8CodePage: return {20, "BLROM800"};
    default: return {17, "ANSII850"};
    }
}

} // namespace qb::px
