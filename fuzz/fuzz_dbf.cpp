// Fuzzes the dBASE driver: the input becomes a table file and a memo file beside it, which
// are opened and read value by value; some inputs also go through a write.
// Layout: byte 0 = options (bit 0: memo is .FPT instead of .DBT; bit 1: UTF-8 override;
// bit 2: open for writing and append a copy of the first record), bytes 1-4 = length of
// the .DBF part (little-endian), then the .DBF bytes, then the memo bytes.
#include "db/EDBEngineError.h"
#include "db/dbase/DbfDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace qb;

namespace {

void writeFile(const QString& path, const char* data, qsizetype len)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, len);
}

void readEverything(const DbfDriver& d)
{
    RecordValues rec;
    const qint64 n = std::min<qint64>(d.physicalCount(), 5000);
    for (qint64 r = 0; r < n; ++r) {
        d.isDeleted(r);
        d.readRecord(r, rec);
    }
    d.value(-1, 0);
    d.value(d.physicalCount(), 0);
    d.info();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 5 || !dir.isValid())
        return 0;
    const uint8_t options = data[0];
    size_t dbfLen = size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16 | size_t(data[4]) << 24;
    const size_t rest = size - 5;
    if (dbfLen > rest)
        dbfLen = rest;
    const QString table = dir.filePath(QStringLiteral("t.dbf"));
    const QString dbt = dir.filePath(QStringLiteral("t.dbt"));
    const QString fpt = dir.filePath(QStringLiteral("t.fpt"));
    QFile::remove(dbt);
    QFile::remove(fpt);
    QFile::remove(dir.filePath(QStringLiteral("t.cpg")));
    writeFile(table, reinterpret_cast<const char*>(data + 5), qsizetype(dbfLen));
    if (rest > dbfLen)
        writeFile((options & 1) ? fpt : dbt, reinterpret_cast<const char*>(data + 5 + dbfLen), qsizetype(rest - dbfLen));

    const bool write = options & 4;
    DbfDriver d;
    if (options & 2)
        d.setCodePageOverride(65001);
    try {
        d.open(table, !write);
    } catch (const EDBEngineError&) {
        return 0;
    }
    readEverything(d);
    if (write && d.isWritable()) {
        try {
            RecordValues rec;
            if (d.physicalCount() > 0)
                d.readRecord(0, rec);
            d.appendRecord(rec);
            if (d.physicalCount() > 1)
                d.updateRecord(0, rec);
            d.deleteRecord(d.physicalCount() - 1);
        } catch (const EDBEngineError&) {
        }
        readEverything(d);
    }
    return 0;
}
