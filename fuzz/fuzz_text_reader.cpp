// Fuzzes the import's text-file reader: the first input byte picks the separator and the
// encoding, the rest is the file. Every record is read; record lines must rise, every
// byte must be consumed, and no record may hold more text than the file.
#include "transfer/TextReader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

using namespace qb::transfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const char separators[] = {'|', ',', ';', '\t'};
    const QChar separator = QLatin1Char(separators[data[0] & 3]);
    const TextEncoding encoding = TextEncoding((data[0] >> 2) % 3);
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    buffer.open(QIODevice::ReadOnly);
    TextReader reader(&buffer, separator, encoding);
    reader.setHeaderNames({QStringLiteral("A"), QStringLiteral("B")});
    TextRecord r;
    qint64 last = 0;
    while (reader.next(r)) {
        if (r.line <= last) std::abort();
        last = r.line;
        if (r.text.size() > qsizetype(size)) std::abort();
    }
    if (reader.position() != qint64(size - 1)) std::abort();
    return 0;
}
