// A line of the print format language as pieces: literal text, codes (category, selector,
// argument) and, for a coded text with a "~FB" that has no "~FE", a closing broken piece
// holding that rest. Coded text (what the program writes and what users type in header and
// footer memos) is parsed once; values are added as literal text and never read as codes.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace qb {

class FormatLine {
public:
    struct Piece {
        enum Kind : quint8 { Text, Code, Broken };
        Kind kind = Text;
        QChar selector;   // Code: the fifth character of the code
        QString text;     // Text: the text; Code: the argument; Broken: the rest from "~FB"
    };

    FormatLine() = default;
    // Splits a coded text: "~FB" + category + selector [+ argument] + "~FE". A code shorter
    // than five characters ("~FB" + two) has no effect and is dropped.
    static FormatLine parse(const QString& coded);

    FormatLine& text(const QString& literal);
    FormatLine& code(QChar selector, const QString& argument = QString());
    FormatLine& append(const FormatLine& other);

    // "~FBFN" + name + "~FE" and "~FBFS" + n + "~FE" as codes.
    static FormatLine fontName(const QString& name) { return FormatLine().code(u'N', name); }
    static FormatLine fontSize(int points) { return FormatLine().code(u'S', QString::number(points)); }

    const QList<Piece>& pieces() const { return m_pieces; }
    bool isEmpty() const { return m_pieces.isEmpty(); }

private:
    QList<Piece> m_pieces;
};

} // namespace qb
