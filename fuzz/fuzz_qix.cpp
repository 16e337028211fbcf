// Fuzzes the reader of the ".qix" order definitions kept beside a table file. Loading may
// only fail with EDBEngineError naming the file; what loads has named orders with fields,
// and orders the writer accepts one by one load back the same from a fresh file.
#include "db/EDBEngineError.h"
#include "db/IndexDefs.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace qb;

namespace {

bool sameDefs(const QVector<IndexDef>& a, const QVector<IndexDef>& b)
{
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].fields != b[i].fields || a[i].descending != b[i].descending) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("T.DBF"));
    const QString copy = dir.filePath(QStringLiteral("C.DBF"));
    {
        QFile f(IndexDefs::definitionsPath(table));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QVector<IndexDef> defs;
    try {
        defs = IndexDefs::load(table);
    } catch (const EDBEngineError& e) {
        if (!e.message().contains(IndexDefs::definitionsPath(table))) abort();
        return 0;
    }
    for (const IndexDef& d : defs) {
        if (d.name.isEmpty() || d.fields.isEmpty()) abort();
        for (const QString& field : d.fields)
            if (field.isEmpty()) abort();
    }
    IndexDefs::removeAll(copy);
    try {
        for (const IndexDef& d : defs) IndexDefs::add(copy, d);
    } catch (const EDBEngineError&) {
        return 0; // a name or field the writer refuses (or a name twice)
    }
    if (!sameDefs(IndexDefs::load(copy), defs)) abort();
    return 0;
}
