// Placeholder search over a template's visible text.
#include "printing/Placeholders.h"

namespace qb {

namespace {
// Case folding is the key both when the index is built and when a name is looked up, so names that
// differ only in case meet.
QString key(const QString& name) { return name.toCaseFolded(); }
constexpr qsizetype kMaxName = 128;
}

FieldNameIndex::FieldNameIndex(const QStringList& fieldNames) : m_names(fieldNames)
{
    for (int i = 0; i < fieldNames.size(); ++i) {
        const QString k = key(fieldNames[i]);
        // Only the first field of each folded key is kept: for ["Name", "NAME"], both "name" and
        // "NAME" give 0.
        if (!m_byKey.contains(k)) m_byKey.insert(k, i);
    }
}

int FieldNameIndex::indexOf(const QString& name) const { return m_byKey.value(key(name), -1); }

QList<PlaceholderMatch> findPlaceholders(const QString& text, const FieldNameIndex& fields)
{
    QList<PlaceholderMatch> found;
    qsizetype i = text.indexOf(QLatin1String("<<"));
    while (i >= 0) {
        qsizetype j = i + 2;
        bool clean = true;
        // Scans the name up to the first ">". A "<" or a control character spoils this "<<", and
        // the scan is bounded near kMaxName characters.
        while (j < text.size() && j - i - 2 <= kMaxName) {
            const QChar c = text[j];
            if (c == u'>' ) break;
            if (c == u'<' || c.unicode() < 0x20) { clean = false; break; }
            ++j;
        }
        const bool closed = clean && j + 1 < text.size() && text[j] == u'>' && text[j + 1] == u'>';
        // An empty name, "<<>>", is never looked up.
        const int field = closed && j > i + 2 ? fields.indexOf(text.mid(i + 2, j - i - 2)) : -1;
        if (field >= 0) {
            found.append({i, j + 1, field});
            // After a match, the search resumes past the closing ">>", so matches never overlap.
            i = text.indexOf(QLatin1String("<<"), j + 2);
        } else {
            // On a miss, the search moves on by one character: "<<<NAME>>" fails at 0, then
            // matches from 1.
            i = text.indexOf(QLatin1String("<<"), i + 1);
        }
    }
    return found;
}

} // namespace qb
