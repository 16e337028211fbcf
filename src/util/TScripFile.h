// The script file: named sections of "key=value" lines in which the program keeps its
// stored queries and report catalogues (one file beside the executable, extension .rpt).
// A thin layer over IniFile; the file need not exist and is created by the first write.
#pragma once

#include "util/IniFile.h"

#include <QString>
#include <QStringList>

namespace qb {

class TScripFile {
public:
    // Nothing is read or written here.
    explicit TScripFile(const QString& fileName);

    // Empties list, then adds "key=value" for every key of the section in file order (the
    // value of the first entry with that key, as IniFile reads it). A missing file or
    // section leaves the list empty. Always true.
    bool ReadSectionLines(const QString& section, QStringList& list) const;
    // Writes one entry (replaced in place when the key exists, without regard to case).
    // Throws EIniFileException "Unable to write to <file>" when the write fails.
    void WriteValue(const QString& section, const QString& key, const QString& value);
    // True when the section has at least one entry.
    bool SectionExists(const QString& section) const;
    // The full path; its folder is the folder of the report files.
    QString FileName() const;

private:
    IniFile m_ini;
};

} // namespace qb
