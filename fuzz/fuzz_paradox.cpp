// libFuzzer target for the Paradox reader: the input is a .DB file, or, when it starts with
// 'M' and a 32-bit little-endian length, a .DB part of that length followed by its .MB.
// The table is opened read-only and every value of every record is read.
#include "db/EDBEngineError.h"
#include "db/paradox/ParadoxDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

namespace {

const QTemporaryDir& workDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz_paradox_XXXXXX"));
    return dir;
}

void writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dbPath = workDir().filePath(QStringLiteral("T.DB"));
    const QString mbPath = workDir().filePath(QStringLiteral("T.MB"));
    QFile::remove(mbPath);
    if (size >= 5 && data[0] == 'M') {
        uint32_t dbLength;
        std::memcpy(&dbLength, data + 1, 4);
        const size_t rest = size - 5;
        const size_t db = size_t(dbLength) % (rest + 1);
        writeFile(dbPath, data + 5, db);
        writeFile(mbPath, data + 5 + db, rest - db);
    } else {
        writeFile(dbPath, data, size);
    }
    qb::ParadoxDriver driver;
    try {
        driver.open(dbPath, true);
    } catch (const qb::EDBEngineError&) {
        return 0;
    }
    qb::RecordValues rec;
    for (qint64 r = 0; r < driver.physicalCount(); ++r)
        driver.readRecord(r, rec);
    (void)driver.info();
    (void)driver.warnings();
    return 0;
}
