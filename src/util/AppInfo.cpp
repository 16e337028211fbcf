// Defaults of the application information record. The executable's name comes from the
// application object when there is one, else from the process itself.
#include "util/AppInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace qb {

namespace {

QString executableBaseName()
{
    QString path;
    if (QCoreApplication::instance()) path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(path).completeBaseName();
}

} // namespace

TApp_Info& AppInfo()
{
    static TApp_Info info{executableBaseName(), QStringLiteral("1.00"), QDate(2009, 6, 13)};
    return info;
}

} // namespace qb
