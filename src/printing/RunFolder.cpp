// The private folder of the run.
#include "printing/RunFolder.h"
#include "printing/PrintError.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace qb {

QString runFolder()
{
    // Kept for the whole program; the QTemporaryDir deletes the folder and its contents when it is
    // destroyed at exit.
    static std::unique_ptr<QTemporaryDir> dir;
    // The folder is created again when an earlier attempt failed, so one failure is not permanent.
    if (!dir || !dir->isValid()) dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillbrook-XXXXXX"));
    if (!dir->isValid()) {
        throw PrintError(QStringLiteral("No es posible crear la carpeta temporal de impresión: %1").arg(dir->errorString()));
    }
    return dir->path();
}

QString newRunSubfolder(const QString& prefix)
{
    // Shared by all prefixes, so names run prefix-1, prefix-2 and so on, skipping any name that
    // already exists.
    static int counter = 0;
    QDir base(runFolder());
    QString name;
    do {
        name = QStringLiteral("%1-%2").arg(prefix).arg(++counter);
    } while (base.exists(name));
    if (!base.mkdir(name)) throw PrintError(QStringLiteral("No es posible crear la carpeta %1").arg(base.filePath(name)));
    return base.filePath(name);
}

} // namespace qb
