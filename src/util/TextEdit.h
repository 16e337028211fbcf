// Character-level text routines: removing, keeping and replacing characters, padding,
// repeating, tab expansion, escape decoding and identifier casing. A "character set" is
// given as a text whose characters are the members.
#pragma once

#include <QString>

namespace qb {

// The text without the characters of the set.
QString RemoveChars(const QString& text, const QString& charSet);
// Characters of the set are kept; every other character becomes replacement (an empty
// replacement removes it).
QString FilterChars(const QString& text, const QString& charSet, const QString& replacement);
// Only "-", "." and "0".."9" are kept.
QString NumericChars(const QString& text);

// The text n times; empty for n <= 0.
QString RepeatText(const QString& text, int n);
// Pads text to width with the start of padText repeated; padding goes right of the text
// when onRight, else left. A text at least width long (or an empty padText) is unchanged.
QString PadText(const QString& text, int width, bool onRight, const QString& padText);
// Trims, then drops every character whose code is 32 or less, inside the text too.
QString RemoveBlanks(const QString& text);

// Replaces every occurrence of find, scanning on after each inserted replacement (so a
// replacement containing find does not loop). Without case sensitivity characters are
// compared upper-cased. An empty find replaces nothing.
QString ReplaceText(const QString& text, const QString& find, const QString& replacement,
                    bool caseSensitive);
// Every c becomes newChar; without case sensitivity upper-cased characters are compared.
QString ReplaceChar(const QString& text, QChar c, QChar newChar, bool caseSensitive);
// Every CR LF pair becomes one blank.
QString FlattenLineBreaks(const QString& text);
// Each tabChar becomes blanks up to the next multiple of tabWidth of the output so far
// (at least one blank). A tabWidth below 1 counts as 1.
QString ExpandTabs(const QString& text, int tabWidth, QChar tabChar);
// Replaces the first character of escape followed by decimal digits with the character of
// that code (Windows-1252) when the value is below 256: with "#", "A#66C#300" gives
// "ABC#300". An empty escape text changes nothing.
QString DecodeAsciiEscapes(const QString& text, const QString& escape);

// A text that is all upper or all lower case becomes lower case with its first character
// and each character after "_" upper-cased (NOMBRE_CLIENTE -> Nombre_Cliente); a mixed
// case text is returned unchanged.
QString ProperIdentifier(const QString& text);

// Trimmed, with "http://" put in front unless it already starts with "http://" or
// "https://" (compared without regard to case).
QString NormalizeUrl(const QString& text);

} // namespace qb
