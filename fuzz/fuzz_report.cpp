// Fuzzes the .frf reader: any bytes load a design or give a message naming the file and a
// reason; a design that loaded is written and read again to the same design and bytes.
#include "reports/ReportFile.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace qb::reports;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportDesign first;
    QString error;
    if (!ReportFile::readBytes(bytes, QStringLiteral("F.frf"), first, error)) {
        if (!error.startsWith(QStringLiteral("F.frf: ")) || error.size() <= 7) abort();
        return 0;
    }
    const QByteArray written = ReportFile::toBytes(first);
    ReportDesign second;
    if (!ReportFile::readBytes(written, QStringLiteral("F.frf"), second, error)) abort();
    if (!(first == second)) abort();
    if (ReportFile::toBytes(second) != written) abort();
    return 0;
}
