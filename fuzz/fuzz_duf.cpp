// Fuzzes the .duf reader: any bytes give a form or an error naming a line from 1 on; a
// form that was read, written and read again is the same form, and writes the same bytes.
#include "userforms/DufFile.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace qb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DufReadResult first = readDuf(bytes);
    if (!first.content) {
        if (first.line < 1 || first.problem.isEmpty()) abort();
        return 0;
    }
    QString refusal;
    const QByteArray written = writeDuf(*first.content, QStringLiteral("."), &refusal);
    if (!refusal.isEmpty()) return 0;  // a cell the format cannot carry (from a UTF-8 file)
    const DufReadResult second = readDuf(written);
    if (!second.content) abort();
    const DufContent& a = *first.content;
    const DufContent& b = *second.content;
    if (a.width != b.width || a.height != b.height || a.items != b.items) abort();
    if (writeDuf(b, QStringLiteral("."), &refusal) != written) abort();
    return 0;
}
