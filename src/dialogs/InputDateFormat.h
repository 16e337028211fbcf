// How the input dialog shows and masks a date: day, month and year in the order of the
// locale's short date format, full widths, separated by the date separator.
#pragma once

#include <QString>

namespace qb {

// "dd/mm/yyyy", "mm/dd/yyyy" or "yyyy/mm/dd" after the locale's order ("/" standing for
// the date separator when formatted).
QString InputDateDisplayFormat();
// The Qt input mask of that layout, "_" as blank.
QString InputDateMask();

} // namespace qb
