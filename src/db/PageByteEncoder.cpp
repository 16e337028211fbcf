// UTF-8 to single-byte page bytes through a table built from the page's encoder.
#include "db/PageByteEncoder.h"

#include <algorithm>
#include <cstring>

namespace qb {

// Code points below U+0800 go straight into m_low as byte + 1, so 0 there means no byte, and a
// later pair for the same code point replaces an earlier one; the rest go to m_high.
void PageByteEncoder::setMap(const std::vector<std::pair<char16_t, uchar>>& map)
{
    std::fill(std::begin(m_low), std::end(m_low), qint16(0));
    m_high.clear();
    for (const auto& [c, b] : map) {
        if (c < 0x800) m_low[c] = qint16(b + 1);
        else m_high.emplace_back(c, b);
    }
    std::sort(m_high.begin(), m_high.end());
    // The sort orders by code point, then byte, so for a code point listed twice unique keeps the
    // pair with the smaller byte, and byteOf's binary search finds one entry per code point.
    m_high.erase(std::unique(m_high.begin(), m_high.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 m_high.end());
    // True only when each of 0x00 to 0x7F maps to itself; the encoders then copy ASCII without a
    // lookup.
    m_asciiSame = true;
    for (int c = 0; c < 0x80; ++c)
        if (m_low[c] != c + 1) m_asciiSame = false;
    m_built = true;
}

int PageByteEncoder::byteOf(char32_t c) const
{
    // A stored 0 (no byte) comes back as -1.
    if (c < 0x800) return m_low[c] - 1;
    // Code points above U+FFFF never have an entry.
    if (c > 0xFFFF) return -1;
    // Byte 0 is the lowest second member, so lower_bound lands on the pair for c if there is one.
    const auto it = std::lower_bound(m_high.begin(), m_high.end(), std::make_pair(char16_t(c), uchar(0)));
    return it != m_high.end() && it->first == c ? it->second : -1;
}

bool PageByteEncoder::encodeInto(const char* utf8, qsizetype n, char* dest, qsizetype capacity,
                                 qsizetype* written) const
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    qsizetype i = 0, o = 0;
    if (m_asciiSame) {
        // Plain ASCII runs are copied as they are.
        while (i < n && s[i] < 0x80) ++i;
        // The leading ASCII run is copied in one memcpy; a run longer than capacity fails before
        // anything is copied.
        if (i > capacity) return false;
        std::memcpy(dest, utf8, size_t(i));
        o = i;
    }
    while (i < n) {
        char32_t c = s[i];
        int len = 1;
        if (c >= 0x80) {
            // The lead byte's mask keeps its payload bits, and each continuation byte then adds 6
            // bits.
            if ((c & 0xE0) == 0xC0) { c &= 0x1F; len = 2; }
            else if ((c & 0xF0) == 0xE0) { c &= 0x0F; len = 3; }
            else return false; // four-byte sequences (outside the table) and stray bytes
            if (i + len > n) return false;
            for (int k = 1; k < len; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) return false;
                c = (c << 6) | (s[i + k] & 0x3F);
            }
            // Overlong forms and surrogates are refused: C0 80 decodes to 0 with len 2, below
            // 0x80, so it fails.
            if ((len == 2 && c < 0x80) || (len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))))
                return false;
        }
        const int b = byteOf(c);
        // Each character takes exactly one output byte.
        if (b < 0 || o >= capacity) return false;
        dest[o++] = char(b);
        i += len;
    }
    *written = o;
    return true;
}

namespace {

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// True when one of the eight bytes of w equals c.
inline bool hasByte(quint64 w, unsigned char c)
{
    // XOR turns each byte equal to c into zero; the test that follows is true when x has a zero
    // byte.
    const quint64 x = w ^ (kOnes * c);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

} // namespace

bool PageByteEncoder::encodeQuoted(const char* utf8, qsizetype n, char quote, std::string& out) const
{
    const size_t at = out.size();
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes holding no CR, LF or quote are appended in one step.
        if (m_asciiSame && i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, s + i, 8);
            if (!(w & kHighs) && !hasByte(w, '\n') && !hasByte(w, '\r') && !hasByte(w, uchar(quote))) {
                out.append(utf8 + i, 8);
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c == '\n' || c == '\r') {
                // On any refusal `out` is cut back to its length at entry.
                out.resize(at);
                return false;
            }
            const int b = m_asciiSame ? c : byteOf(c);
            if (b < 0) {
                out.resize(at);
                return false;
            }
            out.push_back(char(b));
            // A quote byte is written twice: with quote '"', a"b becomes a""b.
            if (char(b) == quote) out.push_back(quote);
            ++i;
            continue;
        }
        // One character of two or three bytes.
        const qsizetype len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        char one[1];
        qsizetype written = 0;
        // encodeInto with room for one byte converts this single character and checks its
        // continuation bytes, overlong form and table entry.
        if (len == 0 || i + len > n || !encodeInto(utf8 + i, len, one, 1, &written)) {
            out.resize(at);
            return false;
        }
        out.push_back(one[0]);
        if (one[0] == quote) out.push_back(quote);
        i += len;
    }
    return true;
}

bool PageByteEncoder::encode(const char* utf8, qsizetype n, std::string& out) const
{
    const size_t at = out.size();
    // Each character gives one page byte from at least one UTF-8 byte, so n bytes are always room
    // enough.
    out.resize(at + size_t(n)); // never more bytes than the UTF-8 has
    qsizetype written = 0;
    if (!encodeInto(utf8, n, out.data() + at, n, &written)) {
        out.resize(at);
        return false;
    }
    // Shrinks to the bytes actually written.
    out.resize(at + size_t(written));
    return true;
}

} // namespace qb
