// Painting pages on a QPrinter, with the PDF written beside its destination and renamed.
#include "printing/PrinterSink.h"
#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/Spool.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <cstdio>

namespace qb {

PrinterSink::PrinterSink(QPrinter& printer) : m_printer(printer) {}

PrinterSink::~PrinterSink()
{
    // A job still open when the sink is destroyed is aborted, which ends the painter and removes
    // the temporary file.
    if (m_painter) abortDocument();
}

PageSetup PrinterSink::pageSetup(bool landscape) const
{
    return PageSetup::fromLayout(m_printer.pageLayout(), landscape);
}

void PrinterSink::beginDocument(const PageSetup& setup)
{
    // A job still open from before is aborted first, so a new one starts from a clean state.
    if (m_painter) abortDocument();
    m_pages = 0;
    // Without full page, the painter's origin is the printable area's top-left, which renderPage
    // expects.
    m_printer.setFullPage(false);
    m_printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (m_printer.outputFormat() == QPrinter::PdfFormat) {
        m_finalFile = m_printer.outputFileName();
        if (m_finalFile.isEmpty()) throw PrintError(QStringLiteral("No se ha indicado el archivo PDF de destino"));
        const QFileInfo info(m_finalFile);
        // The temporary file sits in the target's directory under a hidden name, so the later
        // rename stays within that directory. QTemporaryFile fills in the XXXXXX.
        QTemporaryFile temp(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
        // The file outlives `temp` because QPrinter writes to it by name. endDocument,
        // abortDocument or finish remove it.
        temp.setAutoRemove(false);
        if (!temp.open())
            throw PrintError(QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(m_finalFile)));
        m_tempFile = temp.fileName();
        temp.close();
        m_printer.setOutputFileName(m_tempFile);
    }
    m_painter = std::make_unique<QPainter>();
    // When begin fails, finish puts the user's file name back and removes the temporary file
    // before the error.
    if (!m_painter->begin(&m_printer)) {
        m_painter.reset();
        const QString target = m_finalFile.isEmpty() ? m_printer.printerName() : m_finalFile;
        finish();
        throw PrintError(QStringLiteral("No se puede imprimir en %1").arg(QDir::toNativeSeparators(target)));
    }
    // Page positions scale by the printer's resolution, the pixels per inch its painter works in.
    m_dpi = m_printer.resolution();
}

void PrinterSink::addPage(Page&& page)
{
    if (!m_painter) return;
    // newPage is called only between pages, since begin already opened the first one.
    if (m_pages > 0 && !m_printer.newPage()) {
        abortDocument();
        throw PrintError(QStringLiteral("La impresora no acepta la página %1").arg(m_pages + 1));
    }
    renderPage(*m_painter, page, m_dpi);
    ++m_pages;
}

void PrinterSink::endDocument()
{
    if (!m_painter) return;
    const bool ok = m_painter->end();
    m_painter.reset();
    if (!m_tempFile.isEmpty()) {
        const QString temp = m_tempFile, target = m_finalFile;
        // The temporary PDF replaces the user's file only when the painter ended well; otherwise
        // it is removed and the old file stays.
        const bool renamed = ok && std::rename(QFile::encodeName(temp).constData(),
                                               QFile::encodeName(target).constData()) == 0;
        if (!renamed) QFile::remove(temp);
        m_tempFile.clear();
        finish();
        if (!renamed)
            throw PrintError(QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(target)));
        return;
    }
    finish();
    if (!ok) throw PrintError(QStringLiteral("La impresora no terminó el trabajo"));
}

void PrinterSink::abortDocument()
{
    if (m_painter) {
        // The printer is aborted before the painter ends, so the job is dropped instead of
        // finished.
        m_printer.abort();
        if (m_painter->isActive()) m_painter->end();
        m_painter.reset();
    }
    if (!m_tempFile.isEmpty()) {
        QFile::remove(m_tempFile);
        m_tempFile.clear();
    }
    finish();
}

void PrinterSink::finish()
{
    // The printer had the temporary file as its output during the job, so the user's file name is
    // put back for the next job.
    if (!m_finalFile.isEmpty()) m_printer.setOutputFileName(m_finalFile);
    m_finalFile.clear();
    if (!m_tempFile.isEmpty()) {
        QFile::remove(m_tempFile);
        m_tempFile.clear();
    }
}

void printSpool(const PageSource& spool, QPrinter& printer)
{
    PrinterSink sink(printer);
    // beginDocument stays outside the try because it cleans up its own failure. Any error while
    // adding or ending pages aborts the job, and the error is thrown on.
    sink.beginDocument(spool.setup());
    try {
        for (int i = 0; i < spool.pageCount(); ++i) sink.addPage(spool.page(i));
        sink.endDocument();
    } catch (...) {
        sink.abortDocument();
        throw;
    }
}

} // namespace qb
