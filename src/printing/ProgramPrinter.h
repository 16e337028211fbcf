// The program-wide printer: set up by "Impresora..." in the main window and used by every
// printout of every window. Created on first use and kept until the program ends.
#pragma once

class QPrinter;

namespace qb {

QPrinter& programPrinter();

} // namespace qb
