// Spanish words for whole amounts, as printed on cheques and receipts by the reports
// ("Dos Mil Ciento Cuarenta y Siete Millones ...").
#pragma once

#include <QString>

namespace qb {

// Words with capital initials and no accents, one blank between words: 0 "Cero",
// 21 "Veinte y Uno", 1000000 "Un Millon". Defined for 0 to 999999999999 (up to thousands
// of millions); any other value gives an empty text.
QString NumberToWords(qint64 n);

} // namespace qb
