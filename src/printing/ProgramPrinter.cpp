// The one QPrinter of the program.
#include "printing/ProgramPrinter.h"

#include <QPrinter>

namespace qb {

QPrinter& programPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

} // namespace qb
