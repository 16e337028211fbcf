// Script file operations on the INI reader/writer.
#include "util/TScripFile.h"

#include <QFileInfo>

namespace qb {

// The name is made absolute once here, so FileName and every later read and write use that full
// path.
TScripFile::TScripFile(const QString& fileName) : m_ini(QFileInfo(fileName).absoluteFilePath()) {}

bool TScripFile::ReadSectionLines(const QString& section, QStringList& list) const
{
    list.clear();
    // Each entry yields one line, joined with "=" exactly as read.
    for (const auto& [key, value] : m_ini.readSectionEntries(section))
        list << key + QLatin1Char('=') + value;
    return true;
}

void TScripFile::WriteValue(const QString& section, const QString& key, const QString& value)
{
    m_ini.writeString(section, key, value);
}

bool TScripFile::SectionExists(const QString& section) const { return m_ini.sectionExists(section); }

QString TScripFile::FileName() const { return m_ini.fileName(); }

} // namespace qb
