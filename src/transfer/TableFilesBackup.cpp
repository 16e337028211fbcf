// Copies of a table's files put back after a failed replace.
#include "transfer/TableFilesBackup.h"

#include "transfer/TransferError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qb::transfer {

// Matches every file whose name before the last dot equals the table's, ignoring case: "Clientes"
// matches "CLIENTES.DBF" and "clientes.mdx" but not "clientes.old.dbf".
static QStringList tableFiles(const QString& folder, const QString& base)
{
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (f.completeBaseName().compare(base, Qt::CaseInsensitive) == 0) out << f.fileName();
    return out;
}

TableFilesBackup::TableFilesBackup(const QString& tablePath)
{
    const QFileInfo info(tablePath);
    m_folder = info.absolutePath();
    m_base = info.completeBaseName();
    // The temporary folder lives inside the table's folder, so restore moves the copies back by
    // renaming.
    m_dir = std::make_unique<QTemporaryDir>(m_folder + QStringLiteral("/.qb-replace-XXXXXX"));
    if (!m_dir->isValid())
        throw TransferError(QStringLiteral("No se puede crear una carpeta temporal en %1").arg(QDir::toNativeSeparators(m_folder)));
    for (const QString& name : tableFiles(m_folder, m_base)) {
        if (!QFile::copy(QDir(m_folder).filePath(name), QDir(m_dir->path()).filePath(name)))
            throw TransferError(QStringLiteral("No se puede copiar %1 antes de reemplazar la tabla")
                                    .arg(QDir::toNativeSeparators(QDir(m_folder).filePath(name))));
        m_names << name;
    }
}

QStringList TableFilesBackup::restore()
{
    QStringList failed;
    // Files the run created, such as a new index, are removed first because they have no copy.
    for (const QString& name : tableFiles(m_folder, m_base))
        if (!m_names.contains(name)) QFile::remove(QDir(m_folder).filePath(name));
    for (const QString& name : m_names) {
        const QString target = QDir(m_folder).filePath(name);
        // The current file is removed first, as QFile::rename does not overwrite an existing file.
        QFile::remove(target);
        if (!QFile::rename(QDir(m_dir->path()).filePath(name), target)) failed << target;
    }
    // When any file could not be put back, the temporary folder and its copies are kept.
    if (!failed.isEmpty()) m_dir->setAutoRemove(false);
    return failed;
}

} // namespace qb::transfer
