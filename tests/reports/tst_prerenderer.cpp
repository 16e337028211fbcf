// The pre-renderer on a third-party table (77 products of dbase_31.dbf, grouped by category):
// headers and footers on every page, group sums equal to SQL's sums of the same rows, bands
// moved to the next page, a stretched memo continued over pages, TOTALPAGES on page 1, the
// current-record range, a closed data set, and errors that stop the run.
#include "db/TQuery.h"
#include "printing/PageRecorder.h"
#include "printing/TextMetrics.h"
#include "reports/PreRenderer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::reports;

namespace {

// Builds a memo with word wrap turned off; an empty format leaves the value as evaluated, and
// callers that need a stretched memo set that flag afterwards.
ReportObject memo(const QString& name, const QString& text, QRectF rect, const QString& format = {})
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.rect = rect;
    o.displayFormat = format;
    o.wordWrap = false;
    return o;
}

// Objects are moved into the band, so the caller's vector is left empty.
ReportBand band(BandKind kind, const QString& name, double height, std::vector<ReportObject> objects)
{
    ReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

// Builds a page header with page counters, a group on category, a data band on "Productos", a
// group footer, a page footer and a summary. Heights are in millimetres, and only the data band
// height varies between tests.
ReportDesign groupedListing(double dataHeight = 5)
{
    ReportDesign d;
    d.bands.push_back(band(BandKind::PageHeader, "Cabecera", 10,
                           {memo("memCab", "Productos - Pag. [PAGE#] de [TOTALPAGES]", {0, 0, 150, 6})}));
    ReportBand group = band(BandKind::GroupHeader, "GrupoCat", 6, {memo("memCat", "Categoria [CATEGORYID]", {0, 0, 100, 5})});
    // Grouping on CATEGORYID relies on the query being sorted by that column, so each category
    // forms one unbroken run of records.
    group.condition = "Productos.CATEGORYID";
    d.bands.push_back(group);
    ReportBand data = band(BandKind::MasterData, "Datos", dataHeight,
                           {memo("memNombre", "[PRODUCTNAM]", {5, 0, 100, 5}), memo("memPrecio", "[UNITPRICE]", {110, 0, 40, 5}, "0.00")});
    // This name must match the one given to setDataLink, or the band has no data set to walk.
    data.dataLink = "Productos";
    d.bands.push_back(data);
    // The "0.##" mask drops trailing zeros, and the tests rebuild the same text from SQL with a
    // regular expression that strips the zeros and a bare dot.
    ReportBand footer = band(BandKind::GroupFooter, "PieCat", 6,
                             {memo("memSuma", "Suma [CATEGORYID]: [SUM(UNITPRICE)] en [COUNT()]", {0, 0, 150, 5}, "0.##")});
    // Ties the footer to its header by the header's band name.
    footer.group = "GrupoCat";
    d.bands.push_back(footer);
    d.bands.push_back(band(BandKind::PageFooter, "Pie", 8, {memo("memPie", "Fin de pagina [PAGE#]", {0, 1, 100, 5})}));
    // The summary prints the grand total over all records once the data ends.
    d.bands.push_back(band(BandKind::Summary, "Resumen", 8, {memo("memTotal", "Total [SUM(UNITPRICE)]", {0, 1, 100, 5}, "0.##")}));
    return d;
}

// Every text of a job with its page (1-based) and position.
struct Placed {
    int page;
    QString text;
    int y;
};

// Walks the pages in order and keeps only text items. Each text is passed through its page's
// resolvedText, and the page index is turned into a 1-based number.
QList<Placed> placedTexts(const PageRecorder& rec)
{
    QList<Placed> out;
    for (size_t i = 0; i < rec.pages().size(); ++i) {
        const Page& p = rec.pages()[i];
        for (const PageItem& item : p.items)
            if (const auto* t = std::get_if<TextItem>(&item)) out.append({int(i) + 1, p.resolvedText(t->text), t->pos.y()});
    }
    return out;
}

} // namespace

class TestPreRenderer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headersFootersAndGroupSums();
    void bandsThatDoNotFitMoveToTheNextPage();
    void stretchedMemoContinuesOverPages();
    void currentRecordAndClosedDataSet();
    void errorsStopTheRun_data();
    void errorsStopTheRun();

private:
    QTemporaryDir m_dir;
    // The default order, category then product ID, is the order the group condition expects.
    std::unique_ptr<TQuery> openProducts(const QString& sql = "SELECT * FROM dbase_31.dbf ORDER BY CATEGORYID, PRODUCTID");
};

void TestPreRenderer::initTestCase()
{
    // The query opens the copy in the temporary folder, because setDatabaseName points at m_dir.
    QVERIFY(QFile::copy(QB_TESTDATA "/dbf/infused-dbf/dbase_31.dbf", m_dir.filePath("dbase_31.dbf")));
}

std::unique_ptr<TQuery> TestPreRenderer::openProducts(const QString& sql)
{
    auto q = std::make_unique<TQuery>();
    q->setDatabaseName(m_dir.path());
    q->SQL().append(sql);
    q->Open();
    return q;
}

void TestPreRenderer::headersFootersAndGroupSums()
{
    auto q = openProducts();
    // A record other than the first is chosen so the test can check the run puts the cursor back.
    q->setRecNo(5);
    const ReportDesign d = groupedListing();
    PreRenderer run(d);
    // The C locale gives a decimal point, which matches the texts built below with QLocale::c().
    run.setLocale(QLocale::c());
    run.setDataLink("Productos", q.get());
    run.setSliceSize(7);
    PageRecorder rec;
    QVERIFY2(run.run(rec), qPrintable(run.error()));
    QCOMPARE(rec.state(), PageRecorder::State::Ended);
    const int pages = int(rec.pages().size());
    QVERIFY(pages >= 2);
    QCOMPARE(run.pagesDone(), pages);
    // dbase_31.dbf holds 77 products, and every one of them must be walked.
    QCOMPARE(run.recordsDone(), 77);
    // The cursor is back where it was and the controls enabled.
    QCOMPARE(q->RecNo(), 5);
    QVERIFY(!q->ControlsDisabled());

    const QList<Placed> texts = placedTexts(rec);
    for (int p = 1; p <= pages; ++p) {
        QStringList onPage;
        for (const Placed& t : texts)
            if (t.page == p) onPage << t.text;
        // The TOTALPAGES value must equal the final page count on every page, page 1 included.
        QCOMPARE(onPage.first(), QString("Productos - Pag. %1 de %2").arg(p).arg(pages));
        QCOMPARE(onPage.last(), QString("Fin de pagina %1").arg(p));
    }

    // Grouping in SQL gives the sum and count of the same rows for each category. For example, a
    // sum printed as "20.00" becomes "20" and "123.40" becomes "123.4", which is what the "0.##"
    // mask prints.
    auto sums = openProducts("SELECT CATEGORYID, SUM(UNITPRICE) AS S, COUNT(*) AS N FROM dbase_31.dbf GROUP BY CATEGORYID ORDER BY CATEGORYID");
    QStringList expected;
    double total = 0;
    for (sums->First(); !sums->Eof(); sums->Next()) {
        expected << QString("Suma %1: %2 en %3").arg(sums->FieldByName("CATEGORYID")->AsString(),
                                                      QLocale::c().toString(sums->FieldByName("S")->AsFloat(), 'f', 2).remove(QRegularExpression("\\.?0+$")),
                                                      sums->FieldByName("N")->AsString());
        total += sums->FieldByName("S")->AsFloat();
    }
    QStringList footers;
    for (const Placed& t : texts)
        if (t.text.startsWith("Suma ")) footers << t.text;
    QCOMPARE(footers, expected);
    // The summary comes before the last page footer, so the footer is the last text of the job.
    QCOMPARE(texts.last().text, QString("Fin de pagina %1").arg(pages));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [&](const Placed& t) {
        return t.text == "Total " + QLocale::c().toString(total, 'f', 2).remove(QRegularExpression("\\.?0+$"));
    }));
}

void TestPreRenderer::bandsThatDoNotFitMoveToTheNextPage()
{
    // 40 mm data bands: 277 mm less header (10) and footer (8) hold six a page; the group
    // bands push some further.
    auto q = openProducts();
    const ReportDesign d = groupedListing(40);
    PreRenderer run(d);
    run.setDataLink("Productos", q.get());
    PageRecorder rec;
    QVERIFY2(run.run(rec), qPrintable(run.error()));
    // Both values are millimetres turned into dots at 300 per inch and rounded. The 8 mm footer is
    // 94 dots, and a 40 mm band is 472 dots.
    const int limit = rec.setup().pageHeight() - int(8 * 300 / 25.4 + 0.5);
    const int dataHeight = int(40 * 300 / 25.4 + 0.5);
    int names = 0;
    for (const Placed& t : placedTexts(rec)) {
        if (t.text.startsWith("Fin de pagina")) continue;
        // A text counts as a product name when it is not a known label and not a price. Prices
        // print with the "0.00" mask, so they match digits, a dot and two digits.
        const bool name = !t.text.startsWith("Suma") && !t.text.startsWith("Categoria") && !t.text.startsWith("Productos") &&
                          !t.text.startsWith("Total") && !t.text.contains(QRegularExpression("^\\d+\\.\\d\\d$"));
        if (name) {
            ++names;
            // A data band must end above the page footer and must never be cut by it.
            QVERIFY2(t.y + dataHeight <= limit, qPrintable(QString("%1 on page %2 at %3").arg(t.text).arg(t.page).arg(t.y)));
        }
    }
    QCOMPARE(names, 77);
    // At six bands a page, 77 records need at least 77 / 6 + 1 = 13 pages.
    QVERIFY(rec.pages().size() >= 77 / 6 + 1);
}

void TestPreRenderer::stretchedMemoContinuesOverPages()
{
    // A summary memo of 150 numbered lines, stretched: it grows past the page and goes on
    // over the following pages, cut between lines, each page with its header and footer.
    ReportDesign d = groupedListing();
    // The summary is the last band, and memTotal is its last object.
    ReportObject& total = d.bands.back().objects.back();
    total.text = "[Lineas]";
    total.stretch = true;
    auto q = openProducts();
    PreRenderer run(d);
    QStringList lines;
    for (int i = 1; i <= 150; ++i) lines << QString("Linea %1").arg(i);
    run.setVariables({{"Lineas", lines.join('\n')}});
    run.setDataLink("Productos", q.get());
    PageRecorder rec;
    QVERIFY2(run.run(rec), qPrintable(run.error()));
    QStringList seen;
    QSet<int> pagesWithLines;
    const int limit = rec.setup().pageHeight() - int(8 * 300 / 25.4 + 0.5);
    // Each line must end above the page footer, measured with the height of one Arial 10 line.
    const int lineHeight = TextMetrics::shared().height(PrintFont{"Arial", 10});
    for (const Placed& t : placedTexts(rec))
        if (t.text.startsWith("Linea ")) {
            seen << t.text;
            pagesWithLines << t.page;
            QVERIFY(t.y + lineHeight <= limit);
        }
    // Every line appears exactly once and in order, so none is lost or repeated where a page is
    // cut.
    QCOMPARE(seen, lines);
    QVERIFY(pagesWithLines.size() >= 2);
    // Continuation pages also start with the page header.
    for (const Page& p : rec.pages()) QVERIFY(p.texts().first().startsWith("Productos - Pag."));
}

void TestPreRenderer::currentRecordAndClosedDataSet()
{
    auto q = openProducts();
    q->setRecNo(10);
    const QString name = q->FieldByName("PRODUCTNAM")->AsString();
    ReportDesign d = groupedListing();
    for (ReportBand& b : d.bands)
        if (b.kind == BandKind::MasterData) b.range = DataRange::Current;
    PreRenderer run(d);
    run.setDataLink("Productos", q.get());
    PageRecorder rec;
    QVERIFY2(run.run(rec), qPrintable(run.error()));
    QCOMPARE(rec.pages().size(), size_t(1));
    const QStringList texts = rec.pages()[0].texts();
    QVERIFY(texts.contains(name));
    // One record means one group, so exactly one group footer is printed.
    QCOMPARE(texts.filter(QRegularExpression("^Suma ")).size(), 1);
    QCOMPARE(q->RecNo(), 10);

    // With the data set closed, no data or group bands print. The run still produces one page with
    // the header, the summary and the footer.
    q->Close();
    PreRenderer closed(d);
    closed.setDataLink("Productos", q.get());
    PageRecorder rec2;
    QVERIFY2(closed.run(rec2), qPrintable(closed.error()));
    // The sum of no rows, printed under "0.##", is "0".
    QCOMPARE(rec2.pages()[0].texts(), (QStringList{"Productos - Pag. 1 de 1", "Total 0", "Fin de pagina 1"}));
    // The run must not open a closed data set.
    QVERIFY(!q->Active());
}

void TestPreRenderer::errorsStopTheRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("division by zero at a record")
        << "[10 / (PRODUCTID - 5)]" << "Banda Datos, objeto memMalo, expresión \"[10 / (PRODUCTID - 5)]\", registro ";
    QTest::newRow("unknown name") << "[NOHAY]" << "objeto memMalo, expresión \"[NOHAY]\", registro 1: Nombre desconocido: NOHAY";
    // Syntax errors are reported without a record, because the text fails before any record is
    // evaluated.
    QTest::newRow("syntax error") << "x [1 +] y" << "Banda Datos, objeto memMalo, expresión \"x [1 +] y\": error de sintaxis en la posición 7";
    QTest::newRow("fourth argument") << "[F(1,2,3,4)]" << "error de sintaxis en la posición 10: Una función de usuario";
}

void TestPreRenderer::errorsStopTheRun()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    auto q = openProducts();
    q->setRecNo(3);
    ReportDesign d = groupedListing();
    // The bad memo is added to the data band, so every error is raised from "Datos".
    d.findBand("Datos")->objects.push_back(memo("memMalo", text, {150, 0, 30, 5}));
    PreRenderer run(d);
    run.setDataLink("Productos", q.get());
    PageRecorder rec;
    QVERIFY(!run.run(rec));
    QCOMPARE(run.status(), PreRenderer::Status::Failed);
    QVERIFY2(run.error().contains(message), qPrintable(run.error()));
    // A failed run leaves the recorder either aborted or never started.
    QVERIFY(rec.state() == PageRecorder::State::Aborted || rec.state() == PageRecorder::State::Idle);
    // The cursor is restored and the controls are enabled again even when the run fails.
    QCOMPARE(q->RecNo(), 3);
    QVERIFY(!q->ControlsDisabled());
}

QTEST_MAIN(TestPreRenderer)
#include "tst_prerenderer.moc"
