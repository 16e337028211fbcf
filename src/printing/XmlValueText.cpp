// XML forms of a value for .docx and .odt templates.
#include "printing/XmlValueText.h"

#include <QList>

namespace qb {

namespace {

enum class Flavour { Docx, Odt };

// The characters XML 1.0 allows; any other code point, such as most control characters, is dropped
// from the value.
bool xmlAllowed(char32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

// Walks the value by code point. CR, LF and a CR LF pair each give one line break.
QByteArray valueText(const QString& value, Flavour flavour)
{
    const bool docx = flavour == Flavour::Docx;
    // In Docx the break closes the caller's <w:t>, adds the element and opens a new preserved
    // <w:t>, so the surrounding text element stays balanced.
    const QByteArray lineBreak = docx ? "</w:t><w:br/><w:t xml:space=\"preserve\">" : "<text:line-break/>";
    const QByteArray tab = docx ? "</w:t><w:tab/><w:t xml:space=\"preserve\">" : "<text:tab/>";
    QByteArray out;
    const QList<uint> codes = value.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n') ++i;
            out += lineBreak;
        } else if (c == '\t') {
            out += tab;
        } else if (c == ' ' && !docx && i + 1 < codes.size() && codes[i + 1] == ' ') {
            qsizetype n = 0;
            while (i + 1 < codes.size() && codes[i + 1] == ' ') ++n, ++i;
            out += ' ';
            out += n == 1 ? QByteArray("<text:s/>") : "<text:s text:c=\"" + QByteArray::number(n) + "\"/>";
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (xmlAllowed(c)) {
            out += QString::fromUcs4(&c, 1).toUtf8();
        }
    }
    return out;
}

} // namespace

QByteArray DocxValueText(const QString& value) { return valueText(value, Flavour::Docx); }
QByteArray OdtValueText(const QString& value) { return valueText(value, Flavour::Odt); }

} // namespace qb
