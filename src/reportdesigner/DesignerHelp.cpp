// Where the report expressions document is looked for, in order.
#include "reportdesigner/DesignerHelp.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace qb::reportdesigner {

QString designerHelpFile()
{
    const QString name = QStringLiteral("report-expressions.md");
    const QStringList candidates = {QCoreApplication::applicationDirPath() + QStringLiteral("/help/") + name,
                                    QStringLiteral(QB_SOURCE_DOCS "/formats/") + name};
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
    return {};
}

} // namespace qb::reportdesigner
