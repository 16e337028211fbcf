// Escaping plain text for RTF documents: the characters RTF reserves get a backslash and
// the accented letters of Spanish texts become \'xx hexadecimal escapes.
#pragma once

#include <QString>

namespace qb {

// By Windows-1252 code: 32..126 except "\", "{", "}" are copied; those three get a
// backslash in front; the characters of the accent table (áéíóúñÑÁÉÍÓÚäëïöüÄËÏÖÜºª€¿¡Ç·)
// become "\'" and their two hexadecimal digits; every other character (controls, line
// breaks, tabs, other codes above 126) is dropped. A character outside Windows-1252
// counts as "?".
QString RtfEscape(const QString& text);

} // namespace qb
