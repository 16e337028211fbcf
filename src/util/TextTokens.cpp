// Token and field splitting routines of Gizmos.
#include "util/TextTokens.h"

#include "util/Windows1252.h"

namespace qb {

namespace {

qsizetype findSeparator(const QString& text, const QString& separator)
{
    // QString::indexOf finds an empty text at position 0, so an empty separator is reported as
    // absent here; TextBefore, TextAfter and TakeToken then treat the whole text as the part
    // found.
    return separator.isEmpty() ? -1 : text.indexOf(separator);
}

} // namespace

QString ChooseStr(bool flag, const QString& a, const QString& b) { return flag ? a : b; }

QString TextBefore(const QString& text, const QString& separator)
{
    const qsizetype at = findSeparator(text, separator);
    return at < 0 ? text : text.left(at);
}

QString TextAfter(const QString& text, const QString& separator)
{
    const qsizetype at = findSeparator(text, separator);
    return at < 0 ? text : text.mid(at + separator.size());
}

QString TakeToken(QString& text, const QString& separator)
{
    const qsizetype at = findSeparator(text, separator);
    QString token;
    if (at < 0) {
        token = text;
        text.clear();
    } else {
        token = text.left(at);
        // The separator goes with the token, so repeated calls walk a list: "a;b" gives "a", then
        // "b" with text left empty.
        text.remove(0, at + separator.size());
    }
    return token;
}

int NthCharPos(int n, const QString& text, QChar c)
{
    if (n <= 0) return 0;
    qsizetype pos = -1;
    for (int i = 0; i < n; ++i) {
        // Each search starts one past the previous hit, so the loop counts distinct occurrences.
        pos = text.indexOf(c, pos + 1);
        if (pos < 0) return -1;
    }
    // pos + 1 is the 1-based position of the n-th c and also the 0-based index of the character
    // after it, which DelimitedField uses as a field start.
    return int(pos + 1);
}

QString DelimitedField(int index, const QString& text, QChar c)
{
    if (index < 0) return text;
    const int start = NthCharPos(index, text, c);
    if (start < 0) return QString();
    const int end = NthCharPos(index + 1, text, c);
    // For "a,bb,c" and index 1, start is 2 and end is 5, so mid(2, 5 - 1 - 2) gives "bb"; for
    // index 2 end is -1 and the rest, "c", is returned.
    return end < 0 ? text.mid(start) : text.mid(start, end - 1 - start);
}

QString KeyedValueOf(const QString& list, const QString& key, const QString& delimiter,
                     const QString& separator)
{
    const QString prefix = cp1252::toUpper(key.trimmed() + separator);
    QString rest = list;
    while (!rest.isEmpty()) {
        QString token = TakeToken(rest, delimiter);
        qsizetype lead = 0;
        while (lead < token.size() && token[lead].unicode() <= ' ') ++lead;
        token.remove(0, lead);
        // For "Alfa=1; beta=2" and key "BETA", the token " beta=2" loses its blank, its first five
        // characters upper-case to "BETA=", and the text after "=", "2", is returned.
        if (cp1252::toUpper(token.left(prefix.size())) == prefix)
            return TextAfter(token, separator);
    }
    return QString();
}

int AcceleratorPos(const QString& caption)
{
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    if (at < 0) return 0;
    // Only the first "&" is examined: "&&x&y" gives 0 even though a single "&" follows later.
    if (at + 1 < caption.size() && caption[at + 1] == QLatin1Char('&')) return 0;
    return int(at + 1);
}

QString StripAccelerators(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) {
            out.append(caption[i]);
        } else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            out.append(QLatin1Char('&'));
            ++i;
        }
    }
    return out;
}

} // namespace qb
