// RTF tokenizer: a byte scanner with the group state the merge needs.
#include "printing/RtfTokenizer.h"
#include "db/CodePage.h"

#include <QSet>
#include <climits>

namespace qb {

namespace {

// Only ASCII letters count, so a backslash before any other byte is read as a control symbol, not
// a control word.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a byte that is not a hex digit; the \' branch of next() then treats the escape as
// broken.
int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Destinations whose text is never printed (tables, pictures, field codes, properties).
const QSet<QByteArray>& hiddenDestinations()
{
    // Matched only against a word that opens a group or follows another destination word in the
    // same group; a match hides the whole group and the groups nested in it.
    static const QSet<QByteArray> set = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "fldinst",
        "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl", "generator",
        "themedata", "colorschememapping", "datastore", "latentstyles", "xmlnstbl",
        "bkmkstart", "bkmkend", "datafield", "template", "title", "author", "operator",
        "keywords", "comment", "subject", "doccomm", "company", "category", "pn", "pntext",
        "pntxta", "pntxtb", "listtext", "shpinst", "nonshppict", "userprops", "mmathPr",
    };
    return set;
}

// Destinations whose text is printed, but apart from the text around them.
const QSet<QByteArray>& otherDestinations()
{
    // These mark the group as a destination without hiding it, so its characters still come out as
    // visible Char tokens.
    static const QSet<QByteArray> set = {
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "fldrslt", "shptxt", "annotation", "atnid", "atnauthor", "txe", "xe", "tc",
    };
    return set;
}

} // namespace

// m_data is a reference, so the bytes passed in must outlive the tokenizer; bytes are decoded as
// Windows-1252 until a usable \ansicpg replaces it.
RtfTokenizer::RtfTokenizer(const QByteArray& data) : m_data(data), m_page(CodePage::windows1252()) {}

QList<RtfToken> RtfTokenizer::tokenize(const QByteArray& data)
{
    QList<RtfToken> tokens;
    RtfTokenizer tokenizer(data);
    RtfToken token;
    while (tokenizer.next(token)) tokens.append(token);
    return tokens;
}

// ASCII bytes map to themselves; any other byte goes through the current code page, and a byte it
// cannot decode becomes '?'.
char16_t RtfTokenizer::decodeByte(unsigned char byte) const
{
    if (byte < 0x80) return byte;
    const char b = char(byte);
    const QString s = m_page->decode(&b, 1);
    return s.isEmpty() ? u'?' : s[0].unicode();
}

bool RtfTokenizer::next(RtfToken& token)
{
    if (m_pos >= m_data.size()) return false;
    // The flag is cleared before scanning, so only the token right after a '{' sees groupStart,
    // which is what lets a destination word be recognised.
    const bool groupStart = m_groupStart;
    m_groupStart = false;
    token = RtfToken();
    token.begin = m_pos;
    // skip and hidden come from the state in force before this token; a GroupClose token therefore
    // still carries the inner group's flags, since the parent state is restored only afterwards.
    token.skip = m_state.skip;
    token.hidden = m_state.hidden;
    const char c = m_data[m_pos];
    if (c == '{') {
        ++m_pos;
        token.kind = RtfToken::GroupOpen;
        // The parent state is saved; the new group inherits skip and hidden, so text nested in a
        // hidden destination stays hidden, but the new group is not yet a destination itself.
        m_groups.append(m_state);
        m_state.destination = false;
        m_groupStart = true;
    } else if (c == '}') {
        ++m_pos;
        token.kind = RtfToken::GroupClose;
        token.destination = m_state.destination;
        // A stray '}' with no saved group leaves the state as it is instead of failing.
        if (!m_groups.isEmpty()) m_state = m_groups.takeLast();
    } else if (c == '\r' || c == '\n') {
        ++m_pos;
        token.kind = RtfToken::Newline;
    } else if (c == '\t') {
        ++m_pos;
        token.kind = RtfToken::Symbol;
        token.word = "\t";
    } else if (c != '\\') {
        ++m_pos;
        token.kind = RtfToken::Char;
        token.ch = decodeByte(uchar(c));
    } else if (m_pos + 1 < m_data.size() && isLetter(m_data[m_pos + 1])) {
        readWord(token);
        // Example: in "{\*\fldinst HYPERLINK}" the \* makes the group a destination, so fldinst is
        // looked up and the group becomes hidden; in "{\b\header ...}" \header is not checked,
        // because \b took the group start.
        if (groupStart || m_state.destination) {
            if (hiddenDestinations().contains(token.word)) {
                m_state.hidden = true;
                m_state.destination = token.destination = true;
            } else if (otherDestinations().contains(token.word)) {
                m_state.destination = token.destination = true;
            }
        }
        // Refreshed after the word, so the destination word itself is reported as hidden.
        token.hidden = m_state.hidden;
    } else {
        // A backslash as the last byte is treated as an escaped backslash and becomes the Char
        // '\'.
        const char s = m_pos + 1 < m_data.size() ? m_data[m_pos + 1] : '\\';
        m_pos = qMin(m_pos + 2, m_data.size());
        if (s == '\'') {
            const int hi = m_pos < m_data.size() ? hexValue(m_data[m_pos]) : -1;
            const int lo = m_pos + 1 < m_data.size() ? hexValue(m_data[m_pos + 1]) : -1;
            token.kind = RtfToken::Char;
            if (hi >= 0 && lo >= 0) {
                token.ch = decodeByte(uchar(hi * 16 + lo));
                m_pos += 2;
            } else {
                // When a hex digit is missing or invalid, only the two bytes "\'" are consumed, so
                // the bytes after them are read again as ordinary text.
                token.ch = u'?';
            }
        } else if (s == '\\' || s == '{' || s == '}') {
            token.kind = RtfToken::Char;
            token.ch = char16_t(s);
        } else {
            token.kind = RtfToken::Symbol;
            token.word = QByteArray(1, s);
            // \* right after '{' marks an ignorable destination, hidden whatever word follows it.
            if (s == '*' && groupStart) {
                m_state.hidden = true;
                m_state.destination = token.destination = true;
                token.hidden = true;
            }
        }
    }
    // Each branch moves m_pos forward from token.begin, so consecutive tokens cover the input
    // without gaps.
    token.end = m_pos;
    return true;
}

void RtfTokenizer::readWord(RtfToken& token)
{
    // p starts after the backslash; the name stops after 32 letters, and any further letters come
    // out as plain Char tokens.
    qsizetype p = m_pos + 1;
    while (p < m_data.size() && isLetter(m_data[p]) && p - m_pos <= 32) ++p;
    token.kind = RtfToken::Word;
    token.word = m_data.mid(m_pos + 1, p - m_pos - 1);
    // The parameter takes at most 11 characters, counting the sign.
    const qsizetype numStart = p;
    // A '-' belongs to the parameter only when a digit follows, so in "\li-x" the '-' stays text.
    if (p < m_data.size() && m_data[p] == '-' && p + 1 < m_data.size() && isDigit(m_data[p + 1])) ++p;
    while (p < m_data.size() && isDigit(m_data[p]) && p - numStart < 11) ++p;
    if (p > numStart) {
        token.hasParam = true;
        token.param = int(qBound<qint64>(qint64(INT_MIN), m_data.mid(numStart, p - numStart).toLongLong(), qint64(INT_MAX)));
    }
    // One space after the word is its delimiter and becomes part of the token, not text.
    if (p < m_data.size() && m_data[p] == ' ') ++p;
    m_pos = p;

    // \binN with N > 0 swallows N raw bytes into this Word token, capped at the end of the input,
    // so binary data is never decoded; N of 0 or less skips nothing.
    if (token.word == "bin" && token.hasParam && token.param > 0) {
        m_pos = qMin(m_pos + qsizetype(token.param), m_data.size());
    } else if (token.word == "uc" && token.hasParam && token.param >= 0) {
        // The count belongs to the current group and goes back to the outer value at its '}'.
        m_state.skip = token.param;
    } else if (token.word == "ansicpg" && token.hasParam) {
        // An unknown or multibyte code page keeps the previous decoder, but the number is still
        // recorded for codePage().
        if (const CodePage* page = CodePage::forNumber(token.param); page && page->isSingleByte()) {
            m_page = page;
        }
        m_codePage = token.param;
    } else if (token.word == "u" && token.hasParam) {
        token.kind = RtfToken::Char;
        token.ch = char16_t(token.param & 0xffff);
        // The fallback characters are consumed into this same token, so a reader never sees them
        // as text.
        skipFallback(m_state.skip);
    }
}

// Each fallback unit counts once: a plain byte, a \'xx, a control symbol, or a control word with
// its parameter. CR and LF count for nothing, and a brace ends the fallback early so groups stay
// balanced.
void RtfTokenizer::skipFallback(int count)
{
    while (count > 0 && m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (c == '{' || c == '}') return;
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        if (c == '\\' && m_pos + 1 < m_data.size()) {
            const char s = m_data[m_pos + 1];
            if (s == '\'') {
                // A \'xx spans four bytes, capped at the end of the input.
                m_pos = qMin(m_pos + 4, m_data.size());
            } else if (isLetter(s)) {
                RtfToken ignored;
                // readWord consumes the word with its parameter and delimiter, so they are skipped
                // as one unit.
                readWord(ignored);
            } else {
                m_pos += 2;
            }
        } else {
            ++m_pos;
        }
        --count;
    }
}

} // namespace qb
