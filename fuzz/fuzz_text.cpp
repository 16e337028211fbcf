// Fuzzes the text-table data reader and writer: the first input byte picks the layout (no
// schema, a VARYING or a FIXED schema), the rest is the data file. Every value is read; then,
// with a schema, record 0 is written back and a record appended, and the reopened file must
// hold exactly the appended values after the old records.
#include "db/EDBEngineError.h"
#include "db/text/TextDriver.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace qb;

namespace {

const QByteArray kVarying = "[F]\nFILETYPE=VARYING\nCHARSET=ANSIINTL\nDELIMITER=\"\nSEPARATOR=,\n"
                            "Field1=S,CHAR,10,00,00\nField2=N,FLOAT,10,02,10\nField3=D,DATE,10,00,20\n"
                            "Field4=B,BOOL,1,00,30\nField5=T,TIMESTAMP,23,00,31\nField6=I,SHORT,6,00,54\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

void readAll(const TextDriver& d)
{
    RecordValues values;
    for (qint64 r = 0; r < d.physicalCount(); ++r) {
        d.readRecord(r, values);
        for (int f = 0; f < d.fieldDefs().size(); ++f)
            if (d.value(r, f) != values[f]) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 1) return 0;
    const int mode = data[0] % 3;
    const QString txt = dir.filePath(QStringLiteral("F.TXT"));
    const QString sch = dir.filePath(QStringLiteral("F.SCH"));
    QFile::remove(sch);
    if (mode == 1) writeFile(sch, kVarying);
    if (mode == 2) {
        QByteArray fixed = kVarying;
        fixed.replace("FILETYPE=VARYING", "FILETYPE=FIXED");
        writeFile(sch, fixed);
    }
    writeFile(txt, QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1));

    TextDriver d;
    try {
        d.open(txt, mode == 0);
    } catch (const EDBEngineError&) {
        return 0;
    }
    readAll(d);
    if (mode == 0) return 0;

    const RecordValues appended{QStringLiteral("a,\"b\""), 1.25, QDate(2020, 2, 29), true,
                                QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), -7};
    try {
        if (d.physicalCount() > 0) {
            RecordValues first;
            d.readRecord(0, first);
            d.updateRecord(0, first);
        }
    } catch (const EDBEngineError&) {
    }
    const qint64 before = d.physicalCount();
    if (d.appendRecord(appended) != before) abort();
    TextDriver r;
    r.open(txt, true);
    if (r.physicalCount() != before + 1) abort();
    RecordValues last;
    r.readRecord(before, last);
    if (last != appended) abort();
    readAll(r);
    return 0;
}
