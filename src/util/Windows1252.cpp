// Windows-1252 table and case mapping. Bytes 0x80..0x9F differ from Latin-1; the rest of
// the page is Latin-1, so only that range needs a table.
#include "util/Windows1252.h"

namespace qb::cp1252 {

namespace {

// 0x80..0x9F; unassigned bytes (81, 8D, 8F, 90, 9D) keep the C1 control of their value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar fromCode(unsigned char code)
{
    // Only 0x80..0x9F go through the table; every other byte keeps its own value as a Unicode
    // code.
    if (code >= 0x80 && code < 0xA0) return QChar(kHigh[code - 0x80]);
    return QChar(char16_t(code));
}

int toCode(QChar c)
{
    const char16_t u = c.unicode();
    // These two ranges map to themselves. Everything else is looked up in the table, so U+20AC
    // gives 0x80, while U+0080, which the table does not hold, gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

QString decode(const QByteArray& bytes)
{
    // One character per byte, so the result has the input's length and can be filled in place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = fromCode(static_cast<unsigned char>(bytes[i]));
    return out;
}

QByteArray encode(const QString& text, bool* lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool exact = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const int code = toCode(c);
        if (code >= 0) {
            out.append(static_cast<char>(code));
            continue;
        }
        exact = false;
        out.append('?');
        // Skipping the low half of a surrogate pair makes the pair yield a single '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    if (lossless) *lossless = exact;
    return out;
}

QChar toUpper(QChar c)
{
    const QChar u = c.toUpper();
    // The mapping is kept only when both characters exist in the page: U+00FF upper-cases to
    // U+0178, which the table holds at 0x9F, so it maps; any other result leaves the character as
    // it is.
    return (u != c && toCode(c) >= 0 && toCode(u) >= 0) ? u : c;
}

QChar toLower(QChar c)
{
    const QChar l = c.toLower();
    return (l != c && toCode(c) >= 0 && toCode(l) >= 0) ? l : c;
}

QString toUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out) c = toUpper(c);
    return out;
}

QString toLower(const QString& text)
{
    QString out = text;
    for (QChar& c : out) c = toLower(c);
    return out;
}

bool equalsIgnoreCase(const QString& a, const QString& b)
{
    // Unequal lengths never match, because the mapping compared below never changes a length.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (toUpper(a[i]) != toUpper(b[i])) return false;
    return true;
}

} // namespace qb::cp1252
