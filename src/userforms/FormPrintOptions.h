// The options of a form printout, as the printing dialog keeps them for the rest of the run:
// margins in whole millimetres from the printable area's corner, cut lines, a single test
// copy or one copy per record, and how many copies go across and down a sheet.
#pragma once

#include <QString>

namespace qb {

struct FormPrintOptions {
    int leftMargin = 0;   // millimetres
    int topMargin = 0;
    bool cutLines = true;
    bool testOnly = true;
    int across = 1;       // copies per row; must be at least 1 to print
    int down = 1;         // rows per sheet; must be at least 1 to print
};

// A number box's value: its text with blanks trimmed read as a whole number, else
// `fallback` (0 for margins, 1 for counts).
int formPrintNumber(const QString& text, int fallback);

} // namespace qb
