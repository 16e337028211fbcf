// Fuzzes the reader of the aliases file (UTF-8 or Windows-1252). Every alias has a name;
// one without a problem is usable as its kind says: a port in range, a table format the
// folder driver knows, a path (or a database for PostgreSQL).
#include "db/server/AliasConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace qb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aliases.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QVector<AliasDef> aliases = loadAliases(path);
    for (const AliasDef& a : aliases) {
        if (a.name.isEmpty()) abort();
        if (!a.problem.isEmpty()) continue;
        if (a.port < 0 || a.port > 65535) abort();
        if (a.tableFormat != QLatin1String("DBF") && a.tableFormat != QLatin1String("DB")) abort();
        if (a.kind == AliasKind::PostgreSQL ? a.database.isEmpty() : a.path.isEmpty()) abort();
    }
    return 0;
}
