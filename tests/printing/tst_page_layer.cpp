// The page layer: words of a PDF page sit where the primitives put them, the spool gives
// back the primitives a printer would get, a PDF destination keeps the user's file on
// failure, clipping leaves no ink past the clip, and the preview draws what the PDF shows.
#include "printing/FormatPrinter.h"
#include "printing/PageRecorder.h"
#include "printing/PageRenderer.h"
#include "PdfProbe.h"
#include "printing/PreviewPageView.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "printing/SpoolSink.h"
#include "printing/TextMetrics.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

void pdfPrinter(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageLayout(PageSetup::defaultLayout());
}

// A job of three pages in three fonts, with clipped and unclipped columns.
void sampleJob(FormatPrinter& e)
{
    e.StartDocument();
    e.PrintLine("~FBFNCourier New~FE~FBFS10~FEListado   Pag. 1");
    e.PrintLine("~FBFNArial~FE~FBFS12~FE~FBFb~FETitulo del listado~FBFn~FE");
    e.PrintLine("~FBFNTimes New Roman~FE~FBFS16~FE~FBTc~FE~FBTp~FENombre    ~FBTp~FECiudad    ~FBTp~FE");
    e.PrintLine("~FBTt~FEAna~FBTt~FEGuayaquil-Samborondon~FBTt~FE");
    e.NewPage();
    e.PrintLine("~FBFNCourier New~FE~FBFS10~FESegunda");
    e.NewPage();
    e.PrintLineAt(600, 1500, "Tercera pagina");
    e.EndDocument();
}

bool inkRightOf(const QImage& image, int x, int top, int bottom)
{
    for (int y = qMax(0, top); y < qMin(image.height(), bottom); ++y)
        for (int i = qMax(0, x); i < image.width(); ++i)
            if (qGray(image.pixel(i, y)) < 160) return true;
    return false;
}

int darkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

} // namespace

class TestPageLayer : public QObject {
    Q_OBJECT
private slots:
    void pdfWordsSitOnTheirPrimitives();
    void spoolGivesBackWhatThePrinterGets();
    void pdfDestinationKeepsTheUserFile();
    void clippedTextLeavesNoInkPastTheClip();
    void previewDrawsWhatThePdfShows();
};

void TestPageLayer::pdfWordsSitOnTheirPrimitives()
{
    // QTemporaryDir deletes the folder and the PDF in it when the test returns, so nothing
    // outlives the run.
    QTemporaryDir dir;
    const QString file = dir.filePath("words.pdf");
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, file);
    // The PDF sink and the recorder get the same job through two FormatPrinters; the recorder
    // keeps the primitives in memory so each word's place in the PDF can be checked against the
    // item that produced it.
    PrinterSink pdf(printer);
    PageRecorder recorder(printer.pageLayout());
    FormatPrinter toPdf(&pdf), toMemory(&recorder);
    sampleJob(toPdf);
    sampleJob(toMemory);
    QVERIFY(QFile::exists(file));
    QCOMPARE(pdfPageCount(file), 3);

    // Item positions are relative to the printable area, so its top-left is added before
    // converting device units to points.
    const QRect area = recorder.setup().printable;
    const QList<PdfWord> words = pdfWords(file);
    int checked = 0;
    for (int p = 0; p < 3; ++p) {
        const Page& page = recorder.pages()[size_t(p)];
        for (const PageItem& item : page.items) {
            // std::get throws std::bad_variant_access for any item that is not text, so this check
            // only holds while the sample job produces text items alone.
            const auto& t = std::get<TextItem>(item);
            // SectionSkipEmpty skips leading spaces, so `first` is the item's first real word. The
            // PDF's page numbers start at 1, hence p + 1. find_if stops at the first match, so a
            // word repeated on a page is always checked against its first occurrence.
            const QString first = t.text.section(' ', 0, 0, QString::SectionSkipEmpty);
            auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
                return w.page == p + 1 && w.text == first;
            });
            QVERIFY2(it != words.end(), qPrintable(first));
            const PrintFont& font = page.fonts[t.font];
            // The baseline is the item's top plus the font's ascent as TextMetrics measures it,
            // taken in device units and then converted to points.
            const qreal baseline = unitsToPoints(area.top() + t.pos.y() + TextMetrics::shared().ascent(font));
            // pdftotext puts a word between its font's ascent and descent around the baseline.
            QVERIFY2(qAbs(it->box.left() - unitsToPoints(area.left() + t.pos.x())) < 0.5, qPrintable(first));
            // The baseline must fall strictly inside the word's box, so a word drawn a full line
            // too high or too low fails here.
            QVERIFY2(it->box.top() < baseline && baseline < it->box.bottom(), qPrintable(first));
            // The allowed gap between the box top and the item top scales with the font: a
            // 16-point font allows 2.4 points, a 10-point font 1.5.
            QVERIFY2(qAbs(it->box.top() - unitsToPoints(area.top() + t.pos.y())) < font.pointSize * 0.15,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(first).arg(it->box.top())
                                    .arg(unitsToPoints(area.top() + t.pos.y()))));
            ++checked;
        }
    }
    // Counts the text items matched over the three pages. If the job were split into a different
    // number of items, this count would change even when every word still matched.
    QCOMPARE(checked, 8);
}

void TestPageLayer::spoolGivesBackWhatThePrinterGets()
{
    PageRecorder recorder;
    SpoolSink spoolSink(PageSetup::defaultLayout());
    FormatPrinter a(&recorder), b(&spoolSink);
    sampleJob(a);
    sampleJob(b);
    std::shared_ptr<Spool> spool = spoolSink.takeSpool();
    QVERIFY(spool);
    QCOMPARE(spool->pageCount(), 3);
    // The recorder was built without a layout, yet it must report the same setup as a spool made
    // from the default layout.
    QCOMPARE(spool->setup(), recorder.setup());
    // Each spooled page must equal the recorded page of the same index, so the spool is checked
    // primitive by primitive.
    for (int i = 0; i < 3; ++i) QVERIFY(spool->page(i) == recorder.pages()[size_t(i)]);

    // Every kind of primitive survives the spool.
    Page shapes;
    // A tiny 4×3 solid image keeps the spooled picture small but still makes the pixels part of
    // the comparison.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    shapes.items.push_back(LineItem{{0, 0}, {300, 300}, 3, Qt::blue});
    shapes.items.push_back(BoxItem{BoxItem::Ellipse, {10, 10, 100, 50}, 2, Qt::black, Qt::yellow});
    shapes.items.push_back(ImageItem{{0, 400, 40, 30}, picture});
    shapes.items.push_back(BarsItem{{QRect(0, 500, 3, 90), QRect(6, 500, 9, 90)}, Qt::black});
    // This sink is driven directly, without a FormatPrinter, in the order beginDocument, addPage,
    // endDocument.
    SpoolSink second(PageSetup::defaultLayout());
    second.beginDocument(recorder.setup());
    // addPage takes the page by rvalue, so a copy is moved in and `shapes` stays intact for the
    // comparison that follows.
    Page copy = shapes;
    second.addPage(std::move(copy));
    second.endDocument();
    QVERIFY(second.takeSpool()->page(0) == shapes);
}

void TestPageLayer::pdfDestinationKeepsTheUserFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("listado.pdf");
    {
        // The file is filled with known bytes so the test can later tell whether a failed job
        // overwrote it.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old listing");
    }
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, file);

    // A job that fails half way (a bad size code) leaves the old file and no temporary one.
    PrinterSink sink(printer);
    FormatPrinter e(&sink);
    e.StartDocument();
    e.PrintLine("first page");
    e.NewPage();
    // Page two's line throws PrintError from PrintLine. The document is then aborted explicitly
    // before the file is checked.
    QVERIFY_THROWS_EXCEPTION(PrintError, e.PrintLine("~FBFSdiez~FE"));
    e.AbortDocument();
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old listing"));
    kept.close();
    // QDir::Hidden is included so that a hidden temporary file left behind by the failed job would
    // also show up in the listing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"listado.pdf"});
    // The printer must still point at the user's path after the abort, not at some other file.
    QCOMPARE(printer.outputFileName(), file);

    // A complete job replaces it.
    e.StartDocument();
    e.PrintLine("new listing");
    e.EndDocument();
    QCOMPARE(pdfPageCount(file), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"listado.pdf"});

    // A folder that cannot be written: a clear error before anything is printed, nothing left.
    // (With rights that ignore folder permissions, a "folder" that is a file stands in.)
    QString locked = dir.filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    // Only read and execute rights are left on the folder, so creating a file inside it should
    // fail.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    QString target = locked + "/listado.pdf";
    if (QFile probe(locked + "/probe"); probe.open(QIODevice::WriteOnly)) {
        // The probe is removed again so that `locked` is still empty for the final check.
        probe.remove();
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        target = plain.fileName() + "/listado.pdf";
    }
    // The same printer is pointed at the path that cannot be written.
    pdfPrinter(printer, target);
    try {
        // StartDocument must throw straight away; QFAIL is reached only if it returns normally.
        e.StartDocument();
        QFAIL("no error");
    } catch (const PrintError& error) {
        QVERIFY2(error.message().startsWith("No se puede escribir el archivo"), qPrintable(error.message()));
    }
    // After a failed start, no document is left open.
    QVERIFY(!e.documentOpen());
    // The folder stays empty in both cases: the read-only folder and the regular file used as a
    // folder.
    QVERIFY(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestPageLayer::clippedTextLeavesNoInkPastTheClip()
{
    Page page;
    // The initial font is enlarged to 20 points so that the wide W glyphs cross the clip edge by a
    // clear margin.
    PrintFont font = FormatPrinter::initialFont();
    font.pointSize = 20;
    page.fonts << font;
    // The fields are position, text, an index into page.fonts and a clip rect. The clip spans x
    // 100 to 400 and y 100 to 200. The second row, with an empty QRect, is not clipped.
    page.items.push_back(TextItem{{100, 100}, "WWWWWWWWWWWWWWWWWWWW", 0, QRect(100, 100, 300, 100)});
    page.items.push_back(TextItem{{100, 400}, "WWWWWWWWWWWWWWWWWWWW", 0, QRect()});

    // On the renderer's own picture.
    QImage image(2000, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // The checks below treat page units as pixels at this resolution: the clip's right edge is
        // 100 + 300 = 400, and ink is looked for from column 402, which leaves two pixels for
        // anti-aliasing.
        renderPage(p, page, 300);
    }
    QVERIFY(!inkRightOf(image, 402, 100, 200));
    QVERIFY(inkRightOf(image, 402, 400, 500));  // the same text unclipped passes there

    // In a PDF (pdftotext ignores clip paths, so look at its pixels).
    QTemporaryDir dir;
    const QString file = dir.filePath("clip.pdf");
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, file);
    PrinterSink sink(printer);
    // The sink is driven directly with the hand-made page, without going through FormatPrinter.
    sink.beginDocument(sink.pageSetup(false));
    Page copy = page;
    sink.addPage(std::move(copy));
    sink.endDocument();
    // The PDF is rasterised at the same 300 dpi, so the same pixel bands can be tested.
    const QImage pdf = pdfPageImage(file, 1, 300);
    // On paper, items sit relative to the printable area, so both bands are shifted by its
    // top-left corner.
    const QPoint origin = PageSetup::fromLayout(PageSetup::defaultLayout(), false).printable.topLeft();
    QVERIFY(!inkRightOf(pdf, origin.x() + 402, origin.y() + 100, origin.y() + 200));
    QVERIFY(inkRightOf(pdf, origin.x() + 402, origin.y() + 400, origin.y() + 500));
}

void TestPageLayer::previewDrawsWhatThePdfShows()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("same.pdf");
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, file);
    PrinterSink pdf(printer);
    PageRecorder recorder(printer.pageLayout());
    FormatPrinter toPdf(&pdf), toMemory(&recorder);
    sampleJob(toPdf);
    sampleJob(toMemory);

    // A low resolution keeps the per-pixel loops below quick.
    const int dpi = 100;
    const QImage fromPdf = pdfPageImage(file, 1, dpi).convertToFormat(QImage::Format_RGB32);
    // The preview paints the whole sheet of paper, so its size must match the PDF raster to within
    // one pixel before the pixels are compared.
    const QImage preview = PreviewPageView::paperImage(recorder.pages().front(), recorder.setup(), dpi);
    QVERIFY(qAbs(preview.width() - fromPdf.width()) <= 1 && qAbs(preview.height() - fromPdf.height()) <= 1);
    // Setting QB_KEEP_PICTURES to a folder saves both pictures there so they can be inspected.
    if (qEnvironmentVariableIsSet("QB_KEEP_PICTURES")) {
        fromPdf.save(qEnvironmentVariable("QB_KEEP_PICTURES") + "/pdftoppm.png");
        preview.save(qEnvironmentVariable("QB_KEEP_PICTURES") + "/preview.png");
    }
    // Dark pixels of one that the other lacks, allowing a pixel of difference in anti-aliasing.
    int differing = 0;
    // The one-pixel border is skipped so that the 3×3 neighbourhood never leaves either image.
    for (int y = 1; y < qMin(preview.height(), fromPdf.height()) - 1; ++y)
        for (int x = 1; x < qMin(preview.width(), fromPdf.width()) - 1; ++x) {
            // Only preview pixels darker than 100 count. Each one needs some PDF pixel in its 3×3
            // neighbourhood darker than 200. The looser threshold on the PDF side allows for
            // anti-aliasing. The check runs one way only: ink that appears only in the PDF is
            // never counted.
            if (qGray(preview.pixel(x, y)) >= 100) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = qGray(fromPdf.pixel(x + dx, y + dy)) < 200;
            if (!near) ++differing;
        }
    const int dark = darkPixels(preview);
    // Requiring at least 300 dark pixels keeps the ratio below meaningful; a blank preview would
    // fail here.
    QVERIFY(dark > 300);
    // Fewer than 2% may differ: for example, 5000 dark pixels allow at most 99 unmatched ones.
    QVERIFY2(differing < dark / 50, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(dark)));
}

QTEST_MAIN(TestPageLayer)
#include "tst_page_layer.moc"
