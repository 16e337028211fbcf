// The byte-level scan of text tables: a line split into field spans without a QByteArray
// per field (the bytes of a delimited field with doubled delimiters or text after its
// closing delimiter gathered in one buffer), text decoded through the code page's byte
// table, numbers, dates, times and logicals parsed once from their bytes; every value equal
// to value()'s (a text that is not a value of its field's type reads as null alike).
#include "db/text/TextDriver.h"

#include "db/CodePage.h"
#include "db/text/TextValues.h"

#include <cmath>
#include <cstring>

namespace qb {

namespace {

// Splits one stored line of a text table into the values of the requested fields, with the same
// results as textvalues::splitVarying() and textvalues::parse(). scanRecord() fetches the line and
// takes one of two paths. FIXED tables cut each field at its offset and width; VARYING tables
// first run splitSpans(), which fills m_scanSpans with offset and size pairs. Each span points
// into the line or, once its bytes were gathered, into m_scanUnquoted. scanField() then turns each
// field's bytes into a ScanValue. Both buffers and the byte table m_scanUtf8 are members reused
// from one call to the next, so each scanRecord() call overwrites what the previous one left.
void trimBlanks(const char*& b, qsizetype& n)
{
    while (n > 0 && (*b == ' ' || *b == '\t')) { ++b; --n; }
    while (n > 0 && (b[n - 1] == ' ' || b[n - 1] == '\t')) --n;
}

} // namespace

// textvalues::splitVarying() as spans: the same fields with the same bytes, the first
// `needed` of them.
void TextDriver::splitSpans(const char* data, qsizetype len, int needed) const
{
    // Span offsets are relative to this line or to m_scanUnquoted, so both lists must start empty;
    // offsets rather than pointers stay valid when the buffer grows.
    m_scanSpans.clear();
    m_scanUnquoted.clear();
    const char separator = m_separator, delimiter = m_delimiter;
    qsizetype i = 0;
    // Stops after `needed` spans, or earlier when the line runs out of separators.
    while (int(m_scanSpans.size()) < needed) {
        qsizetype j = i;
        // Blanks before an opening delimiter are skipped; a field without one restarts at i, so
        // its leading blanks are kept.
        if (delimiter && separator != ' ')
            while (j < len && data[j] == ' ') ++j;
        if (delimiter && j < len && data[j] == delimiter) {
            // The field's bytes are one piece of the line until a doubled delimiter or text
            // after the closing one adds more: then they are gathered in m_scanUnquoted.
            FieldSpan span{j + 1, 0, false};
            // Extends the span while the pieces are adjacent in the line; on the first gap it
            // copies the span so far into m_scanUnquoted. For `"a""b",x`, add(1,1) and add(2,1)
            // give offset 1, size 2 (`a"`); add(4,1) is not adjacent, so `a"b` is gathered with
            // size 3.
            auto add = [&](qsizetype from, qsizetype n) {
                if (!span.unquoted && span.offset + span.size == from) {
                    span.size += n;
                    return;
                }
                if (!span.unquoted) {
                    const qsizetype at = qsizetype(m_scanUnquoted.size());
                    m_scanUnquoted.append(data + span.offset, size_t(span.size));
                    span = {at, span.size, true};
                }
                m_scanUnquoted.append(data + from, size_t(n));
                span.size += n;
            };
            bool closed = false;
            ++j;
            while (j < len) {
                const void* q = std::memchr(data + j, delimiter, size_t(len - j));
                if (!q) {
                    add(j, len - j);
                    j = len;
                    break;
                }
                const qsizetype k = static_cast<const char*>(q) - data;
                add(j, k - j);
                // A doubled delimiter stands for one literal delimiter: the first is kept and the
                // second skipped.
                if (k + 1 < len && data[k + 1] == delimiter) {
                    add(k, 1);
                    j = k + 2;
                    continue;
                }
                j = k + 1;
                closed = true;
                break;
            }
            // An unclosed field runs to the end of the line and is the last span.
            if (!closed) {
                m_scanSpans.push_back(span);
                return;
            }
            // Text after the closing delimiter, up to the next separator, is appended to the field
            // after blanks are skipped, unless blanks are the separator.
            qsizetype k = j;
            if (separator != ' ')
                while (k < len && data[k] == ' ') ++k;
            const void* s = k < len ? std::memchr(data + k, separator, size_t(len - k)) : nullptr;
            const qsizetype sep = s ? static_cast<const char*>(s) - data : len;
            if (k < sep) add(k, sep - k);
            m_scanSpans.push_back(span);
            if (!s) return;
            i = sep + 1;
        } else {
            // An undelimited field is every byte up to the next separator, blanks included;
            // scanField trims them for every type except strings.
            const void* s = i < len ? std::memchr(data + i, separator, size_t(len - i)) : nullptr;
            const qsizetype sep = s ? static_cast<const char*>(s) - data : len;
            m_scanSpans.push_back({i, sep - i, false});
            if (!s) return;
            i = sep + 1;
        }
    }
}

// textvalues::parse() of one field's bytes, into v.
void TextDriver::scanField(int field, const char* b, qsizetype n, ScanValue& v) const
{
    const TFieldType type = m_fields[field].type;
    // String fields keep their blanks; only an empty field is null.
    if (type == ftString) {
        if (n == 0) {
            v.setNull();
        } else if (m_scanUtf8Page == m_codePage) {
            m_scanUtf8.convert(b, n, v);
        } else {
            // A field that is all ASCII under code page 65001 is used as its own bytes; any other
            // field is decoded.
            qsizetype ascii = 0;
            while (ascii < n && static_cast<unsigned char>(b[ascii]) < 0x80) ++ascii;
            if (ascii == n && m_codePage->number() == 65001) v.setText(b, n);
            else setTextFromString(v, m_codePage->decode(b, n));
        }
        return;
    }
    const char* t = b;
    qsizetype tn = n;
    trimBlanks(t, tn);
    if (tn == 0) {
        v.setNull();
        return;
    }
    const QByteArrayView text(t, tn);
    switch (type) {
    case ftFloat: {
        double d = 0;
        if (textvalues::parseNumber(text, &d)) {
            v.kind = ScanValue::Real;
            v.d = d;
        } else {
            v.setNull();
        }
        return;
    }
    case ftInteger: case ftSmallint: {
        double d = 0;
        // Whole numbers within the type's range only: "40000" as ftSmallint, or "3.5", reads as
        // null.
        const double lo = type == ftSmallint ? -32768.0 : -2147483648.0;
        const double hi = type == ftSmallint ? 32767.0 : 2147483647.0;
        if (textvalues::parseNumber(text, &d) && d == std::floor(d) && d >= lo && d <= hi) {
            v.kind = ScanValue::Int;
            v.i = int(d);
        } else {
            v.setNull();
        }
        return;
    }
    case ftBoolean: {
        bool value = false;
        if (textvalues::parseBool(text, &value)) {
            v.kind = ScanValue::Bool;
            v.i = value ? 1 : 0;
        } else {
            v.setNull();
        }
        return;
    }
    case ftDate: {
        const QDate d = textvalues::parseDate(text);
        if (d.isValid()) {
            v.kind = ScanValue::Date;
            v.i = d.toJulianDay();
        } else {
            v.setNull();
        }
        return;
    }
    case ftTime: {
        const QTime tm = textvalues::parseTime(text);
        if (tm.isValid()) {
            v.kind = ScanValue::Time;
            v.ms = tm.msecsSinceStartOfDay();
        } else {
            v.setNull();
        }
        return;
    }
    default: {
        bool bad = false;
        // Other types go through the general parser with the untrimmed bytes, wrapped without
        // copying.
        v.setVariant(textvalues::parse(type, QByteArray::fromRawData(b, n), m_codePage, &bad));
        return;
    }
    }
}

// Fills out[k] for each of the n field indexes in fields; an index that is out of range, or a
// field the line does not reach, gives null.
void TextDriver::scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const
{
    const int nf = int(m_fields.size());
    if (phys < 0 || phys >= physicalCount()) {
        for (int k = 0; k < n; ++k) out[k].setNull();
        return;
    }
    // The table is rebuilt only when the code page has changed and uses one byte per character,
    // decoding each byte once.
    if (m_scanUtf8Page != m_codePage && m_codePage->isSingleByte()) {
        m_scanUtf8.build([this](const char* b) { return m_codePage->decode(b, 1); });
        m_scanUtf8Page = m_codePage;
    }
    const QByteArray line = lineBytes(phys);
    // Offset 10, width 8 on a 14-byte line gives length 4, with trailing blanks then dropped.
    if (m_fixed) {
        for (int k = 0; k < n; ++k) {
            const int i = fields[k];
            if (i < 0 || i >= nf || m_offsets[i] >= line.size()) {
                out[k].setNull();
                continue;
            }
            const qsizetype off = m_offsets[i];
            qsizetype len = std::min<qsizetype>(m_widths[i], line.size() - off);
            while (len > 0 && line[off + len - 1] == ' ') --len;
            scanField(i, line.constData() + off, len, out[k]);
        }
        return;
    }
    // Only as many fields as the highest requested index needs are split: fields {2,0} give needed
    // 3.
    int needed = 0;
    for (int k = 0; k < n; ++k)
        if (fields[k] >= 0 && fields[k] < nf) needed = std::max(needed, fields[k] + 1);
    splitSpans(line.constData(), line.size(), needed);
    for (int k = 0; k < n; ++k) {
        const int i = fields[k];
        if (i < 0 || i >= nf || i >= int(m_scanSpans.size())) {
            out[k].setNull();
            continue;
        }
        const FieldSpan& s = m_scanSpans[size_t(i)];
        // The base pointer is taken only after splitting, when m_scanUnquoted no longer grows.
        scanField(i, (s.unquoted ? m_scanUnquoted.data() : line.constData()) + s.offset, s.size, out[k]);
    }
}

} // namespace qb
