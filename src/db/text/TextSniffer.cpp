// Separator and header detection for text tables without a schema. The separator is the
// candidate whose count outside quotes is the most consistent over the sampled lines; the
// header rule is described in docs/formats/text-tables.md.
#include "db/text/TextSniffer.h"

#include "db/text/TextValues.h"

#include <QHash>
#include <QSet>

namespace qb {

namespace {

// Counts the separator only outside double quotes. Each quote flips the state, so a doubled quote
// inside a quoted value flips twice and the value stays quoted. Example: a,"b,c",d with ',' gives
// 2.
int countOutsideQuotes(const QByteArray& line, char sep)
{
    int n = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == sep && !quoted) ++n;
    }
    return n;
}

// The most frequent value; ties go to the larger one.
int modeOf(const QVector<int>& values)
{
    // Counting in a hash gives a result that does not depend on iteration order, because equal
    // frequencies are settled by the larger key. An empty vector returns 0. Example: {3,3,2,2,1}
    // gives 3.
    QHash<int, int> freq;
    for (int v : values) ++freq[v];
    int best = 0, bestFreq = 0;
    for (auto it = freq.cbegin(); it != freq.cend(); ++it)
        if (it.value() > bestFreq || (it.value() == bestFreq && it.key() > best)) {
            best = it.key();
            bestFreq = it.value();
        }
    return best;
}

} // namespace

bool TextSniffer::looksNumeric(const QByteArray& value)
{
    const QByteArray t = value.trimmed();
    if (t.isEmpty()) return false;
    double d = 0;
    if (textvalues::parseNumber(t, &d)) return true;
    QByteArray alt = t;
    alt.replace(',', '.');
    if (alt.count('.') == 1 && textvalues::parseNumber(alt, &d)) return true;
    return textvalues::parseDate(t).isValid() || textvalues::parseDateTime(t).isValid()
        || textvalues::parseTime(t).isValid();
}

bool TextSniffer::looksIdentifier(const QByteArray& value)
{
    const QByteArray t = value.trimmed();
    if (t.isEmpty()) return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

TextLayout TextSniffer::detect(const QVector<QByteArray>& allLines)
{
    TextLayout layout;
    // Only the first kSampleLines lines are used. With none, the default layout comes back
    // unchanged: ',' separator, single column, no header, one field.
    const QVector<QByteArray> lines = allLines.mid(0, kSampleLines);
    if (lines.isEmpty()) return layout;

    const char candidates[] = {'\t', ';', ',', '|'};
    double bestScore = 0;
    for (char c : candidates) {
        QVector<int> counts;
        for (const QByteArray& l : lines) counts.append(countOutsideQuotes(l, c));
        const int mode = modeOf(counts);
        // A mode of 0 means most sampled lines lack this candidate, so it is skipped even when a
        // few lines contain it.
        if (mode == 0) continue;
        // The score is the share of lines whose count equals the mode. Example: 45 of 50 lines
        // with 4 semicolons score 0.9. The strict comparison below keeps the earlier candidate on
        // a tie, so tab wins over ';', ',' and '|'.
        const double score = double(counts.count(mode)) / counts.size();
        if (score > bestScore) {
            bestScore = score;
            layout.separator = c;
            layout.singleColumn = false;
        }
    }

    QVector<QVector<QByteArray>> split(lines.size());
    QVector<int> sizes;
    for (int i = 0; i < lines.size(); ++i) {
        // The line is split even when no separator was found; the next step then replaces the
        // result with the whole line as a single field.
        textvalues::splitVarying(lines[i].constData(), lines[i].size(), layout.separator, '"', split[i]);
        if (layout.singleColumn) split[i] = {lines[i]};
        sizes.append(int(split[i].size()));
    }

    const QVector<QByteArray>& first = split[0];
    bool namesOk = true, allIdentifiers = true;
    QSet<QByteArray> seen;
    for (const QByteArray& v : first) {
        const QByteArray t = v.trimmed();
        // A name must be non-empty, must not read as a number or date, and must not repeat an
        // earlier name ignoring case.
        if (t.isEmpty() || looksNumeric(t) || seen.contains(t.toUpper())) namesOk = false;
        seen.insert(t.toUpper());
        if (!looksIdentifier(t)) allIdentifiers = false;
    }
    bool numbersBelow = false, nonIdentifierBelow = false;
    // Only columns that the first line also has are examined.
    for (int i = 1; i < split.size(); ++i)
        for (int c = 0; c < split[i].size() && c < first.size(); ++c) {
            const QByteArray t = split[i][c].trimmed();
            if (t.isEmpty()) continue;
            if (looksNumeric(t)) numbersBelow = true;
            if (!looksIdentifier(t)) nonIdentifierBelow = true;
        }
    const bool onlyLine = split.size() == 1;
    // Example: "name,age" over "Ann,30" is a header because a number appears below. "a,b" over
    // "c,d" is not, since everything below is an identifier too. A lone line of identifiers counts
    // as a header.
    layout.header = namesOk && (numbersBelow || (allIdentifiers && (onlyLine || nonIdentifierBelow)));
    if (layout.header) {
        layout.fieldCount = int(first.size());
        for (const QByteArray& v : first) layout.headerNames.append(v.trimmed());
    } else {
        // Without a header the field count is the most common split size, never below 1.
        layout.fieldCount = std::max(1, modeOf(sizes));
    }
    return layout;
}

} // namespace qb
