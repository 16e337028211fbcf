// Character-level text routines of Gizmos. Case comparisons use the Windows-1252 case
// mapping, which never changes a text's length.
#include "util/TextEdit.h"

#include "util/Windows1252.h"

namespace qb {

QString RemoveChars(const QString& text, const QString& charSet)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!charSet.contains(c)) out.append(c);
    return out;
}

QString FilterChars(const QString& text, const QString& charSet, const QString& replacement)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (charSet.contains(c)) out.append(c);
        else out.append(replacement);
    }
    return out;
}

QString NumericChars(const QString& text)
{
    // An empty replacement makes FilterChars drop every other character, so "12,5 kg" gives "125".
    return FilterChars(text, QStringLiteral("-.0123456789"), QString());
}

QString RepeatText(const QString& text, int n)
{
    // The guard gives an empty text for zero and negative counts before repeated is called.
    return n <= 0 ? QString() : text.repeated(n);
}

QString PadText(const QString& text, int width, bool onRight, const QString& padText)
{
    if (text.size() >= width || padText.isEmpty()) return text;
    // padText repeated width times is at least width long, so left() always yields exactly the
    // missing count: text "7", width 3, padText "0" gives "00" and then "007".
    const QString pad = padText.repeated(width).left(width - text.size());
    return onRight ? text + pad : pad + text;
}

QString RemoveBlanks(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c.unicode() > ' ') out.append(c);
    return out;
}

QString ReplaceText(const QString& text, const QString& find, const QString& replacement,
                    bool caseSensitive)
{
    if (find.isEmpty()) return text;
    // The search itself is always case-sensitive; the case-insensitive mode searches an
    // upper-cased copy instead, and since that mapping keeps the length, positions found in probe
    // are valid in out.
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
    if (caseSensitive && !text.contains(find, cs)) return text;
    const QString key = caseSensitive ? find : cp1252::toUpper(find);
    QString out = text;
    QString probe = caseSensitive ? text : cp1252::toUpper(text);
    qsizetype from = 0;
    while ((from = probe.indexOf(key, from, cs)) >= 0) {
        out.replace(from, find.size(), replacement);
        // probe takes the same replacement as out so both stay aligned, and the search resumes
        // after the inserted text.
        probe.replace(from, find.size(), replacement);
        from += replacement.size();
    }
    return out;
}

QString ReplaceChar(const QString& text, QChar c, QChar newChar, bool caseSensitive)
{
    QString out = text;
    const QChar key = caseSensitive ? c : cp1252::toUpper(c);
    for (QChar& ch : out) {
        if ((caseSensitive ? ch : cp1252::toUpper(ch)) == key) ch = newChar;
    }
    return out;
}

QString FlattenLineBreaks(const QString& text)
{
    QString out = text;
    // Only CR LF pairs are joined; "a\r\nb\nc" gives "a b\nc", the lone LF staying.
    return out.replace(QLatin1String("\r\n"), QLatin1String(" "));
}

QString ExpandTabs(const QString& text, int tabWidth, QChar tabChar)
{
    const int width = qMax(1, tabWidth);
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The blank count is measured on the output so far, with earlier tabs already expanded:
        // width 4 and output "ab" gives 2 blanks, output "abcd" gives a full 4.
        if (c == tabChar) out.append(QString(width - out.size() % width, QLatin1Char(' ')));
        else out.append(c);
    }
    return out;
}

QString DecodeAsciiEscapes(const QString& text, const QString& escape)
{
    if (escape.isEmpty()) return text;
    const QChar mark = escape[0];
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        qsizetype end = i + 1;
        int value = 0;
        if (c == mark) {
            while (end < text.size() && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9')) {
                // The value is capped at 1000 so a long run of digits cannot overflow; a capped
                // value is still refused by the test below.
                value = qMin(value * 10 + (text[end].unicode() - '0'), 1000);
                ++end;
            }
        }
        // A mark without digits, or with a value of 256 or more, is copied alone and the scan
        // moves one character on, so its digits are then copied as ordinary text.
        if (c == mark && end > i + 1 && value < 256) {
            out.append(cp1252::fromCode(static_cast<unsigned char>(value)));
            i = end;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

QString ProperIdentifier(const QString& text)
{
    const QString lower = cp1252::toLower(text);
    // A text with both cases differs from its upper and its lower form and comes back unchanged; a
    // text without letters equals both and goes through the casing below.
    if (text != cp1252::toUpper(text) && text != lower) return text;
    QString out = lower;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == QLatin1Char('_')) out[i] = cp1252::toUpper(out[i]);
    return out;
}

QString NormalizeUrl(const QString& text)
{
    const QString url = text.trimmed();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return url;
    return QStringLiteral("http://") + url;
}

} // namespace qb

