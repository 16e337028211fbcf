// RTF escaping by character code over the Windows-1252 meaning of each character.
#include "util/RtfText.h"

#include "util/Windows1252.h"

namespace qb {

namespace {

// Character (Windows-1252 code) followed by the two hexadecimal digits written for it.
// Written as \u escapes to keep the source file plain ASCII.
const char16_t* const kAccentTable =
    u"\u00e1e1,\u00e9e9,\u00ededd,\u00f3f3,\u00fafa,\u00f1f1,\u00d1d1,\u00c1c1,\u00c9c9,"
    u"\u00cdcd,\u00d3d3,\u00dada,\u00e4e4,\u00ebeb,\u00efef,\u00f6f6,\u00fcfc,\u00c4c4,"
    u"\u00cbcb,\u00cfcf,\u00d6d6,\u00dcdc,\u00baba,\u00aaaa,\u20ac80,\u00bfbf,\u00a1a1,"
    u"\u00c7c7,\u00b7b7";

} // namespace

QString RtfEscape(const QString& text)
{
    static const QString table = QString::fromUtf16(kAccentTable);
    const QByteArray bytes = cp1252::encode(text);
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const unsigned char code = static_cast<unsigned char>(b);
        if (code == '\\' || code == '{' || code == '}') {
            out.append(QLatin1Char('\\')).append(QLatin1Char(char(code)));
        } else if (code >= 32 && code <= 126) {
            out.append(QLatin1Char(char(code)));
        } else {
            const qsizetype at = table.indexOf(cp1252::fromCode(code));
            if (at >= 0) out.append(QLatin1String("\\'")).append(table.mid(at + 1, 2));
        }
    }
    return out;
}

} // namespace qb
