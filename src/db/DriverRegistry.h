// The registry of table-file formats: which driver reads and writes a file, chosen by its
// extension. The one place of the engine that names the drivers' implementations; tables of
// server aliases get their driver from their database (see Database).
#pragma once

#include "db/TableDriver.h"

#include <QString>
#include <memory>

namespace qb {

// Driver for a file name by its extension (.DBF, .DB, .TXT/.CSV/.ASC, any case); nullptr if none.
std::unique_ptr<TableDriver> createDriverForPath(const QString& filePath);

} // namespace qb
