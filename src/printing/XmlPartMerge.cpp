// A small XML scanner over the part's bytes: tags are markup, character data of the
// paragraphs is the text searched; nothing is parsed into a tree, so every byte outside
// the placeholders is written back as it was.
#include "printing/XmlPartMerge.h"

#include <QSet>
#include <algorithm>

namespace qb {

namespace {

// What parseTag reads from one tag: the name as bytes, whether it starts with "</", and whether it
// ends with "/>".
struct Tag {
    QByteArray name;
    bool closing = false;
    bool empty = false;
};

// [begin, end) is one markup span from markupEnd, with '<' at begin and '>' at end-1. The name
// runs to the first blank, '/' or '>'. Example: "<w:t xml:space=\"preserve\">" gives name "w:t"
// with neither flag set, and "<w:br/>" gives "w:br" with empty set because the byte before '>' is
// '/'.
Tag parseTag(const QByteArray& xml, qsizetype begin, qsizetype end)
{
    Tag tag;
    qsizetype p = begin + 1;
    if (p < end && xml[p] == '/') {
        tag.closing = true;
        ++p;
    }
    qsizetype n = p;
    auto endsName = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; };
    while (n < end && !endsName(xml[n])) ++n;
    tag.name = xml.mid(p, n - p);
    tag.empty = end - 2 > begin && xml[end - 2] == '/';
    return tag;
}

// End (exclusive) of the markup starting at `begin` ('<').
qsizetype markupEnd(const QByteArray& xml, qsizetype begin)
{
    // A comment, CDATA section or processing instruction ends at its own closing sequence. When
    // that sequence is missing, the markup runs to the end of the part, so the scan finishes
    // there.
    auto after = [&](const char* close) {
        const qsizetype at = xml.indexOf(close, begin);
        return at < 0 ? xml.size() : at + qsizetype(qstrlen(close));
    };
    if (xml.mid(begin, 4) == "<!--") return after("-->");
    if (xml.mid(begin, 9) == "<![CDATA[") return after("]]>");
    if (xml.mid(begin, 2) == "<?") return after("?>");
    // Other markup ends at the first '>' outside single or double quotes, so a '>' inside an
    // attribute value does not end the tag.
    char quote = 0;
    for (qsizetype p = begin + 1; p < xml.size(); ++p) {
        const char c = xml[p];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return p + 1;
        }
    }
    return xml.size();
}

// One decoded UTF-16 unit of paragraph text and the bytes it came from, so a placeholder found in
// the text maps back to byte ranges to cut.
struct TextChar {
    qsizetype begin, end;   // bytes of the character (an entity reference whole)
    int container;          // index of its <w:t> start tag (Docx), else -1
};

// One change to the part's bytes, applied in order of begin by the copy loop at the end of
// prepareXmlPart. The xml:space insertion has begin == end.
struct Edit {
    qsizetype begin, end;
    int field = -1;          // >= 0: a slot
    QByteArray insert;       // else: bytes replacing [begin, end)
};

// Decodes the character data [begin, end) into text, one entry of chars per UTF-16 unit.
void decodeText(const QByteArray& xml, qsizetype begin, qsizetype end, int container, QString& text,
                QList<TextChar>& chars)
{
    // Each step consumes either one entity reference or one UTF-8 sequence and appends its units
    // together with their byte range.
    qsizetype p = begin;
    while (p < end) {
        const uchar b = uchar(xml[p]);
        qsizetype len = 1;
        QString decoded;
        if (b == '&') {
            const qsizetype semi = xml.indexOf(';', p);
            // An '&' counts as a reference only when its ';' lies inside this run of character
            // data and at most 12 bytes on. Otherwise the '&' is one byte on its own. Example:
            // "&amp;" gives ref "amp", len 5, decoded "&".
            if (semi > p && semi < end && semi - p <= 12) {
                const QByteArray ref = xml.mid(p + 1, semi - p - 1);
                len = semi - p + 1;
                if (ref == "lt") decoded = QStringLiteral("<");
                else if (ref == "gt") decoded = QStringLiteral(">");
                else if (ref == "amp") decoded = QStringLiteral("&");
                else if (ref == "quot") decoded = QStringLiteral("\"");
                else if (ref == "apos") decoded = QStringLiteral("'");
                else if (ref.startsWith("#x")) {
                    // Hexadecimal after "#x", decimal after "#". The result is one code point, so
                    // a supplementary character yields two units.
                    const char32_t c = ref.mid(2).toUInt(nullptr, 16);
                    decoded = QString::fromUcs4(&c, 1);
                } else if (ref.startsWith('#')) {
                    const char32_t c = ref.mid(1).toUInt();
                    decoded = QString::fromUcs4(&c, 1);
                } else {
                    decoded = QStringLiteral("&");   // an unknown entity: not part of any name
                }
            } else {
                decoded = QStringLiteral("&");
            }
        } else {
            // A lead byte of 0xF0 or above starts a 4-byte sequence, 0xE0 a 3-byte one and 0xC0 a
            // 2-byte one. ASCII and stray continuation bytes are taken one at a time, and the
            // length is clipped at end.
            if (b >= 0xf0) len = 4;
            else if (b >= 0xe0) len = 3;
            else if (b >= 0xc0) len = 2;
            len = qMin(len, end - p);
            decoded = QString::fromUtf8(xml.constData() + p, len);
        }
        for (qsizetype k = 0; k < decoded.size(); ++k) {
            text.append(decoded[k]);
            // Only the first unit owns the bytes, so cutting both halves of a pair cuts once.
            chars.append({k == 0 ? p : p + len, p + len, container});
        }
        p += len;
    }
}

// Boundaries in a .docx paragraph: any of these tags (start, end or empty) flushes the gathered
// text, so each paragraph is searched separately and a placeholder never joins text across a tab,
// break or object.
bool docxBreak(const QByteArray& name)
{
    static const QSet<QByteArray> names = {
        "w:p", "w:tab", "w:br", "w:cr", "w:sym", "w:noBreakHyphen", "w:softHyphen", "w:ptab",
        "w:footnoteReference", "w:endnoteReference", "w:commentReference", "w:drawing", "w:pict",
        "w:object", "w:txbxContent", "w:separator", "w:continuationSeparator", "w:tc", "w:tbl",
    };
    return names.contains(name);
}

// ODF elements a placeholder may run through; every other tag, opening or closing, flushes.
bool odtTransparent(const QByteArray& name)
{
    static const QSet<QByteArray> names = {
        "text:span", "text:a", "text:bookmark", "text:bookmark-start", "text:bookmark-end",
        "text:soft-page-break", "text:reference-mark", "text:reference-mark-start",
        "text:reference-mark-end", "text:meta", "text:change-start", "text:change-end",
        "office:annotation-end",
    };
    return names.contains(name);
}

// Character data is read only when the innermost open element is one of these.
bool odtTextHolder(const QByteArray& name)
{
    return name == "text:p" || name == "text:h" || name == "text:span" || name == "text:a"
        || name == "text:meta";
}

} // namespace

// Scans the part once, gathering text with its byte map. On each boundary the placeholders found
// become edits. The bytes between edits are then copied into a MergePlan.
MergePlan prepareXmlPart(const QByteArray& xml, XmlFlavour flavour, const FieldNameIndex& fields)
{
    const bool docx = flavour == XmlFlavour::Docx;
    QList<Edit> edits;
    QList<QPair<qsizetype, qsizetype>> containers;   // <w:t> start tags: begin, end
    QSet<int> preserve;
    QString text;
    QList<TextChar> chars;
    // For each placeholder, the first character's bytes become the slot and every later
    // character's bytes are cut. Example: "&lt;Na" in one run and "me&gt;" in the next decode to
    // "<Name>"; the slot replaces "&lt;" and the other five characters are cut, with both runs'
    // tags kept. The <w:t> tags touched are marked for xml:space.
    auto flush = [&] {
        for (const PlaceholderMatch& m : findPlaceholders(text, fields)) {
            const TextChar& first = chars[m.first];
            edits.append({first.begin, first.end, m.field, {}});
            if (first.container >= 0) preserve.insert(first.container);
            for (qsizetype i = m.first + 1; i <= m.last; ++i) {
                // The second unit of a surrogate pair has an empty range, so it adds no edit.
                if (chars[i].begin < chars[i].end) edits.append({chars[i].begin, chars[i].end, -1, {}});
                if (chars[i].container >= 0) preserve.insert(chars[i].container);
            }
        }
        text.clear();
        chars.clear();
    };

    QList<QByteArray> open;   // element names (Odt)
    // Index into containers of the <w:t> being read, or -1 outside one, where character data is
    // skipped.
    int inText = -1;          // Docx: the <w:t> whose text is being read
    qsizetype p = 0;
    while (p < xml.size()) {
        if (xml[p] != '<') {
            qsizetype end = xml.indexOf('<', p);
            if (end < 0) end = xml.size();
            // Docx reads only inside a <w:t>; Odt reads only when the innermost open element holds
            // text.
            if (docx ? inText >= 0 : (!open.isEmpty() && odtTextHolder(open.last()))) {
                decodeText(xml, p, end, docx ? inText : -1, text, chars);
            }
            p = end;
            continue;
        }
        const qsizetype end = markupEnd(xml, p);
        // Comments, CDATA sections, declarations and processing instructions are skipped whole
        // without a flush.
        if (xml[p + 1] == '!' || xml[p + 1] == '?') {
            p = end;
            continue;
        }
        const Tag tag = parseTag(xml, p, end);
        if (docx) {
            // A self-closed <w:t/> holds no text, so it is neither recorded nor opened.
            if (tag.name == "w:t" && !tag.closing && !tag.empty) {
                containers.append({p, end});
                inText = int(containers.size() - 1);
            } else if (tag.name == "w:t" && tag.closing) {
                inText = -1;
            } else if (docxBreak(tag.name)) {
                flush();
            }
        } else {
            // Odt flushes before updating the open stack, so a closing </text:p> ends the
            // paragraph's text.
            if (!odtTransparent(tag.name)) flush();
            if (tag.closing) {
                if (!open.isEmpty()) open.removeLast();
            } else if (!tag.empty) {
                open.append(tag.name);
            }
        }
        p = end;
    }
    flush();

    // Each <w:t> whose text was cut or took a slot gets xml:space="preserve", inserted just before
    // its '>', unless the tag already has an xml:space attribute. This keeps blanks left at a cut
    // edge.
    for (int c : preserve) {
        const auto [begin, end] = containers[c];
        if (!xml.mid(begin, end - begin).contains("xml:space")) {
            edits.append({end - 1, end - 1, -1, " xml:space=\"preserve\""});
        }
    }
    // Sorting by begin lets the copy loop walk the part once, front to back.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });

    MergePlan plan;
    qsizetype copied = 0;
    // Bytes between edits are copied unchanged. Before a slot they become the slot's leading
    // bytes; before a cut or insertion they are appended, followed by the inserted bytes (none for
    // a cut). copied then skips the edit's range.
    for (const Edit& e : edits) {
        const QByteArray before = xml.mid(copied, e.begin - copied);
        if (e.field >= 0) {
            plan.addSlot(before, {e.field, docx ? MergeSlot::Docx : MergeSlot::Odt});
        } else {
            plan.appendBytes(before);
            plan.appendBytes(e.insert);
        }
        copied = e.end;
    }
    // The tail after the last edit, or the whole part when no placeholder matched.
    plan.appendBytes(xml.mid(copied));
    return plan;
}

} // namespace qb
