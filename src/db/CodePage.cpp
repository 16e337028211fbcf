// Code page registry: single-byte tables are built once from iconv (or the built-in
// Mazovia table), multi-byte pages are converted by iconv on each call.
#include "db/CodePage.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <cstring>
#include <iconv.h>
#include <map>

namespace qb {

// Keeps one lazily built CodePage per number in a mutex-guarded registry that also remembers
// numbers that failed, so they are not tried again. A single-byte page gets a 256-entry
// byte-to-UTF-16 table, filled by iconv one byte at a time. It also gets this Reverse hash from
// character back to byte, which encode and encodeInto use. Multi-byte pages keep only an iconv
// name and convert whole buffers on each call. The static helpers map dBASE language-driver bytes
// and .cpg texts to numbers without touching the registry.
struct CodePage::Reverse {
    QHash<char16_t, unsigned char> map;
};

namespace {

const char* iconvNameFor(int cp)
{
    // Only pages whose iconv name is not "CP" plus the number are listed; any other number is
    // tried as "CP<number>" by the registry.
    switch (cp) {
    case 65001: return "UTF-8";
    case 28591: return "ISO-8859-1";
    case 28605: return "ISO-8859-15";
    case 936: return "GBK";
    case 950: return "BIG5";
    case 949: return "UHC";
    case 932: return "CP932";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    default: return nullptr;
    }
}

// Mazovia (Polish DOS, code page 620): code page 437 with Polish letters in place of
// some accented ones.
void applyMazovia(char16_t* table)
{
    static const struct { unsigned char b; char16_t u; } diffs[] = {
        {0x86, u'ą'}, {0x8D, u'ć'}, {0x8F, u'Ą'}, {0x90, u'Ę'}, {0x91, u'ę'}, {0x92, u'ł'},
        {0x95, u'Ć'}, {0x98, u'Ś'}, {0x9C, u'Ł'}, {0x9E, u'ś'}, {0xA0, u'Ź'}, {0xA1, u'Ż'},
        {0xA3, u'Ó'}, {0xA4, u'ń'}, {0xA5, u'Ń'}, {0xA6, u'ź'}, {0xA7, u'ż'}};
    for (const auto& d : diffs)
        table[d.b] = d.u;
}

bool buildSingleByteTable(const char* name, char16_t* table)
{
    // The converter turns one page byte into UTF-16LE, so out[0] holds the character for a byte
    // that maps to a single code unit.
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1))
        return false;
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char16_t out[4] = {};
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        // The shift state is reset before each byte, so an error on one byte cannot change how the
        // next one converts.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // Bytes a page leaves undefined map to the C1/Latin-1 code point of the same value,
        // as Windows does, so that nothing is lost on a round trip.
        table[b] = (r == size_t(-1) || outLeft == sizeof(out)) ? char16_t(b) : out[0];
    }
    iconv_close(cd);
    return true;
}

QString iconvDecode(const QByteArray& name, const char* data, qsizetype len)
{
    // If iconv does not know the page, the bytes are taken as Latin-1, one character per byte.
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1))
        return QString::fromLatin1(data, len);
    QString out;
    // len + 4 code units leave room for every byte becoming one code unit or one U+FFFD.
    out.resize(len + 4);
    char* inp = const_cast<char*>(data);
    size_t inLeft = size_t(len);
    char* outp = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(out.size()) * 2;
    while (inLeft > 0) {
        // A call that succeeds has consumed all input, so the loop ends; a failing call stops at
        // the bad byte with inp and inLeft pointing at it.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: one code unit per byte at most
        // Invalid or incomplete sequence: emit U+FFFD and skip one byte.
        if (outLeft < 2)
            break;
        *reinterpret_cast<char16_t*>(outp) = 0xFFFD;
        outp += 2;
        outLeft -= 2;
        ++inp;
        --inLeft;
    }
    iconv_close(cd);
    // The final length is counted from how far outp advanced, in QChar units, which trims the
    // spare room reserved above.
    out.resize(qsizetype((reinterpret_cast<QChar*>(outp) - out.data())));
    return out;
}

QByteArray iconvEncode(const QByteArray& name, const QString& text, bool* lossless)
{
    iconv_t cd = iconv_open(name.constData(), "UTF-16LE");
    if (cd == iconv_t(-1)) {
        if (lossless) *lossless = false;
        // Without a converter, toLatin1 is used and the result is reported as lossy even if every
        // character fit.
        return text.toLatin1();
    }
    QByteArray out;
    // Four bytes per UTF-16 unit plus 8 bytes covers the longest sequences of the multi-byte pages
    // and the trailing shift sequence.
    out.resize(text.size() * 4 + 8);
    char* inp = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = size_t(text.size()) * 2;
    char* outp = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG || outLeft < 1)
            break;
        *outp++ = '?';
        --outLeft;
        if (lossless) *lossless = false;
        // An unconvertible character costs one '?' and skips one UTF-16 unit (2 bytes), or fewer
        // if less than 2 bytes remain.
        const size_t skip = inLeft >= 2 ? 2 : inLeft;
        inp += skip;
        inLeft -= skip;
    }
    // The flush call writes any closing shift sequence a stateful encoding needs before the length
    // is taken.
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    iconv_close(cd);
    out.resize(outp - out.data());
    return out;
}

} // namespace

struct CodePageRegistry {
    QMutex mutex;
    std::map<int, std::unique_ptr<CodePage>> pages;
    std::map<int, bool> failed;

    const CodePage* get(int number)
    {
        // The lock covers both lookup and build, so two threads asking for a new page build it
        // only once.
        QMutexLocker lock(&mutex);
        auto it = pages.find(number);
        if (it != pages.end())
            return it->second.get();
        // A number that failed once returns nullptr at once, without calling iconv again.
        if (failed.count(number))
            return nullptr;
        std::unique_ptr<CodePage> cp(new CodePage());
        cp->m_number = number;
        bool ok = false;
        if (number == 620) {
            // Mazovia starts from code page 437 and then overwrites the Polish positions.
            ok = buildSingleByteTable("CP437", cp->m_toUnicode);
            if (ok) applyMazovia(cp->m_toUnicode);
        } else if (number == 895) {
            ok = false; // Kamenicky is not provided by the system converters
        } else if (const char* special = iconvNameFor(number)) {
            cp->m_iconvName = special;
            // These five are the multi-byte pages in iconvNameFor; for them the converter is only
            // opened and closed to check that it exists.
            const bool multi = number == 65001 || number == 936 || number == 950 ||
                               number == 949 || number == 932;
            if (multi) {
                iconv_t cd = iconv_open("UTF-16LE", special);
                ok = cd != iconv_t(-1);
                if (ok) iconv_close(cd);
                cp->m_singleByte = false;
            } else {
                ok = buildSingleByteTable(special, cp->m_toUnicode);
            }
        } else {
            // Any other number goes to iconv as "CP" plus the number, for example 850 becomes
            // "CP850".
            cp->m_iconvName = "CP" + QByteArray::number(number);
            ok = buildSingleByteTable(cp->m_iconvName.constData(), cp->m_toUnicode);
        }
        if (!ok) {
            failed[number] = true;
            return nullptr;
        }
        if (cp->m_singleByte) {
            cp->m_reverse = std::make_unique<CodePage::Reverse>();
            // Walking from 255 down to 0 lets a lower byte overwrite a higher one in the hash, so
            // when two bytes decode to the same character, encode gives the lowest byte.
            for (int b = 255; b >= 0; --b)
                cp->m_reverse->map.insert(cp->m_toUnicode[b], static_cast<unsigned char>(b));
        }
        const CodePage* result = cp.get();
        pages[number] = std::move(cp);
        return result;
    }
};

static CodePageRegistry& registry()
{
    static CodePageRegistry r;
    return r;
}

CodePage::~CodePage() = default;

const CodePage* CodePage::forNumber(int codePage) { return registry().get(codePage); }

const CodePage* CodePage::windows1252() { return registry().get(1252); }

// 65001 gives "utf-8"; every other page gives "cp" plus its number, so 28591 gives "cp28591" and
// not an ISO name.
QString CodePage::name() const
{
    if (m_number == 65001) return QStringLiteral("utf-8");
    return QStringLiteral("cp%1").arg(m_number);
}

QString CodePage::decode(const char* data, qsizetype len) const
{
    if (!m_singleByte) {
        if (m_number == 65001) return QString::fromUtf8(data, len);
        return iconvDecode(m_iconvName, data, len);
    }
    // Plain ASCII (the common case) converts in one vectorised pass.
    qsizetype i8 = 0;
    // Each 8-byte word is tested against the high bit of all its bytes at once; the loop stops at
    // the first word holding a byte of 0x80 or more.
    for (; i8 + 8 <= len; i8 += 8) {
        quint64 w;
        std::memcpy(&w, data + i8, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    // This is true only when the word loop reached the end without a break. The last len % 8 bytes
    // are then checked one by one; for len 10, words cover bytes 0 to 7 and the tail checks bytes
    // 8 and 9.
    if (i8 + 8 > len) {
        bool ascii = true;
        for (qsizetype k = i8; k < len; ++k)
            if (static_cast<unsigned char>(data[k]) >= 0x80) { ascii = false; break; }
        if (ascii) return QString::fromLatin1(data, len);
    }
    QString out(len, Qt::Uninitialized);
    QChar* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < len; ++i)
        o[i] = QChar(in[i] < 0x80 ? char16_t(in[i]) : m_toUnicode[in[i]]);
    return out;
}

QByteArray CodePage::encode(const QString& text, bool* lossless) const
{
    if (lossless) *lossless = true;
    if (!m_singleByte) {
        if (m_number == 65001) return text.toUtf8();
        return iconvEncode(m_iconvName, text, lossless);
    }
    // A single-byte page gives exactly one byte per UTF-16 unit, so the output size equals the
    // text size and a surrogate pair becomes two '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // An ASCII character skips the hash only when the page maps that byte back to itself;
        // otherwise it is looked up like any other character.
        if (c < 0x80 && m_toUnicode[c] == c) {
            o[i] = char(c);
            continue;
        }
        auto it = m_reverse->map.constFind(c);
        if (it != m_reverse->map.constEnd()) {
            o[i] = char(*it);
        } else {
            o[i] = '?';
            if (lossless) *lossless = false;
        }
    }
    return out;
}

qsizetype CodePage::encodeInto(QStringView text, char* dst, qsizetype capacity) const
{
    // Output length equals text length on a single-byte page, so one size check up front covers
    // the whole write.
    if (!m_singleByte || text.size() > capacity) return -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 && m_toUnicode[c] == c) {
            dst[i] = char(c);
            continue;
        }
        const auto it = m_reverse->map.constFind(c);
        // One character missing from the page fails the whole call, with dst partly written,
        // instead of writing '?' as encode does.
        if (it == m_reverse->map.constEnd()) return -1;
        dst[i] = char(*it);
    }
    return text.size();
}

int CodePage::fromLanguageDriver(unsigned char ldid)
{
    // Several bytes map to the same page, so the mapping is many to one; for example, 0x09 gives
    // 437 but toLanguageDriver(437) gives 0x01.
    switch (ldid) {
    case 0x01: return 437;
    case 0x02: return 850;
    case 0x03: return 1252;
    case 0x04: return 10000;
    case 0x08: return 865;
    case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19:
    case 0x1B: return 437;
    case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D:
    case 0x25: case 0x37: return 850;
    case 0x13: return 932;
    case 0x17: return 865;
    case 0x1C: return 863;
    case 0x1F: case 0x22: case 0x23: case 0x40: return 852;
    case 0x24: return 860;
    case 0x26: return 866;
    case 0x4D: return 936;
    case 0x4E: return 949;
    case 0x4F: return 950;
    case 0x50: return 874;
    case 0x57: case 0x58: case 0x59: return 1252;
    case 0x64: return 852;
    case 0x65: return 866;
    case 0x66: return 865;
    case 0x67: return 861;
    case 0x68: return 895;
    case 0x69: return 620;
    case 0x6A: return 737;
    case 0x6B: return 857;
    case 0x78: return 950;
    case 0x79: return 949;
    case 0x7A: return 936;
    case 0x7B: return 932;
    case 0x7C: return 874;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    case 0x96: return 10007;
    case 0x97: return 10029;
    case 0x98: return 10006;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    default: return 0;
    }
}

unsigned char CodePage::toLanguageDriver(int codePage)
{
    // Each page gets one byte, and only pages listed here get one; 895 and 863, for example, give
    // 0 even though fromLanguageDriver can produce them.
    switch (codePage) {
    case 437: return 0x01;
    case 850: return 0x02;
    case 1252: return 0x03;
    case 10000: return 0x04;
    case 852: return 0x64;
    case 866: return 0x65;
    case 865: return 0x66;
    case 861: return 0x67;
    case 620: return 0x69;
    case 737: return 0x6A;
    case 857: return 0x6B;
    case 950: return 0x78;
    case 949: return 0x79;
    case 936: return 0x7A;
    case 932: return 0x7B;
    case 874: return 0x7C;
    case 1255: return 0x7D;
    case 1256: return 0x7E;
    case 10007: return 0x96;
    case 10029: return 0x97;
    case 10006: return 0x98;
    case 1250: return 0xC8;
    case 1251: return 0xC9;
    case 1254: return 0xCA;
    case 1253: return 0xCB;
    default: return 0;
    }
}

int CodePage::fromCpgText(const QString& text)
{
    // Spaces, dashes and underscores are removed after upper-casing, so "iso-8859-1" becomes
    // "ISO88591" and "ANSI 1251" becomes "ANSI1251".
    QString t = text.trimmed().toUpper();
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('-'));
    t.remove(QLatin1Char('_'));
    if (t.isEmpty()) return 0;
    if (t == QLatin1String("UTF8")) return 65001;
    if (t == QLatin1String("88591") || t == QLatin1String("ISO88591") || t == QLatin1String("LATIN1"))
        return 28591;
    if (t == QLatin1String("885915") || t == QLatin1String("ISO885915")) return 28605;
    if (t == QLatin1String("GBK") || t == QLatin1String("GB2312")) return 936;
    if (t == QLatin1String("BIG5")) return 950;
    // An optional ANSI, OEM, CP, WINDOWS or IBM prefix followed by 3 to 5 digits gives the digits
    // as the page, so "CP850" gives 850; fewer than 3 digits give 0.
    static const QRegularExpression num(QStringLiteral("^(?:ANSI|OEM|CP|WINDOWS|IBM)?(\\d{3,5})$"));
    const auto m = num.match(t);
    if (m.hasMatch()) return m.captured(1).toInt();
    return 0;
}

} // namespace qb
