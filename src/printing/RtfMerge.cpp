// Placeholders of an RTF template located on its tokens.
#include "printing/RtfMerge.h"
#include "printing/PrintError.h"
#include "printing/RtfTokenizer.h"

#include <QHash>
#include <QSet>

namespace qb {

namespace {

// Control words that print something or end a line, cell or section: a placeholder never
// runs across them.
bool breaksText(const RtfToken& t)
{
    static const QSet<QByteArray> words = {
        "par", "tab", "cell", "row", "line", "sect", "page", "column", "nestcell", "nestrow",
        "lbr", "emdash", "endash", "emspace", "enspace", "qmspace", "bullet", "lquote",
        "rquote", "ldblquote", "rdblquote", "zwj", "zwnj", "ltrmark", "rtlmark", "chdate",
        "chdpl", "chdpa", "chtime", "chpgn", "chftn", "chatn", "chftnsep", "softline",
        "softpage", "softcol", "sectnum", "object", "pict", "shp",
    };
    if (t.kind == RtfToken::Symbol) return true;
    if (t.kind == RtfToken::GroupClose) return t.destination;
    return t.kind == RtfToken::Word && (t.destination || words.contains(t.word));
}

} // namespace

MergePlan prepareRtfTemplate(const QByteArray& rtf, const FieldNameIndex& fields)
{
    if (!rtf.startsWith("{\\rtf")) {
        throw PrintError(QStringLiteral("El archivo no es un documento RTF (no empieza con \"{\\rtf\")."));
    }
    RtfTokenizer tokenizer(rtf);
    QList<RtfToken> tokens;
    RtfToken token;
    while (tokenizer.next(token)) tokens.append(token);
    const bool unicodeOnly = tokenizer.codePage() != 1252;

    QHash<qsizetype, int> slotAt;   // token index of a first "<" -> field
    QSet<qsizetype> dropped;        // token indexes of the rest of a placeholder
    QString text;
    QList<qsizetype> owner;         // token of each character of text
    auto flush = [&] {
        for (const PlaceholderMatch& m : findPlaceholders(text, fields)) {
            slotAt.insert(owner[m.first], m.field);
            for (qsizetype i = m.first + 1; i <= m.last; ++i) dropped.insert(owner[i]);
        }
        text.clear();
        owner.clear();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const RtfToken& t = tokens[i];
        if (t.kind == RtfToken::Char && !t.hidden) {
            text.append(QChar(t.ch));
            owner.append(i);
        } else if (breaksText(t)) {
            flush();
        }
    }
    flush();

    MergePlan plan;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const RtfToken& t = tokens[i];
        if (auto it = slotAt.constFind(i); it != slotAt.cend()) {
            MergeSlot slot;
            slot.field = it.value();
            slot.form = MergeSlot::Rtf;
            slot.rtfSkip = t.skip;
            slot.rtfUnicodeOnly = unicodeOnly;
            plan.addSlot(rtf.mid(copied, t.begin - copied), slot);
            copied = t.end;
        } else if (dropped.contains(i)) {
            // Bytes before it are kept; the character itself goes.
            plan.appendBytes(rtf.mid(copied, t.begin - copied));
            copied = t.end;
        }
    }
    plan.appendBytes(rtf.mid(copied));
    return plan;
}

} // namespace qb
