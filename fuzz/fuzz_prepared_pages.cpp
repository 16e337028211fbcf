// Fuzzes the reader of prepared pages (.qbp): any bytes give a finished spool or PrintError
// with a message naming the file; every page of a spool that loaded can be read back and
// streamed again.
#include "printing/LiveSpool.h"
#include "printing/PreparedPagesFile.h"
#include "printing/PrintError.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <cstdint>
#include <cstdlib>

using namespace qb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    std::unique_ptr<LiveSpool> spool;
    try {
        spool = PreparedPagesFile::read(device, QStringLiteral("F.qbp"));
    } catch (const PrintError& e) {
        if (!e.message().contains(QStringLiteral("F.qbp"))) abort();
        return 0;
    }
    if (spool->state() != LiveSpool::State::Finished) abort();
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    for (int i = 0; i < spool->pageCount(); ++i) {
        const Page page = spool->page(i);
        (void)page.texts();
        out << page;
    }
    return 0;
}
