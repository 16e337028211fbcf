// The letter run: merge, render, join and hand over.
#include "printing/LetterJob.h"
#include "printing/LetterTemplate.h"
#include "printing/LibreOffice.h"
#include "printing/PdfOutput.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "printing/RunFolder.h"
#include "printing/TextMetrics.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace qb {

namespace {

// Examples: a single RTF letter gives "RptOutput.RTF", a single DOCX gives "RptOutput.docx", and
// index 0 of many gives "RptOutput-000001.docx".
QString letterFileName(const LetterTemplate& letter, int index, int count)
{
    // The name users of the program know for the single letter.
    if (count == 1) {
        const QString suffix = letter.outputSuffix();
        return QStringLiteral("RptOutput.") + (suffix == QLatin1String("rtf") ? QStringLiteral("RTF") : suffix);
    }
    return QStringLiteral("RptOutput-%1.%2").arg(index + 1, 6, 10, QChar(u'0')).arg(letter.outputSuffix());
}

void deliver(const QStringList& pdfs, const QString& jobDir, const QString& name, const QString& printer)
{
    // The batch's PDFs are joined into one file in the job folder and sent to the printer as a
    // single job.
    const QString joined = QDir(jobDir).filePath(name);
    joinPdfs(pdfs, joined);
    sendPdfToPrinter(joined, printer);
}

} // namespace

void writeTextLettersPdf(const LetterTemplate& letter, const QList<QStringList>& records, const QString& pdf)
{
    // Text letters are laid out here as PDF pages in a monospaced font, without LibreOffice.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(PageSetup::defaultLayout());
    PrinterSink sink(printer);
    const PageSetup setup = sink.pageSetup(false);
    const PrintFont font{QStringLiteral("Liberation Mono"), 10};
    TextMetrics& metrics = TextMetrics::shared();
    const int lineHeight = metrics.height(font);
    // qMax(1) keeps the division below safe when the width measures 0.
    const int charWidth = qMax(1, metrics.width(font, QStringLiteral("M")));
    // Characters per line, e.g. a page 2400 units wide with a 25-unit "M" gives 96.
    const int perLine = qMax(1, setup.pageWidth() / charWidth);
    sink.beginDocument(setup);
    try {
        for (const QStringList& values : records) {
            Page page;
            const int f = page.fontIndex(font);
            int y = 0;
            // Each record starts on a page of its own. A new page registers the font first again,
            // as the first page did, so `f` is used for it there as well.
            auto newPage = [&] {
                sink.addPage(std::move(page));
                page = Page();
                page.fontIndex(font);
                y = 0;
            };
            QString text = letter.mergedText(values);
            // CRLF and lone CR both become LF before the text is split into lines.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
            for (QString line : text.split(u'\n')) {
                line.replace(u'\t', QLatin1String("        "));
                // Each form feed inside a line starts a new page.
                const QStringList pages = line.split(u'\f');
                for (qsizetype part = 0; part < pages.size(); ++part) {
                    if (part > 0) newPage();
                    QString rest = pages[part];
                    // The do-while makes an empty line still take a line of height. Longer lines
                    // wrap every perLine characters.
                    do {
                        // The page breaks before a line that would pass the page bottom.
                        if (y + lineHeight > setup.pageHeight()) newPage();
                        if (!rest.isEmpty()) page.items.push_back(TextItem{QPoint(0, y), rest.left(perLine), f, {}});
                        rest = rest.mid(perLine);
                        y += lineHeight;
                    } while (!rest.isEmpty());
                }
            }
            sink.addPage(std::move(page));
        }
        sink.endDocument();
    } catch (...) {
        sink.abortDocument();
        throw;
    }
}

void printLetters(const LetterTemplate& letter, const QList<QStringList>& records,
                  const LetterDestination& destination, int batchSize)
{
    // No records means no folder, no file and no print job.
    if (records.isEmpty()) return;
    const QString jobDir = newRunSubfolder(QStringLiteral("cartas"));
    // The job folder is removed on every exit from this function, including exceptions.
    struct Cleanup {
        QString dir;
        ~Cleanup() { QDir(dir).removeRecursively(); }
    } cleanup{jobDir};
    const QString name = QFileInfo(letter.path()).fileName();
    QStringList pdfs;

    if (letter.kind() == LetterTemplate::Kind::Text) {
        const QString pdf = QDir(jobDir).filePath(QStringLiteral("cartas.pdf"));
        writeTextLettersPdf(letter, records, pdf);
        pdfs.append(pdf);
        if (!destination.printer.isEmpty()) sendPdfToPrinter(pdf, destination.printer);
    } else {
        const int count = int(records.size());
        const int step = qMax(1, batchSize);
        for (int start = 0; start < count; start += step) {
            // A single letter is written to the run's folder under its fixed name; several letters
            // go to the job folder, which is removed afterwards.
            const QString folder = count == 1 ? runFolder() : jobDir;
            QStringList files;
            for (int i = start; i < qMin(count, start + step); ++i) {
                files.append(QDir(folder).filePath(letterFileName(letter, i, count)));
                letter.writeMerged(records[i], files.last());
            }
            // Each batch has its own output folder, e.g. 250 records with a batch size of 100 give
            // folders for starts 0, 100 and 200.
            const QString outDir = QDir(jobDir).filePath(QStringLiteral("pdf-%1").arg(start));
            QDir().mkpath(outDir);
            const QStringList batch = LibreOffice::convert(files, QStringLiteral("pdf"), outDir, name);
            if (!destination.printer.isEmpty()) {
                // Each batch is printed as soon as it is converted, before the next batch is
                // merged.
                deliver(batch, jobDir, QStringLiteral("lote-%1.pdf").arg(start), destination.printer);
            }
            pdfs += batch;
        }
    }
    // The PDF file holds every letter: all PDFs, from either kind, are joined in order and then
    // saved under the chosen name.
    if (!destination.pdfFile.isEmpty()) {
        const QString joined = QDir(jobDir).filePath(QStringLiteral("todas.pdf"));
        joinPdfs(pdfs, joined);
        savePdfAs(joined, destination.pdfFile);
    }
}

} // namespace qb
