// Writing pages to the spool file.
#include "printing/SpoolSink.h"
#include "printing/PrintError.h"

#include <QDir>

namespace qb {

void SpoolSink::beginDocument(const PageSetup& setup)
{
    // Any unfinished job, or a finished spool not yet taken, is dropped first.
    abortDocument();
    m_setup = setup;
    m_file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quillbrook-spool-XXXXXX")));
    if (!m_file->open()) {
        // Resetting here leaves m_out null, so later addPage calls do nothing.
        m_file.reset();
        throw PrintError(QStringLiteral("No se puede crear el archivo temporal de la vista previa"));
    }
    m_out = std::make_unique<QDataStream>(m_file.get());
    m_out->setVersion(QDataStream::Qt_6_0);
}

void SpoolSink::addPage(Page&& page)
{
    // Pages that come outside beginDocument and endDocument, or after an abort, are dropped
    // without error.
    if (!m_out) return;
    // The offset is the file position before writing, which is where this page's record starts.
    m_offsets << m_file->pos();
    *m_out << page;
    if (m_out->status() != QDataStream::Ok) {
        abortDocument();
        throw PrintError(QStringLiteral("No se puede escribir el archivo temporal de la vista previa"));
    }
}

void SpoolSink::endDocument()
{
    if (!m_out) return;
    // The stream is released before the flush; the file and the offsets then pass to the Spool.
    m_out.reset();
    if (!m_file->flush()) {
        abortDocument();
        throw PrintError(QStringLiteral("No se puede escribir el archivo temporal de la vista previa"));
    }
    m_spool = std::make_shared<Spool>(std::move(m_file), std::move(m_offsets), m_setup);
    // Clearing the moved-from list leaves it in a known empty state for the next job.
    m_offsets.clear();
}

void SpoolSink::abortDocument()
{
    m_out.reset();
    m_file.reset();
    m_offsets.clear();
    // The finished spool is dropped too, so takeSpool returns null after an abort.
    m_spool.reset();
}

} // namespace qb
