// Keeping a growing job: early pages in memory, later ones appended to a temporary file.
#include "printing/LiveSpool.h"
#include "printing/PrintError.h"

#include <QDataStream>
#include <QDir>

namespace qb {

LiveSpool::LiveSpool(const QPageLayout& layout, QObject* parent) : QObject(parent), m_layout(layout) {}

LiveSpool::~LiveSpool() = default;

// Resets every per-run store, including the temporary file, whose destruction discards pages
// spooled by an earlier run; only then are pages accepted.
void LiveSpool::beginDocument(const PageSetup& setup)
{
    m_memory.clear();
    m_offsets.clear();
    m_file.reset();
    m_totalPages.reset();
    m_count = 0;
    m_setup = setup;
    m_state = State::Running;
}

void LiveSpool::addPage(Page&& page)
{
    // Pages that arrive before beginDocument or after the run has ended are dropped without an
    // error.
    if (m_state != State::Running) return;
    // A page carrying a total replaces the run's shared one, so the last page that carries one
    // decides what file-held pages report when they are read back.
    if (page.totalPages) m_totalPages = page.totalPages;
    // Pages 0 to MemoryPages-1 are kept in memory; from page MemoryPages on, each page is
    // serialized to a temporary file, which is created on the first such page.
    if (m_count < MemoryPages) {
        m_memory.push_back(std::move(page));
    } else {
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quillbrook-spool-XXXXXX")));
            if (!m_file->open()) {
                m_file.reset();
                throw PrintError(QStringLiteral("No se puede crear el archivo temporal de la vista previa"));
            }
        }
        // The page's offset is the file end before the write, and it is recorded only after the
        // stream status and the flush succeed, so a failed page leaves the index and m_count
        // unchanged.
        const qint64 at = m_file->size();
        QDataStream out(m_file.get());
        out.setVersion(QDataStream::Qt_6_0);
        // The seek to the end is needed because page() moves the same file's position while
        // reading.
        if (!m_file->seek(at)) throw PrintError(QStringLiteral("No se puede escribir el archivo temporal de la vista previa"));
        out << page;
        if (out.status() != QDataStream::Ok || !m_file->flush())
            throw PrintError(QStringLiteral("No se puede escribir el archivo temporal de la vista previa"));
        m_offsets << at;
    }
    ++m_count;
    emit pageAdded(m_count);
}

void LiveSpool::endDocument()
{
    if (m_state != State::Running) return;
    m_state = State::Finished;
    emit finished();
}

void LiveSpool::abortDocument()
{
    if (m_state != State::Running) return;
    m_state = State::Aborted;
    emit aborted();
}

// Pages held in memory are returned as copies; file pages are read back at their offset. E.g. with
// MemoryPages 200, index 205 is read at m_offsets[5].
Page LiveSpool::page(int index) const
{
    const QString error = QStringLiteral("No se puede leer la página %1 de la vista previa").arg(index + 1);
    if (index < 0 || index >= m_count) throw PrintError(error);
    if (index < MemoryPages) return m_memory[size_t(index)];
    if (!m_file || !m_file->seek(m_offsets[index - MemoryPages])) throw PrintError(error);
    QDataStream in(m_file.get());
    in.setVersion(QDataStream::Qt_6_0);
    Page page;
    in >> page;
    if (in.status() != QDataStream::Ok) throw PrintError(error);
    // The count was not known when the page was written: it follows the run's one.
    if (page.totalPages && m_totalPages) page.totalPages = m_totalPages;
    return page;
}

} // namespace qb
