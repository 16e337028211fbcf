// Export values in bytes. Numbers go through std::to_chars when that gives the locale's text
// (correct rounding agrees with QLocale except on exact halves, which QLocale rounds away
// from zero: those, negative zeros and non-ASCII digits take QLocale's own path); dates
// through the short format cut into pieces once; everything else through exportValueText().
#include "transfer/TextExportLine.h"

#include "transfer/TextExportValues.h"
#include "util/Windows1252.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qb::transfer {

namespace {

// Writes exactly width digits, most significant first, with leading zeros: 7 at width 2 is "07".
// Higher digits beyond the width are dropped.
void appendDigits(std::string& out, int value, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, size_t(width));
}

// The Julian days of 1 January 1 and 31 December 9999, the dates written through the pieces.
const qint64 kFirstDay = QDate(1, 1, 1).toJulianDay();
// These bounds keep civilDate within years 1 to 9999, which the 'y' piece always writes as exactly
// four digits.
const qint64 kLastDay = QDate(9999, 12, 31).toJulianDay();

std::string utf8Of(const QString& text)
{
    const QByteArray u = text.toUtf8();
    return std::string(u.constData(), size_t(u.size()));
}

} // namespace

// The separator and line break are also kept as UTF-8 so they can be compared with and appended to
// byte buffers. The separator's byte comparisons elsewhere hold only when it is ASCII, which is
// what m_asciiSeparator records.
TextExportLine::TextExportLine(QChar separator, bool plain, const QString& lineBreak, const QLocale& locale)
    : m_separator(separator), m_separatorUtf8(utf8Of(QString(separator))), m_asciiSeparator(separator.unicode() < 0x80),
      m_plain(plain), m_lineBreak(lineBreak), m_lineBreakUtf8(utf8Of(lineBreak)), m_locale(locale)
{
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The fast number path writes the ASCII digits that to_chars produces, so it applies only when
    // the locale's zero is '0'.
    m_plainDigits = m_locale.zeroDigit() == QLatin1String("0");
    m_decimalPoint = utf8Of(m_locale.decimalPoint());
    m_minus = utf8Of(m_locale.negativeSign());

    // The date format as pieces; any token other than d, dd, M, MM and yyyy, or quoted text,
    // leaves dates to QLocale.
    const QString format = exportDateFormat(m_locale);
    // Each run of equal format characters is one token. For example, "dd/MM/yyyy" becomes the
    // pieces "DtMty" with the texts "/" and "/". A 't' piece takes the next entry of m_dateTexts,
    // in order.
    m_simpleDates = true;
    std::string literal;
    auto endLiteral = [&] {
        if (literal.empty()) return;
        m_datePieces += 't';
        m_dateTexts.push_back(literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < format.size() && m_simpleDates;) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            endLiteral();
            if (c == QLatin1Char('y') && run == 4) m_datePieces += 'y';
            else if (c == QLatin1Char('d') && run <= 2) m_datePieces += run == 1 ? 'd' : 'D';
            else if (c == QLatin1Char('M') && run <= 2) m_datePieces += run == 1 ? 'm' : 'M';
            else m_simpleDates = false;
        } else if (c.isLetter() || c == QLatin1Char('\'')) {
            // Any other letter (such as a day name or a two-digit year) or a quote mark turns the
            // fast date path off, and such dates go through QLocale.
            m_simpleDates = false;
        } else {
            literal += utf8Of(format.mid(i, run));
        }
        i += run;
    }
    endLiteral();
}

namespace {

// The powers of ten from 10^0 to 10^19, the largest that fits in 64 bits, which is why scaledRound
// accepts at most 19 decimals.
constexpr quint64 kPow10[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
                                100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
                                10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL};

// |value| × 10^decimals rounded to the nearest whole number, worked out exactly on the
// binary value (what correct rounding prints). False on an exact half (QLocale rounds it
// away from zero), on a subnormal, infinite or NaN value, and when the result passes 64 bits.
bool scaledRound(double value, int decimals, quint64* whole)
{
    // The IEEE-754 fields are read directly: the biased exponent, and the 52-bit fraction plus the
    // implicit leading 1.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int(bits >> 52 & 0x7FF);
    if (biased == 0 || biased == 0x7FF || decimals < 0 || decimals > 19) return false;
    const quint64 mantissa = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int exponent = biased - 1075;   // value = ±mantissa × 2^exponent
    __extension__ typedef unsigned __int128 U128;
    if (exponent >= 0) {
        // A mantissa below 2^53 shifted left by up to 11 bits stays under 2^64. Larger exponents
        // fall back to the other paths.
        if (exponent > 11) return false;
        const U128 n = U128(mantissa << exponent) * kPow10[decimals];
        if (n >> 64) return false;
        *whole = quint64(n);
        return true;
    }
    // The value is mantissa / 2^shift, so the scaled value is n shifted right, and the bits
    // shifted out decide the rounding. For example, 0.125 at two places is 12.5: rest equals half,
    // so it returns false.
    const int shift = -exponent;
    // n is below 2^117, so shifts above 120 would round to 0 anyway; they are handed to the
    // to_chars path instead.
    if (shift > 120) return false;
    const U128 n = U128(mantissa) * kPow10[decimals];   // below 2^117
    U128 q = n >> shift;
    const U128 rest = n - (q << shift);
    const U128 half = U128(1) << (shift - 1);
    if (rest == half) return false;
    if (rest > half) ++q;
    if (q >> 64) return false;
    *whole = quint64(q);
    return true;
}

// The Gregorian date of a Julian day (years 1 to 9999 here).
void civilDate(qint64 julianDay, int* year, int* month, int* day)
{
    // Integer arithmetic that converts a Julian day number to a Gregorian date. For example, day
    // 2451545 traces through b=67, c=36465, d=99, e=306 and m=10 to 1 January 2000.
    const qint64 a = julianDay + 32044;
    const qint64 b = (4 * a + 3) / 146097;
    const qint64 c = a - 146097 * b / 4;
    const qint64 d = (4 * c + 3) / 1461;
    const qint64 e = c - 1461 * d / 4;
    const qint64 m = (5 * e + 2) / 153;
    *day = int(e - (153 * m + 2) / 5 + 1);
    *month = int(m + 3 - 12 * (m / 10));
    *year = int(100 * b + d - 4800 + m / 10);
}

} // namespace

bool TextExportLine::appendNumber(std::string& out, double value, int decimals) const
{
    // Non-ASCII digits, infinities, NaN and more than 30 decimals all go back to QLocale.
    if (!m_plainDigits || !std::isfinite(value) || decimals > 30) return false;
    char buf[400];
    // A positive zero is written directly: 0 at two places is "0" plus the decimal point plus
    // "00".
    if (value == 0) {
        // A negative zero: QLocale decides whether it keeps its sign.
        if (std::signbit(value)) return false;
        buf[0] = '0';
        out.append(buf, 1);
        if (decimals > 0) {
            out += m_decimalPoint;
            out.append(size_t(decimals), '0');
        }
        return true;
    }
    quint64 whole = 0;
    // The exact integer path is tried first. When it fails, on a half, a subnormal or an overflow,
    // the to_chars fixed path follows.
    if (decimals > 0 && scaledRound(value, decimals, &whole)) {
        // A negative value shown as all zeros: QLocale decides whether it keeps its sign.
        if (whole == 0 && value < 0) return false;
        // A 64-bit value has at most 20 digits, and the padding below reaches at most decimals+1
        // (20 digits), so 32 bytes are enough.
        char* end = std::to_chars(buf, buf + 32, whole).ptr;
        qsizetype digits = end - buf;
        if (digits <= decimals) {
            // Leading zeros up to one whole digit: 5 at two places is 0.05.
            const qsizetype pad = decimals + 1 - digits;
            std::memmove(buf + pad, buf, size_t(digits));
            std::memset(buf, '0', size_t(pad));
            digits += pad;
        }
        if (value < 0) out += m_minus;
        // The integer part is everything before the last decimals digits: 12345 at two places
        // prints "123", the decimal point, then "45".
        out.append(buf, size_t(digits - decimals));
        out += m_decimalPoint;
        out.append(buf + (digits - decimals), size_t(decimals));
        return true;
    }
    std::to_chars_result r;
    if (decimals > 0) {
        // An exact half at the last place: QLocale rounds it away from zero, to_chars to even.
        const auto probe = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals + 1);
        if (probe.ec != std::errc() || probe.ptr[-1] == '5') return false;
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    } else {
        // With no decimals, to_chars prints the plain whole number with no decimal point, so only
        // the sign and the integer part are copied below.
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    }
    if (r.ec != std::errc()) return false;
    const char* b = buf;
    if (*b == '-') {
        // A negative value shown as all zeros: QLocale decides whether it keeps its sign.
        bool zero = true;
        for (const char* q = b + 1; q < r.ptr && zero; ++q) zero = *q == '0' || *q == '.';
        if (zero) return false;
        out += m_minus;
        ++b;
    }
    // The '.' from to_chars is swapped for the locale's decimal point, and '-' for its negative
    // sign.
    const char* dot = std::find(b, static_cast<const char*>(r.ptr), '.');
    out.append(b, size_t(dot - b));
    if (dot < r.ptr) {
        out += m_decimalPoint;
        out.append(dot + 1, size_t(r.ptr - dot - 1));
    }
    return true;
}

// The pieces are written into a stack buffer, which is flushed to out whenever it passes 40 bytes.
// Because a piece adds at most 16 bytes (longer literals go straight to out), the buffer never
// passes 56 of its 64 bytes.
void TextExportLine::appendDate(std::string& out, qint64 julianDay) const
{
    int year, month, day;
    civilDate(julianDay, &year, &month, &day);
    char buf[64];
    char* p = buf;
    auto two = [&p](int v, bool pad) {
        // Days and months skip the tens digit when it is 0 and padding is off: day 5 is "5" for
        // 'd' and "05" for 'D'.
        if (v >= 10 || pad) *p++ = char('0' + v / 10);
        *p++ = char('0' + v % 10);
    };
    size_t text = 0;
    for (const char piece : m_datePieces) {
        if (p - buf > 40) {
            out.append(buf, size_t(p - buf));
            p = buf;
        }
        switch (piece) {
        case 'd': two(day, false); break;
        case 'D': two(day, true); break;
        case 'm': two(month, false); break;
        case 'M': two(month, true); break;
        case 'y':
            p[0] = char('0' + year / 1000);
            p[1] = char('0' + year / 100 % 10);
            p[2] = char('0' + year / 10 % 10);
            p[3] = char('0' + year % 10);
            p += 4;
            break;
        default: {
            const std::string& t = m_dateTexts[text++];
            if (t.size() > 16) {
                out.append(buf, size_t(p - buf));
                p = buf;
                out += t;
            } else {
                std::memcpy(p, t.data(), t.size());
                p += t.size();
            }
            break;
        }
        }
    }
    out.append(buf, size_t(p - buf));
}

// The scratch writer used by appendGeneral for a value of any form. It returns false, leaving the
// rest to QLocale, when the value's kind does not match the field type or a fast path refuses it.
bool TextExportLine::appendText(std::string& out, const ScanValue& v, const FieldDef& def) const
{
    switch (def.type) {
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        if (v.kind == ScanValue::Real) return appendNumber(out, v.d, def.decimals);
        if (v.kind == ScanValue::Int || v.kind == ScanValue::LargeInt) return appendNumber(out, double(v.i), def.decimals);
        return false;
    case ftDate:
        if (v.kind != ScanValue::Date || !m_simpleDates || v.i < kFirstDay || v.i > kLastDay) return false;
        appendDate(out, v.i);
        return true;
    case ftTime:
        if (v.kind != ScanValue::Time) return false;
        // The time is written as hours, minutes and seconds from the milliseconds since midnight;
        // the milliseconds themselves are dropped.
        appendDigits(out, int(v.ms / 3600000), 2);
        out += ':';
        appendDigits(out, int(v.ms / 60000 % 60), 2);
        out += ':';
        appendDigits(out, int(v.ms / 1000 % 60), 2);
        return true;
    default:
        break;
    }
    // Binary and graphic fields become uppercase hex, two characters per byte.
    if (v.kind == ScanValue::Bytes && (isBinaryType(def.type) || def.type == ftGraphic)) {
        static const char kHex[] = "0123456789ABCDEF";
        for (qsizetype k = 0; k < v.size; ++k) {
            const auto b = static_cast<unsigned char>(v.data[k]);
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        return true;
    }
    if (v.kind == ScanValue::Text && (isStringType(def.type) || isMemoType(def.type))) {
        out.append(v.data, size_t(v.size));
        return true;
    }
    if ((v.kind == ScanValue::Int || v.kind == ScanValue::LargeInt) &&
        (def.type == ftSmallint || def.type == ftInteger || def.type == ftWord || def.type == ftAutoInc ||
         def.type == ftLargeint)) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.i);
        out.append(buf, size_t(r.ptr - buf));
        return true;
    }
    if (v.kind == ScanValue::Bool && def.type == ftBoolean) {
        out += v.i ? "True" : "False";
        return true;
    }
    return false;
}

// The characters a form can emit decide whether it may bypass place(). For example, with ',' as
// both separator and decimal point, a Number column is not direct and goes through quoting.
TextExportLine::Column TextExportLine::column(const FieldDef& def) const
{
    Column c;
    c.decimals = def.decimals;
    // The characters a form can write; it goes on the line directly when none of them is the
    // separator (quoting and the plain form only ever act on the separator, CR, LF and a
    // leading quote, which none of these forms writes).
    std::string chars;
    const TFieldType t = def.type;
    if (isStringType(t) || isMemoType(t)) {
        c.form = Column::Text;
    } else if (t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint) {
        c.form = Column::Integer;
        chars = "0123456789-";
    } else if (t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd) {
        c.form = Column::Number;
        chars = "0123456789" + m_decimalPoint + m_minus;
        // Locales with non-ASCII digits are handled only by appendGeneral, through QLocale.
        if (!m_plainDigits) c.form = Column::Other;
    } else if (t == ftDate) {
        c.form = m_simpleDates ? Column::Date : Column::Other;
        chars = "0123456789";
        for (const std::string& text : m_dateTexts) chars += text;
    } else if (t == ftTime) {
        c.form = Column::Time;
        chars = "0123456789:";
    } else if (t == ftBoolean) {
        c.form = Column::Logical;
        // The distinct letters of "True" and "False".
        chars = "TrueFals";
    } else if (isBinaryType(t) || t == ftGraphic) {
        c.form = Column::Binary;
        chars = "0123456789ABCDEF";
    }
    // Only meaningful when m_asciiSeparator holds, and c.direct below requires that too.
    const char sep = char(m_separator.unicode());
    c.direct = c.form != Column::Text && c.form != Column::Other && m_asciiSeparator &&
               chars.find(sep) == std::string::npos && chars.find('"') == std::string::npos &&
               chars.find('\r') == std::string::npos && chars.find('\n') == std::string::npos;
    return c;
}

// The forms whose text needs no quoting scan, written straight onto the line; false (and
// nothing written) when the value is not of the form's kind or needs QLocale.
bool TextExportLine::appendDirect(std::string& line, const ScanValue& v, const Column& c) const
{
    // Integer values go through to_chars with no separator scan, because digits and '-' were
    // already checked against the separator in column().
    switch (c.form) {
    case Column::Integer: {
        if (v.kind != ScanValue::Int && v.kind != ScanValue::LargeInt) return false;
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.i);
        line.append(buf, size_t(r.ptr - buf));
        return true;
    }
    case Column::Number: {
        double d;
        if (v.kind == ScanValue::Real) d = v.d;
        else if (v.kind == ScanValue::Int || v.kind == ScanValue::LargeInt) d = double(v.i);
        else return false;
        const size_t at = line.size();
        if (appendNumber(line, d, c.decimals)) return true;
        // The line is cut back to its length before the attempt, so appendGeneral starts from a
        // clean end.
        line.resize(at);
        return false;
    }
    case Column::Date:
        if (v.kind != ScanValue::Date || v.i < kFirstDay || v.i > kLastDay) return false;
        appendDate(line, v.i);
        return true;
    case Column::Logical:
        if (v.kind != ScanValue::Bool) return false;
        if (v.i) line.append("True", 4);
        else line.append("False", 5);
        return true;
    default:
        return false;
    }
}

// place() compares single bytes with the separator, so it is used only when the separator is
// ASCII. In UTF-8, no byte of a multi-byte character can equal an ASCII byte.
void TextExportLine::place(std::string& line, const char* text, size_t size) const
{
    const char sep = char(m_separator.unicode());
    // In the plain form, each separator becomes a blank and each CR LF pair becomes the line-break
    // text. A lone CR or LF is copied unchanged.
    if (m_plain) {
        size_t from = 0;
        for (size_t k = 0; k < size; ++k) {
            if (text[k] == sep) {
                line.append(text + from, k - from);
                line += ' ';
                from = k + 1;
            } else if (text[k] == '\r' && k + 1 < size && text[k + 1] == '\n') {
                line.append(text + from, k - from);
                line += m_lineBreakUtf8;
                ++k;
                from = k + 1;
            }
        }
        line.append(text + from, size - from);
        return;
    }
    // A value is quoted when it starts with a quote or contains the separator, CR or LF. Inside
    // the quotes, each quote is doubled: a"b,c with ',' becomes "a""b,c".
    bool quote = size > 0 && text[0] == '"';
    for (size_t k = 0; k < size && !quote; ++k) quote = text[k] == sep || text[k] == '\r' || text[k] == '\n';
    if (!quote) {
        line.append(text, size);
        return;
    }
    line += '"';
    size_t from = 0;
    for (size_t k = 0; k < size; ++k) {
        if (text[k] == '"') {
            line.append(text + from, k + 1 - from);
            // from is moved back onto the quote just written, so the next append copies it a
            // second time.
            from = k;   // the quote goes out twice
        }
    }
    line.append(text + from, size - from);
    line += '"';
}

// m_text is a reused scratch buffer, cleared for each value, so the fast text goes through place()
// without allocating a new string every time.
void TextExportLine::appendGeneral(std::string& line, const ScanValue& v, const FieldDef& def) const
{
    m_text.clear();
    if (m_asciiSeparator && appendText(m_text, v, def)) {
        place(line, m_text.data(), m_text.size());
        return;
    }
    // The slow path, used for a non-ASCII separator or any value appendText refuses, formats
    // through QLocale on QString, then converts the result to UTF-8.
    const QString text = exportValueText(v.toVariant(), def, m_locale);
    const QString placed = m_plain ? plainExportValue(text, m_separator, m_lineBreak) : quoteExportValue(text, m_separator);
    line += utf8Of(placed);
}

void TextExportLine::appendValue(std::string& line, const ScanValue& v, const FieldDef& def, const Column& c) const
{
    // A null value writes nothing, so it shows as an empty field between separators.
    if (v.kind == ScanValue::Null) return;
    if (c.form == Column::Text) {
        if (v.kind == ScanValue::Text && m_asciiSeparator) {
            place(line, v.data, size_t(v.size));
            return;
        }
    } else if (c.direct && appendDirect(line, v, c)) {
        return;
    }
    appendGeneral(line, v, def);
}

// The conversion is done in place: each multi-byte UTF-8 sequence (2 to 4 bytes) becomes one byte,
// so the output never outgrows the input and a write position can never overtake the read
// position.
bool toWindows1252(std::string& text, size_t from)
{
    char* p = text.data();
    const size_t size = text.size();
    // Plain ASCII stays as it is.
    size_t k = from;
    // The ASCII prefix is skipped eight bytes at a time; any set high bit in the word stops the
    // fast scan.
    while (k + 8 <= size) {
        quint64 w;
        std::memcpy(&w, p + k, 8);
        if (w & 0x8080808080808080ULL) break;
        k += 8;
    }
    while (k < size && static_cast<unsigned char>(p[k]) < 0x80) ++k;
    if (k == size) return true;
    bool lossless = true;
    size_t out = k;
    while (k < size) {
        const auto b = static_cast<unsigned char>(p[k]);
        if (b < 0x80) {
            p[out++] = char(b);
            ++k;
            continue;
        }
        char32_t cp;
        int len;
        // The lead byte gives the sequence length and its payload bits. For example, é is C3 A9,
        // which gives code point U+00E9 and the single byte E9.
        if (b >= 0xF0) { cp = b & 0x07; len = 4; }
        else if (b >= 0xE0) { cp = b & 0x0F; len = 3; }
        else { cp = b & 0x1F; len = 2; }
        for (int j = 1; j < len && k + size_t(j) < size; ++j) cp = cp << 6 | (static_cast<unsigned char>(p[k + size_t(j)]) & 0x3F);
        k += size_t(len);
        // Latin-1 letters are their own byte; the rest of the page through its table.
        const int code = cp >= 0xA0 && cp <= 0xFF ? int(cp) : cp > 0xFFFF ? -1 : cp1252::toCode(QChar(char16_t(cp)));
        if (code < 0) {
            p[out++] = '?';
            lossless = false;
        } else {
            p[out++] = char(code);
        }
    }
    text.resize(out);
    return lossless;
}

// The UTF-8 bytes are appended, and only that new part is converted, leaving earlier content in
// out as it was.
bool appendWindows1252(std::string& out, const char* utf8, size_t size)
{
    const size_t at = out.size();
    out.append(utf8, size);
    return toWindows1252(out, at);
}

} // namespace qb::transfer
