// Fixtures of the application tests; see the header.
#include "AppFixture.h"

#include "db/TTable.h"

#include <QFile>

namespace qb::test {

void makeTable(const QString& folder, const QString& name, int records)
{
    TTable t;
    t.setDatabaseName(folder);
    t.setTableName(name);
    t.CreateTable({
        {QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
        {QStringLiteral("NOMBRE"), ftString, 30, 0, false, {}},
    });
    t.Open();
    for (int i = 1; i <= records; ++i) {
        // Each record goes through Append, the field assignments and Post; every NOMBRE carries
        // the non-ASCII "ñ".
        t.Append();
        t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(i);
        t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Cliente %1 Muñoz").arg(i));
        t.Post();
    }
    t.Close();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as failure, as does a failed open.
    return f.write(bytes) == bytes.size();
}

} // namespace qb::test
