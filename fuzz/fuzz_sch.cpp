// Fuzzes the .SCH reader of text tables: the input up to its first NUL byte is the schema,
// the rest (or a small fixed sample when there is no NUL) the data file. Every value of
// every record is read; opening may only fail with EDBEngineError.
#include "db/EDBEngineError.h"
#include "db/text/TextDriver.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace qb;

namespace {

const QByteArray kSample = "\"Kauai Dive Shoppe\",1221.0000,04/03/1994,T,12:30:00\r\n"
                           "\"Unisco\",1231,1994-07-01,F,1:05 PM\r\n"
                           "1351   Sight Diver     12/31/1994  T\r\n"
                           "\"open,,,\n";

void writeFile(const QString& path, const char* data, qsizetype size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const char* bytes = reinterpret_cast<const char*>(data);
    const QByteArrayView input(bytes, qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QString txt = dir.filePath(QStringLiteral("F.TXT"));
    if (nul < 0) {
        writeFile(dir.filePath(QStringLiteral("F.SCH")), bytes, qsizetype(size));
        writeFile(txt, kSample.constData(), kSample.size());
    } else {
        writeFile(dir.filePath(QStringLiteral("F.SCH")), bytes, nul);
        writeFile(txt, bytes + nul + 1, qsizetype(size) - nul - 1);
    }
    TextDriver d;
    try {
        d.open(txt, true);
    } catch (const EDBEngineError&) {
        return 0;
    }
    if (d.fieldDefs().isEmpty()) abort();
    RecordValues values;
    for (qint64 r = 0; r < d.physicalCount(); ++r) {
        d.readRecord(r, values);
        for (int f = 0; f < d.fieldDefs().size(); ++f)
            if (d.value(r, f) != values[f]) abort();
    }
    (void)d.info();
    (void)d.warnings();
    return 0;
}
