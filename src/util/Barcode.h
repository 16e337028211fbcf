// GS1-128 bar-code text for a Code 128 bar-code font: start code C, FNC1 before each
// application identifier, digit pairs, the check character and the stop character.
#pragma once

#include <QString>

namespace qb {

// Encodes a text of application identifiers in brackets and digits, such as
// "(01)07701234567891(10)123": the symbol opens with FNC1, and each later "(" marks FNC1
// except the first "(415)" and the first "(8020)"; everything but digits is dropped (an "x" of the text counts as half an
// FNC1). The result's characters carry the font's codes in Windows-1252: 205 (start C),
// 202 (FNC1), v + 32 for a pair value up to 94 and v + 100 above, the check character
// by the same rule, and 206 (stop). A pair mixing a digit and an "x" reads the "x" as 0.
QString EncodeBarcodeGS1(const QString& text);

} // namespace qb
