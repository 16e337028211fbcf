// Reading spooled pages by index.
#include "printing/Spool.h"
#include "printing/PrintError.h"

namespace qb {

Spool::Spool(std::unique_ptr<QTemporaryFile> file, QList<qint64> offsets, const PageSetup& setup)
    : m_file(std::move(file)), m_offsets(std::move(offsets)), m_setup(setup)
{
}

Page Spool::page(int index) const
{
    // The bounds check comes first, so an out-of-range index never reaches m_offsets; the message
    // numbers pages from 1.
    if (index < 0 || index >= pageCount() || !m_file->seek(m_offsets[index]))
        throw PrintError(QStringLiteral("No se puede leer la página %1 de la vista previa").arg(index + 1));
    QDataStream in(m_file.get());
    // Must match the stream version SpoolSink writes with.
    in.setVersion(QDataStream::Qt_6_0);
    Page page;
    in >> page;
    // A truncated or corrupt record raises PrintError instead of returning a partial page.
    if (in.status() != QDataStream::Ok)
        throw PrintError(QStringLiteral("No se puede leer la página %1 de la vista previa").arg(index + 1));
    return page;
}

} // namespace qb
