// What every driver shares: reading a whole record, the file names around a table file
// by its extension, and file-name resolution that ignores case.
#include "db/TableDriver.h"

#include <QDir>
#include <QFileInfo>

namespace qb {

void TableDriver::readRecord(qint64 phys, RecordValues& out) const
{
    const int n = int(fieldDefs().size());
    out.resize(n);
    for (int i = 0; i < n; ++i)
        out[i] = value(phys, i);
}

// Reads the whole record, replaces only the fields flagged in `changed`, and writes the record
// back whole; flags missing past the end of `changed` count as unchanged. For example, stored
// {a,b,c}, values {x,y} and changed {false,true} write {a,y,c}.
void TableDriver::updateFields(qint64 phys, const RecordValues& values, const std::vector<bool>& changed)
{
    RecordValues record;
    readRecord(phys, record);
    for (int i = 0; i < record.size() && i < values.size(); ++i)
        if (size_t(i) < changed.size() && changed[size_t(i)]) record[i] = values[i];
    updateRecord(phys, record);
}

bool isTextTablePath(const QString& tablePath)
{
    const QString ext = QFileInfo(tablePath).suffix().toUpper();
    return ext == QLatin1String("TXT") || ext == QLatin1String("CSV") || ext == QLatin1String("ASC");
}

QStringList companionExtensions(const QString& tablePath)
{
    // The suffix is compared upper-cased, so "people.dbf" and "PEOPLE.DBF" get the same
    // companions; an unknown extension gives none.
    const QString ext = QFileInfo(tablePath).suffix().toUpper();
    if (ext == QLatin1String("DBF"))
        return {QStringLiteral("DBT"), QStringLiteral("FPT"), QStringLiteral("CPG"), QStringLiteral("MDX"), QStringLiteral("CDX")};
    if (ext == QLatin1String("DB"))
        return {QStringLiteral("MB"), QStringLiteral("PX"), QStringLiteral("VAL")};
    if (isTextTablePath(tablePath))
        return {QStringLiteral("SCH")};
    return {};
}

QString resolveFileCaseInsensitive(const QString& dir, const QString& fileName)
{
    // An empty folder means the current one.
    const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QString exact = d.filePath(fileName);
    // An exact match skips listing the folder.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            return d.filePath(e);
    // When nothing matches, the exact path is returned.
    return exact;
}

QString resolvePathCaseInsensitive(const QString& filePath)
{
    const QFileInfo fi(filePath);
    return resolveFileCaseInsensitive(fi.path(), fi.fileName());
}

QString uniqueFieldName(const QString& name, QSet<QString>& taken)
{
    QString unique = name;
    // Each suffix is added to the original name, and names are compared upper-cased: with NAME and
    // NAME_1 taken, "Name" becomes "Name_2".
    for (int k = 1; taken.contains(unique.toUpper()); ++k) unique = QStringLiteral("%1_%2").arg(name).arg(k);
    taken.insert(unique.toUpper());
    return unique;
}

} // namespace qb
