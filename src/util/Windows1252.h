// Windows-1252 text: the code page of the program's own files (settings, script file) and
// the meaning of "character code" in the text routines. Every byte maps to one character
// (the five unassigned bytes to the C1 controls of the same value), so decoding is lossless.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb::cp1252 {

// Character for a byte value 0..255.
QChar fromCode(unsigned char code);
// Byte value of a character, or -1 when Windows-1252 has no such character.
int toCode(QChar c);

QString decode(const QByteArray& bytes);
// Characters outside the page become '?' (a surrogate pair becomes one '?'); *lossless
// tells whether that happened.
QByteArray encode(const QString& text, bool* lossless = nullptr);

// Case mapping restricted to the page: a character whose upper (lower) case form is not a
// Windows-1252 character, or needs more than one character (ß), stays as it is. The
// length of a text never changes, so positions found in a mapped text hold in the original.
QChar toUpper(QChar c);
QChar toLower(QChar c);
QString toUpper(const QString& text);
QString toLower(const QString& text);
// Comparison of two texts without regard to case, by toUpper.
bool equalsIgnoreCase(const QString& a, const QString& b);

} // namespace qb::cp1252
