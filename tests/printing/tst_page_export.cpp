// Exports of laid-out pages: the PDF's words where the renderer puts them, one PNG per page
// with ink on it, text placed by columns, CSV cells with ";" and quoting, HTML with escaped
// texts, and a file that cannot be written named in the error.
#include "printing/LiveSpool.h"
#include "printing/PageExport.h"
#include "printing/PrintError.h"
#include "PdfProbe.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Two pages: a title, a row of three cells, a line and a box; then a total with a ';'.
void fillPages(LiveSpool& spool)
{
    // The document must be begun before pages are added and ended before any export.
    spool.beginDocument(PageSetup::fromLayout(PageSetup::defaultLayout(), false));
    Page one;
    // Items refer to fonts by the index fontIndex returns for this page.
    const int sans = one.fontIndex(PrintFont{QStringLiteral("Liberation Sans"), 12, true});
    const int small = one.fontIndex(PrintFont{QStringLiteral("Liberation Sans"), 9});
    // Positions are in page units. Items are added out of order (x 1200 before 0 and 600), so the
    // exports must sort by x. The y values 98, 100 and 102 differ by a few units and must share
    // one line.
    one.items.emplace_back(TextItem{QPoint(0, 0), QStringLiteral("Listado <Clientes>"), sans, {}});
    one.items.emplace_back(TextItem{QPoint(1200, 102), QStringLiteral("1.234,50"), small, {}});
    one.items.emplace_back(TextItem{QPoint(0, 100), QStringLiteral("Quito"), small, {}});
    one.items.emplace_back(TextItem{QPoint(600, 98), QStringLiteral("Norte \"A\""), small, {}});
    // The line at y 160 is 1800 units long and becomes the HTML line checked below.
    one.items.emplace_back(LineItem{QPoint(0, 160), QPoint(1800, 160), 3, Qt::black});
    // The filled box covers x 0–900 and y 300–600, so its centre at (450, 450) must be black in
    // the PNG.
    one.items.emplace_back(BoxItem{BoxItem::Rectangle, QRect(0, 300, 900, 300), 0, Qt::black, QColor(Qt::black)});
    spool.addPage(std::move(one));
    Page two;
    const int f = two.fontIndex(PrintFont{QStringLiteral("Liberation Sans"), 10});
    // The ';' in this text forces CSV quoting on page 2.
    two.items.emplace_back(TextItem{QPoint(0, 0), QStringLiteral("Total; general"), f, {}});
    two.items.emplace_back(TextItem{QPoint(1200, 0), QStringLiteral("9.999,00"), f, {}});
    spool.addPage(std::move(two));
    spool.endDocument();
}

QString readText(const QString& file)
{
    // An unreadable file gives an empty string, so the comparisons fail.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestPageExport : public QObject {
    Q_OBJECT
private slots:
    void pdfWordsSitWhereThePageSays();
    void pngOneImagePerPage();
    void textAndCsvLines();
    void htmlPlacesEscapedTexts();
    void unwritableFileIsNamed();
};

void TestPageExport::pdfWordsSitWhereThePageSays()
{
    LiveSpool spool;
    fillPages(spool);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listado.pdf"));
    // exportPages returns the files it wrote, and a PDF is a single file.
    QCOMPARE(PageExport::exportPages(spool, ExportFormat::Pdf, pdf), QStringList{pdf});
    QCOMPARE(pdfPageCount(pdf), 2);
    // Page positions count from the printable area's top-left. The title must sit within 2 points
    // horizontally and 4 points vertically of that corner.
    const QRect area = spool.setup().printable;
    bool title = false, total = false;
    for (const PdfWord& w : pdfWords(pdf)) {
        if (w.page == 1 && w.text == u"Listado") {
            title = true;
            QVERIFY2(qAbs(w.box.left() - unitsToPoints(area.left())) < 2, qPrintable(QString::number(w.box.left())));
            QVERIFY(qAbs(w.box.top() - unitsToPoints(area.top())) < 4);
        }
        if (w.page == 2 && w.text == u"9.999,00") {
            total = true;
            QVERIFY(qAbs(w.box.left() - unitsToPoints(area.left() + 1200)) < 2);
        }
    }
    QVERIFY(title && total);
}

void TestPageExport::pngOneImagePerPage()
{
    LiveSpool spool;
    fillPages(spool);
    QTemporaryDir dir;
    // Each page gets a numbered file, hoja_0001.png and hoja_0002.png. The image size is the paper
    // size times 50/300, rounded up.
    const QStringList files = PageExport::exportPages(spool, ExportFormat::Png, dir.filePath(QStringLiteral("hoja.png")), 50);
    QCOMPARE(files, (QStringList{dir.filePath(QStringLiteral("hoja_0001.png")), dir.filePath(QStringLiteral("hoja_0002.png"))}));
    const QImage first(files[0]);
    QCOMPARE(first.size(), QSize(qCeil(spool.setup().paper.width() * 50.0 / 300), qCeil(spool.setup().paper.height() * 50.0 / 300)));
    // The filled box of page 1 is black where it stands and the paper white outside it.
    const qreal s = 50.0 / 300;
    // The box centre is offset by the printable area and scaled by 50/300 before the pixel is
    // read.
    const QPoint box = (spool.setup().printable.topLeft() + QPoint(450, 450)) * s;
    QCOMPARE(qGray(first.pixel(box)), 0);
    // A pixel 5 px inside the bottom-right corner is outside every item, so it must be white.
    QCOMPARE(qGray(first.pixel(first.width() - 5, first.height() - 5)), 255);
}

void TestPageExport::textAndCsvLines()
{
    LiveSpool spool;
    fillPages(spool);
    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("l.txt")), csv = dir.filePath(QStringLiteral("l.csv"));
    // Text columns fall every 25 units: x 600 is column 24 and x 1200 is column 48, so "Quito" is
    // padded with 19 blanks. The text export starts page two with a form feed.
    PageExport::exportPages(spool, ExportFormat::Text, txt);
    PageExport::exportPages(spool, ExportFormat::Csv, csv);
    // Texts a few units apart in height share a line; columns at 12 characters an inch.
    QCOMPARE(readText(txt), QStringLiteral("Listado <Clientes>\r\n"
                                           "Quito                   Norte \"A\"               1.234,50\r\n"
                                           "\fTotal; general                                  9.999,00\r\n"));
    // CSV joins cells with ';' and quotes a cell that holds ';' or '"', doubling the inner quotes.
    // It has no page separator.
    QCOMPARE(readText(csv), QStringLiteral("Listado <Clientes>\r\n"
                                           "Quito;\"Norte \"\"A\"\"\";1.234,50\r\n"
                                           "\"Total; general\";9.999,00\r\n"));
}

void TestPageExport::htmlPlacesEscapedTexts()
{
    LiveSpool spool;
    fillPages(spool);
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("l.html"));
    PageExport::exportPages(spool, ExportFormat::Html, html);
    const QString text = readText(html);
    // Each page gets its own div.
    QCOMPARE(text.count(QStringLiteral("<div class=\"page\"")), 2);
    QVERIFY(text.contains(QStringLiteral(">Listado &lt;Clientes&gt;</span>")));
    QVERIFY(text.contains(QStringLiteral("font-weight:bold\">Listado")));
    // HTML uses 0.32 px per unit: 1200 units give 384.0, y 160 gives 51.2, and 1800 gives 576.0.
    QVERIFY(text.contains(QStringLiteral("<span style=\"left:384.0px;top:0.0px;")));   // 9.999,00 at 1200 units
    QVERIFY(text.contains(QStringLiteral("<line x1=\"0.0\" y1=\"51.2\" x2=\"576.0\"")));
    QVERIFY(text.trimmed().endsWith(QStringLiteral("</html>")));
}

void TestPageExport::unwritableFileIsNamed()
{
    LiveSpool spool;
    fillPages(spool);
    QTemporaryDir dir;
    // The folder "no" does not exist, so every format fails to write. Each message must name the
    // file.
    const QString file = dir.filePath(QStringLiteral("no/existe.csv"));
    for (ExportFormat format : {ExportFormat::Pdf, ExportFormat::Csv, ExportFormat::Png}) {
        try {
            PageExport::exportPages(spool, format, file);
            QFAIL("no error");
        } catch (const PrintError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("No se puede escribir el archivo ")) &&
                         e.message().contains(QStringLiteral("existe")),
                     qPrintable(e.message()));
        }
    }
}

// QTEST_MAIN builds the application object before the slots paint pages.
QTEST_MAIN(TestPageExport)
#include "tst_page_export.moc"
