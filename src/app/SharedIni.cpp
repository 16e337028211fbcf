// Settings location and the shared settings object; see the header.
#include "app/SharedIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace qb {

namespace {

// Owns the shared settings object; SharedIni() hands out a plain pointer that stays valid until
// CreateSharedIni replaces the object or FreeSharedIni resets it.
std::unique_ptr<IniFile> g_sharedIni;

QString executablePath()
{
    // Without a QCoreApplication instance the path is taken from the /proc/self/exe link.
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (path.isEmpty()) path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return path;
}

} // namespace

// Example: no override, executable folder /opt/qb not writable, empty XDG_CONFIG_HOME and home
// /home/u give /home/u/.config/quillbrook; cleanPath drops trailing slashes and "." parts.
QString chooseProgramFolder(const QString& executableFolder, bool executableFolderWritable,
                            const QString& homeOverride, const QString& xdgConfigHome, const QString& home)
{
    if (!homeOverride.isEmpty()) return QDir::cleanPath(homeOverride);
    if (executableFolderWritable && !executableFolder.isEmpty()) return QDir::cleanPath(executableFolder);
    const QString config = !xdgConfigHome.isEmpty() ? xdgConfigHome : home + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/quillbrook"));
}

QString programFolder()
{
    const QFileInfo exe(executablePath());
    const QString exeFolder = exe.absolutePath();
    const QFileInfo folderInfo(exeFolder);
    const QString folder = chooseProgramFolder(exeFolder, folderInfo.isDir() && folderInfo.isWritable(),
        qEnvironmentVariable("QUILLBROOK_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    // Each call creates the chosen folder when it is missing.
    QDir().mkpath(folder);
    return folder;
}

QString programFile(const QString& extension)
{
    // Example: an executable named quillbrook and extension ".INI" give "<program
    // folder>/quillbrook.INI"; completeBaseName drops only the last suffix.
    return programFolder() + QLatin1Char('/') + QFileInfo(executablePath()).completeBaseName() + extension;
}

void CreateSharedIni(const QString& path) { g_sharedIni = std::make_unique<IniFile>(path); }

IniFile* SharedIni() { return g_sharedIni.get(); }

void FreeSharedIni() { g_sharedIni.reset(); }

} // namespace qb
