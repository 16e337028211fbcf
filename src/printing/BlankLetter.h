// A new letter template for "Diseñar formato MS-Word": the smallest valid document of the
// kind its extension names, so the word processor opens it (an empty file is no document).
#pragma once

#include <QString>

namespace qb {

// Creates `path` as an empty document: .rtf and .txt written here, .docx and .odt as their
// minimal packages, any other kind (.doc ...) converted by LibreOffice from a blank RTF in
// the run's folder. PrintError when it cannot be written (or LibreOffice is missing).
void createBlankLetter(const QString& path);

} // namespace qb
