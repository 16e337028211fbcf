// The program's settings: where the settings and script files live, and the one shared
// settings object (SharedIni) that every window reads when created and writes when
// destroyed. Created once at start-up by CreateSharedIni, freed after the last window.
#pragma once

#include "util/IniFile.h"

#include <QString>

namespace qb {

// Where the settings and script files live: $QUILLBROOK_HOME when set; else the folder of
// the executable when it is writable; else $XDG_CONFIG_HOME/quillbrook (by default
// ~/.config/quillbrook). The arguments make the rule testable; programFolder() applies it
// to the running process and creates the folder when missing.
QString chooseProgramFolder(const QString& executableFolder, bool executableFolderWritable,
                            const QString& homeOverride, const QString& xdgConfigHome, const QString& home);
QString programFolder();

// "<program folder>/<executable base name><extension>", e.g. programFile(".INI").
QString programFile(const QString& extension);

// Creates the shared settings object on `path` (replacing any earlier one).
void CreateSharedIni(const QString& path);
// The shared settings object; nullptr before CreateSharedIni and after FreeSharedIni.
IniFile* SharedIni();
void FreeSharedIni();

} // namespace qb
