// RTF form of a value.
#include "printing/RtfValueText.h"
#include "util/Windows1252.h"

namespace qb {

// The checks run in order, so backslash and braces are escaped before the printable-ASCII copy can
// take them.
QByteArray RtfValueText(const QString& value, int skip, bool unicodeOnly)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as a single break, not two.
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') ++i;
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
            continue;
        } else {
            const int code = unicodeOnly ? -1 : cp1252::toCode(QChar(c));
            if (code >= 0x80) {
                out += "\\'";
                out += hex[code >> 4];
                out += hex[code & 15];
            } else {
                out += "\\u";
                out += QByteArray::number(int(qint16(c)));
                if (skip <= 0) out += ' ';
                else out += QByteArray(skip, '?');
            }
        }
    }
    return out;
}

} // namespace qb
