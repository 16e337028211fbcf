// The placement rule of values in SQL texts (see SqlValuePlacement.h).
#include "util/SqlValuePlacement.h"

namespace qb {

bool SqlInsideLiteral(const QString& text, int pos, const QList<std::pair<int, int>>& skip)
{
    QChar quote;
    int k = 0;
    // Only the characters before pos are scanned. A quote opens a literal when none is open, and
    // it closes the literal only when it matches the opening quote. So in 'it''s' the doubled
    // quote closes and reopens at once, and the state stays inside; a quote of the other kind
    // inside a literal changes nothing.
    for (int i = 0; i < pos; ++i) {
        // The spans are consumed with one forward index, so they must be listed by ascending
        // position without overlap for each to be skipped.
        while (k < skip.size() && skip[k].second <= i)
            ++k;
        if (k < skip.size() && i >= skip[k].first && i < skip[k].second)
            continue;
        const QChar c = text[i];
        if (quote.isNull()) {
            if (c == '\'' || c == '"')
                quote = c;
        } else if (c == quote) {
            quote = QChar();
        }
    }
    return !quote.isNull();
}

bool SqlPlainToken(const QString& value)
{
    // "--" is refused as a whole while a single "-" passes the character test below; an empty
    // value passes both and counts as plain.
    if (value.contains(QStringLiteral("--")))
        return false;
    for (QChar c : value)
        if (!c.isLetterOrNumber() && !QStringLiteral(".,:/+-_").contains(c))
            return false;
    return true;
}

bool SqlPlaceValue(const QString& value, bool inLiteral, QString& out)
{
    if (inLiteral) {
        // Both quote kinds are doubled, so the result is the same for a '...' and a "..." literal.
        out = QString(value).replace('\'', QStringLiteral("''")).replace('"', QStringLiteral("\"\""));
        return true;
    }
    out = value;
    return SqlPlainToken(value);
}

} // namespace qb
