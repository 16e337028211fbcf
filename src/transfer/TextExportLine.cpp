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

void appendDigits(std::string& out, int value, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, size_t(width));
}

std::string utf8Of(const QString& text)
{
    const QByteArray u = text.toUtf8();
    return std::string(u.constData(), size_t(u.size()));
}

} // namespace

TextExportLine::TextExportLine(QChar separator, bool plain, const QString& lineBreak, const QLocale& locale)
    : m_separator(separator), m_separatorUtf8(utf8Of(QString(separator))), m_asciiSeparator(separator.unicode() < 0x80),
      m_plain(plain), m_lineBreak(lineBreak), m_lineBreakUtf8(utf8Of(lineBreak)), m_locale(locale)
{
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
    m_plainDigits = m_locale.zeroDigit() == QLatin1String("0");
    m_decimalPoint = utf8Of(m_locale.decimalPoint());
    m_minus = utf8Of(m_locale.negativeSign());

    // The date format as pieces; any token other than d, dd, M, MM and yyyy, or quoted text,
    // leaves dates to QLocale.
    const QString format = exportDateFormat(m_locale);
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
            m_simpleDates = false;
        } else {
            literal += utf8Of(format.mid(i, run));
        }
        i += run;
    }
    endLiteral();
}

bool TextExportLine::appendNumber(std::string& out, double value, int decimals) const
{
    if (!m_plainDigits || !std::isfinite(value) || value == 0 || decimals > 30) return false;
    char buf[400];
    std::to_chars_result r;
    if (decimals > 0) {
        // An exact half at the last place: QLocale rounds it away from zero, to_chars to even.
        const auto probe = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals + 1);
        if (probe.ec != std::errc() || probe.ptr[-1] == '5') return false;
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    } else {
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
    for (; b < r.ptr; ++b) {
        if (*b == '.') out += m_decimalPoint;
        else out += *b;
    }
    return true;
}

void TextExportLine::appendDate(std::string& out, qint64 julianDay) const
{
    int year, month, day;
    QDate::fromJulianDay(julianDay).getDate(&year, &month, &day);
    size_t text = 0;
    for (const char piece : m_datePieces) {
        switch (piece) {
        case 'd': appendDigits(out, day, day >= 10 ? 2 : 1); break;
        case 'D': appendDigits(out, day, 2); break;
        case 'm': appendDigits(out, month, month >= 10 ? 2 : 1); break;
        case 'M': appendDigits(out, month, 2); break;
        case 'y': appendDigits(out, year, 4); break;
        default: out += m_dateTexts[text++]; break;
        }
    }
}

bool TextExportLine::appendText(std::string& out, const ScanValue& v, const FieldDef& def) const
{
    switch (def.type) {
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        if (v.kind == ScanValue::Real) return appendNumber(out, v.d, def.decimals);
        if (v.kind == ScanValue::Int || v.kind == ScanValue::LargeInt) return appendNumber(out, double(v.i), def.decimals);
        return false;
    case ftDate:
        if (v.kind != ScanValue::Date || !m_simpleDates || v.i < QDate(1, 1, 1).toJulianDay() ||
            v.i > QDate(9999, 12, 31).toJulianDay())
            return false;
        appendDate(out, v.i);
        return true;
    case ftTime:
        if (v.kind != ScanValue::Time) return false;
        appendDigits(out, int(v.ms / 3600000), 2);
        out += ':';
        appendDigits(out, int(v.ms / 60000 % 60), 2);
        out += ':';
        appendDigits(out, int(v.ms / 1000 % 60), 2);
        return true;
    default:
        break;
    }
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

void TextExportLine::place(std::string& line, const char* text, size_t size) const
{
    const char sep = char(m_separator.unicode());
    if (m_plain) {
        for (size_t k = 0; k < size; ++k) {
            if (text[k] == sep) line += ' ';
            else if (text[k] == '\r' && k + 1 < size && text[k + 1] == '\n') {
                line += m_lineBreakUtf8;
                ++k;
            } else line += text[k];
        }
        return;
    }
    bool quote = size > 0 && text[0] == '"';
    for (size_t k = 0; k < size && !quote; ++k) quote = text[k] == sep || text[k] == '\r' || text[k] == '\n';
    if (!quote) {
        line.append(text, size);
        return;
    }
    line += '"';
    for (size_t k = 0; k < size; ++k) {
        if (text[k] == '"') line += '"';
        line += text[k];
    }
    line += '"';
}

void TextExportLine::appendValue(std::string& line, const ScanValue& v, const FieldDef& def) const
{
    if (v.kind == ScanValue::Null) return;
    if (v.kind == ScanValue::Text && m_asciiSeparator && (isStringType(def.type) || isMemoType(def.type))) {
        place(line, v.data, size_t(v.size));
        return;
    }
    m_text.clear();
    if (m_asciiSeparator && appendText(m_text, v, def)) {
        place(line, m_text.data(), m_text.size());
        return;
    }
    const QString text = exportValueText(v.toVariant(), def, m_locale);
    const QString placed = m_plain ? plainExportValue(text, m_separator, m_lineBreak) : quoteExportValue(text, m_separator);
    line += utf8Of(placed);
}

bool appendWindows1252(std::string& out, const char* utf8, size_t size)
{
    bool lossless = true;
    for (size_t k = 0; k < size;) {
        // Plain ASCII runs go across whole.
        size_t run = k;
        while (run + 8 <= size) {
            quint64 w;
            std::memcpy(&w, utf8 + run, 8);
            if (w & 0x8080808080808080ULL) break;
            run += 8;
        }
        while (run < size && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
        if (run > k) {
            out.append(utf8 + k, run - k);
            k = run;
            if (k == size) break;
        }
        const auto b = static_cast<unsigned char>(utf8[k]);
        char32_t cp;
        int len;
        if (b >= 0xF0) { cp = b & 0x07; len = 4; }
        else if (b >= 0xE0) { cp = b & 0x0F; len = 3; }
        else { cp = b & 0x1F; len = 2; }
        for (int j = 1; j < len && k + size_t(j) < size; ++j) cp = cp << 6 | (static_cast<unsigned char>(utf8[k + size_t(j)]) & 0x3F);
        k += size_t(len);
        const int code = cp > 0xFFFF ? -1 : cp1252::toCode(QChar(char16_t(cp)));
        if (code < 0) {
            out += '?';
            lossless = false;
        } else {
            out += char(code);
        }
    }
    return lossless;
}

} // namespace qb::transfer
