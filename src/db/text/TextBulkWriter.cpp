// Text-table driver, bulk loading from a byte-level scan: the line of a record built as
// bytes (numbers, dates and logicals written in the canonical forms of textvalues::format,
// text through the code page's table, delimited with doubled delimiters), then appended as
// appendRecord() appends it in bulk mode.
#include "db/text/TextDriver.h"

#include "db/CodePage.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qb {

namespace {

void appendDigits(std::string& out, int value, int width)
{
    char buf[12];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (qsizetype k = r.ptr - buf; k < width; ++k) out.push_back('0');
    out.append(buf, size_t(r.ptr - buf));
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// QString::number(d, 'f', decimals) for the values where the shortest round-trip digits of d
// have no more than `decimals` places and the places kept are finer than d's precision: then
// both are those digits padded with zeros. False for any other value (ties among them, which
// Qt rounds away from zero and the C library to even).
bool appendFixed(std::string& out, double d, int decimals)
{
    if (decimals <= 0 || decimals > 15 || !std::isfinite(d) || (d == 0 && std::signbit(d)))
        return false;
    if (std::fabs(d) * kPowersOfTen[decimals] >= 4503599627370496.0) // 2^52
        return false;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc()) return false;
    const char* point = static_cast<const char*>(std::memchr(buf, '.', size_t(r.ptr - buf)));
    const qsizetype places = point ? r.ptr - point - 1 : 0;
    if (places > decimals) return false;
    out.append(buf, size_t(r.ptr - buf));
    if (!point) out.push_back('.');
    out.append(size_t(decimals - places), '0');
    return true;
}

} // namespace

bool TextDriver::appendScanned(const ScanValue* values, int n)
{
    const int nf = int(m_fields.size());
    if (!m_bulk || !m_open || !m_hasSchema || m_fixed || !m_delimiter || n != nf || nf == 0)
        return false;
    // appendRecord() puts lines after blank ones or after a last line without its end.
    const qsizetype bom = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (m_lineStart.constLast() != m_data.size() || (m_data.size() > bom && !m_data.endsWith('\n')))
        return false;
    const bool utf8 = m_codePage->number() == 65001;
    if (!utf8 && !m_codePage->isSingleByte())
        return false;
    if (!m_bulkWritable) {
        if (!isWritable()) return false; // appendRecord() gives the reason
        m_bulkWritable = true;
    }
    if (!utf8 && m_lineEncoderPage != m_codePage) {
        m_lineEncoder.build([this](const char* b) { return m_codePage->decode(b, 1); },
                            [this](const QString& s, bool* lossless) { return m_codePage->encode(s, lossless); });
        m_lineEncoderPage = m_codePage;
    }

    if (m_pending.isEmpty() && m_pending.capacity() < (9 << 20))
        m_pending.reserve(9 << 20); // lines are written 8 MB at a time
    std::string& line = m_scanLine;
    line.clear();
    for (int i = 0; i < nf; ++i) {
        if (i) line.push_back(m_separator);
        const ScanValue& v = values[i];
        if (v.kind == ScanValue::Null) {
            if (nf == 1) return false; // a line of its own: appendRecord() decides how it looks
            continue;
        }
        const FieldDef& f = m_fields[i];
        switch (f.type) {
        case ftString: {
            if (v.kind != ScanValue::Text || v.size == 0) return false;
            // A line break is refused by appendRecord(); a batch copy turns it into a blank first.
            line.push_back(m_delimiter);
            if (!utf8) {
                if (!m_lineEncoder.encodeQuoted(v.data, v.size, m_delimiter, line)) return false;
                line.push_back(m_delimiter);
                break;
            }
            if (std::memchr(v.data, '\n', size_t(v.size)) || std::memchr(v.data, '\r', size_t(v.size)))
                return false;
            const size_t start = line.size();
            line.append(v.data, size_t(v.size));
            if (std::memchr(line.data() + start, m_delimiter, line.size() - start)) {
                const std::string text = line.substr(start);
                line.resize(start);
                for (char c : text) {
                    line.push_back(c);
                    if (c == m_delimiter) line.push_back(c);
                }
            }
            line.push_back(m_delimiter);
            break;
        }
        case ftFloat: {
            double d;
            if (v.kind == ScanValue::Int || v.kind == ScanValue::LargeInt) d = double(v.i);
            else if (v.kind == ScanValue::Real) d = v.d;
            else return false;
            if (!appendFixed(line, d, f.decimals)) return false;
            break;
        }
        case ftInteger: case ftSmallint: {
            if (v.kind != ScanValue::Int && v.kind != ScanValue::LargeInt) return false;
            const qint64 lo = f.type == ftSmallint ? -32768 : -2147483648LL;
            const qint64 hi = f.type == ftSmallint ? 32767 : 2147483647;
            if (v.i < lo || v.i > hi) return false;
            char buf[24];
            const auto r = std::to_chars(buf, buf + sizeof buf, v.i);
            line.append(buf, size_t(r.ptr - buf));
            break;
        }
        case ftBoolean:
            if (v.kind != ScanValue::Bool) return false;
            line.push_back(v.i ? 'T' : 'F');
            break;
        case ftDate: {
            if (v.kind != ScanValue::Date) return false;
            int y = 0, m = 0, d = 0;
            QDate::fromJulianDay(v.i).getDate(&y, &m, &d);
            if (y < 1 || y > 9999) return false;
            appendDigits(line, m, 2);
            line.push_back('/');
            appendDigits(line, d, 2);
            line.push_back('/');
            appendDigits(line, y, 4);
            break;
        }
        case ftTime: {
            if (v.kind != ScanValue::Time || v.ms < 0 || v.ms >= 86400000) return false;
            const int ms = int(v.ms);
            appendDigits(line, ms / 3600000, 2);
            line.push_back(':');
            appendDigits(line, ms / 60000 % 60, 2);
            line.push_back(':');
            appendDigits(line, ms / 1000 % 60, 2);
            if (ms % 1000) {
                line.push_back('.');
                appendDigits(line, ms % 1000, 3);
            }
            break;
        }
        default:
            return false;
        }
    }
    line.append("\r\n", 2);
    m_pending.append(line.data(), qsizetype(line.size()));
    m_data.append(line.data(), qsizetype(line.size()));
    m_lineStart.append(m_data.size());
    m_cachedPhys = -1;
    if (m_pending.size() >= (8 << 20)) flushPending();
    return true;
}

} // namespace qb
