// The run's private folder for letters (RptOutput.RTF, per-record files, LibreOffice's
// profile and output): a QTemporaryDir (mode 0700) made on first use and removed when the
// program ends, so two running copies never print each other's letters.
#pragma once

#include <QString>

namespace qb {

// Path of the folder; PrintError when it cannot be created.
QString runFolder();
// A new empty sub-folder of it for one job (named after `prefix`).
QString newRunSubfolder(const QString& prefix);

} // namespace qb
