// Definition lines of the input dialog ("label|default|hint|type|extra1..4") read into
// their parts, with no widget involved: the splitting rule of the eight fields, the type
// letter, and the "%x" suffix of a label. The dialog builds its controls from the result.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace qb {

// The eight fields of a definition line under the splitting rule: a rest of three or
// more characters whose first non-blank is "[" and that holds a "]" gives the text between
// them (the rest up to the next "|" is dropped); otherwise the text up to the next "|",
// untrimmed. Missing fields are empty.
QStringList SplitInputLine(const QString& line);

// One definition line read into its parts.
struct InputLine {
    QString label;        // field 1 up to a "%x" that is not "%%x"; "\" and "¬" kept
    QString suffix;       // the text after that "%x"
    QString defaultValue; // field 2
    QString hint;         // field 3
    QChar type;           // field 4 trimmed, first letter upper-cased; "E" when empty
    QString extra[4];     // fields 5 to 8

    // Every letter but these makes a heading (C is the plain heading).
    bool isEntry() const;
};

InputLine ParseInputLine(const QString& line);

} // namespace qb
