// The driver factory: a file's extension picks the dBASE, Paradox or text driver.
#include "db/DriverRegistry.h"

#include "db/dbase/DbfDriver.h"
#include "db/paradox/ParadoxDriver.h"
#include "db/text/TextDriver.h"

#include <QFileInfo>

namespace qb {

std::unique_ptr<TableDriver> createDriverForPath(const QString& filePath)
{
    const QString ext = QFileInfo(filePath).suffix().toUpper();
    if (ext == QLatin1String("DBF"))
        return std::make_unique<DbfDriver>();
    if (ext == QLatin1String("DB"))
        return std::make_unique<ParadoxDriver>();
    if (isTextTablePath(filePath))
        return std::make_unique<TextDriver>();
    return nullptr;
}

} // namespace qb
