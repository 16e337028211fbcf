// Reading numbers and booleans from user texts: the boolean text rule and the test for a
// floating-point text in the locale's notation.
#pragma once

#include <QString>

namespace qb {

// Surrounding blanks removed; empty is false; a decimal integer (optional sign) is true
// when it is not 0; any other text is true when its first character is "T" or "t".
bool IsTrueText(const QString& text);

// True when the text, blanks around it allowed, is a finite number written with the
// default locale's decimal separator (no group separators) below 1.69e308.
bool IsFloatText(const QString& text);

} // namespace qb
