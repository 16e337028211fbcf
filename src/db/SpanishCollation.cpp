// First-level weights of the Spanish alphabet and what is built on them (see SpanishCollation.h).
#include "db/SpanishCollation.h"

#include <QChar>
#include <QVarLengthArray>
#include <array>
#include <cstring>

namespace qb {

namespace {

constexpr char32_t kN = u'n';

// Weight of a folded code point: every code point above n moves up one so that ñ takes n + 1.
// Never 0 (the key's end) nor 1.
constexpr quint32 weightOfFolded(char32_t f) { return quint32(f) + 2 + (f > kN ? 1 : 0); }
constexpr quint32 kEnyeWeight = kN + 3;

// Weights of U+0000..U+024F, built once from the canonical decompositions.
const std::array<quint32, 0x250>& smallWeights()
{
    static const auto table = [] {
        std::array<quint32, 0x250> t{};
        for (int i = 0; i < 0x250; ++i) {
            const QChar ch(i);
            const QString d = ch.decomposition();
            const char16_t base = d.isEmpty() || ch.decompositionTag() != QChar::Canonical ? char16_t(i) : d.at(0).unicode();
            t[size_t(i)] = weightOfFolded(QChar(base).toLower().unicode());
        }
        t[0xDF] = weightOfFolded(u's');
        t[0xD1] = t[0xF1] = kEnyeWeight;
        return t;
    }();
    return table;
}

inline quint32 weight(char32_t c)
{
    if (c < 0x250) return smallWeights()[c];
    return weightOfFolded(QChar::toLower(c));
}

// Next code point of a UTF-8 text from *p (a stray byte is taken as itself).
inline char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p++;
    if (b < 0x80) return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; }
    else return b;
    if (end - p < extra) return b;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return b;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return c;
}

// The weights of a UTF-8 text, or of its code points when `raw`.
using Units = QVarLengthArray<quint32, 256>;
void decode(const char* s, qsizetype n, Units& out, bool raw)
{
    auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* end = p + n;
    out.clear();
    while (p < end) {
        const char32_t c = nextUtf8(p, end);
        out.push_back(raw ? quint32(c) : weight(c));
    }
}

} // namespace

void appendSpanishKey(std::string& key, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* c = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = c[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(c[i + 1])) {
            u = QChar::surrogateToUcs4(char16_t(u), c[i + 1]);
            ++i;
        }
        // Order-preserving variable length: 1 byte below 0x80, 2 below 0x4000, else 3.
        const quint32 w = weight(u);
        if (w < 0x80) {
            key.push_back(char(w));
        } else if (w < 0x4000) {
            key.push_back(char(0x80 | (w >> 8)));
            key.push_back(char(w & 0xFF));
        } else {
            key.push_back(char(0xC0 | (w >> 16)));
            key.push_back(char((w >> 8) & 0xFF));
            key.push_back(char(w & 0xFF));
        }
    }
    key.push_back('\0');
}

namespace {

// Length of the common byte prefix of two texts.
inline qsizetype commonPrefix(const char* a, const char* b, qsizetype n)
{
    qsizetype i = 0;
    while (i + 8 <= n) {
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
        i += 8;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// First-level comparison from byte `from`, a code point boundary of both texts, their bytes
// before it being the same.
int compareLevel1From(const char* a, qsizetype na, const char* b, qsizetype nb, qsizetype from)
{
    const auto& table = smallWeights();
    auto* pa = reinterpret_cast<const unsigned char*>(a) + from;
    auto* pb = reinterpret_cast<const unsigned char*>(b) + from;
    const auto* ea = reinterpret_cast<const unsigned char*>(a) + na;
    const auto* eb = reinterpret_cast<const unsigned char*>(b) + nb;
    while (pa < ea && pb < eb) {
        quint32 wa, wb;
        if (*pa < 0x80 && *pb < 0x80) {
            if (*pa == *pb) { ++pa; ++pb; continue; }
            wa = table[*pa++];
            wb = table[*pb++];
        } else {
            wa = weight(nextUtf8(pa, ea));
            wb = weight(nextUtf8(pb, eb));
        }
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (pa < ea) return 1;
    if (pb < eb) return -1;
    return 0;
}

// A code point boundary at or before `i` in a text whose bytes before `i` are `s`: the start, or
// just after an ASCII byte (a multi-byte sequence never takes one in, whatever follows it).
inline qsizetype boundaryBefore(const char* s, qsizetype i)
{
    while (i > 0 && static_cast<unsigned char>(s[i - 1]) >= 0x80) --i;
    return i;
}

} // namespace

int compareSpanishLevel1(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    const qsizetype same = commonPrefix(a, b, std::min(na, nb));
    return compareLevel1From(a, na, b, nb, boundaryBefore(a, same));
}

int compareSpanish(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    // The shared first bytes weigh the same: the first level starts at the last character
    // boundary before the first difference (ASCII texts compare from there with the table).
    const qsizetype n = std::min(na, nb);
    const qsizetype same = commonPrefix(a, b, n);
    if (same == n && na == nb) return 0; // the common case when grouping
    const int c = compareLevel1From(a, na, b, nb, boundaryBefore(a, same));
    if (c != 0) return c;
    // Equal at the first level: by their bytes, the first difference deciding, else the shorter first.
    if (same < n) return static_cast<unsigned char>(a[same]) < static_cast<unsigned char>(b[same]) ? -1 : 1;
    return na < nb ? -1 : 1;
}

bool likeSpanish(const char* pattern, qsizetype np, const char* text, qsizetype nt, char32_t escape)
{
    Units raw, pat, txt;
    decode(pattern, np, raw, true);
    decode(text, nt, txt, false);
    // Pattern units: weights of literal characters, with '%' and '_' as markers above any weight.
    constexpr quint32 kAny = 0xFFFFFFFFu, kOne = 0xFFFFFFFEu;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i];
        if (escape != 0 && c == escape && i + 1 < raw.size()) pat.push_back(weight(raw[++i]));
        else if (c == U'%') pat.push_back(kAny);
        else if (c == U'_') pat.push_back(kOne);
        else pat.push_back(weight(c));
    }
    // Greedy match with a return to the last '%'.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < txt.size()) {
        if (p < pat.size() && pat[p] == kAny) {
            starP = ++p;
            starT = t;
        } else if (p < pat.size() && (pat[p] == kOne || pat[p] == txt[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == kAny) ++p;
    return p == pat.size();
}

} // namespace qb
