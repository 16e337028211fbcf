// Parsing coded text into pieces and building lines from pieces.
#include "printing/FormatLine.h"

namespace qb {

// Example: "Hola ~FBFS12~FE" gives the text "Hola " and a code with selector 'S' (index 4 of
// "~FBFS12") and argument "12". Unparsed text is added piece by piece until the end of the string.
FormatLine FormatLine::parse(const QString& coded)
{
    static const QString begin = QStringLiteral("~FB"), end = QStringLiteral("~FE");
    FormatLine line;
    qsizetype pos = 0;
    while (pos < coded.size()) {
        const qsizetype b = coded.indexOf(begin, pos);
        if (b < 0) {
            line.text(coded.mid(pos));
            break;
        }
        if (b > pos) {
            line.text(coded.mid(pos, b - pos));
            pos = b;
            continue;
        }
        // Here pos equals b, so the first "~FE" after this "~FB" closes the code.
        const qsizetype e = coded.indexOf(end, pos);
        if (e < 0) {
            line.m_pieces.append({Piece::Broken, QChar(), coded.mid(pos)});
            break;
        }
        const QString code = coded.mid(pos, e - pos);
        pos = e + end.size();
        // A code shorter than five characters, such as "~FBF", is dropped without an error.
        if (code.size() >= 5) line.code(code.at(4), code.mid(5));
    }
    return line;
}

FormatLine& FormatLine::text(const QString& literal)
{
    // An empty literal adds no piece, so parse() and the builders never create empty text pieces.
    if (!literal.isEmpty()) m_pieces.append({Piece::Text, QChar(), literal});
    return *this;
}

FormatLine& FormatLine::code(QChar selector, const QString& argument)
{
    m_pieces.append({Piece::Code, selector, argument});
    return *this;
}

FormatLine& FormatLine::append(const FormatLine& other)
{
    m_pieces.append(other.m_pieces);
    return *this;
}

} // namespace qb
