// Column listings over a recording sink: page breaking (no page of header and footer only,
// an empty table's single page, rows never over the footer, a long footer's room), where
// header, titles, rows and footer go, values that look like codes or hold line breaks,
// errors that end the job and put the data set back, and cancelling.
#include "printing/ColumnListing.h"
#include "printing/FormatPrinter.h"
#include "ListingTable.h"
#include "printing/PageRecorder.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// One job's recording sink, an engine drawing into it, and the format errors the engine reported
// to its handler. The sink is declared first because the engine is built from its address.
struct Run {
    PageRecorder sink;
    FormatPrinter engine{&sink};
    QStringList errors;
    Run() { engine.setFormatErrorHandler([this](const QString& e) { errors << e; }); }
    // Builds a fresh ColumnListing over data for each print.
    void print(TDataSet& data, const ColumnListingOptions& o) { ColumnListing(data, engine).run(o); }
};

// The fixed now makes the date line predictable; the labels pick the two fields that are printed.
ColumnListingOptions basicOptions()
{
    ColumnListingOptions o;
    o.labels = QStringList{"NOMBRE", "CIUDAD"};
    o.now = QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30));
    return o;
}

// Rows of a page: text items starting with "Cliente ".
QList<const TextItem*> rows(const Page& page)
{
    QList<const TextItem*> out;
    for (const PageItem& item : page.items)
        if (const auto* t = std::get_if<TextItem>(&item); t && t->text.startsWith("Cliente ")) out << t;
    return out;
}

// Line height of the item's font, which is found through its index into the page's font table.
int height(const Page& page, const TextItem& t) { return TextMetrics::shared().height(page.fonts[t.font]); }

} // namespace

class TestColumnListing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pad_data();
    void pad();
    void pageBreaking_data();
    void pageBreaking();
    void headerTitlesAndFooterPlaces();
    void valuesPrintAsOneLineOfText();
    void errorsEndTheJobAndRestoreTheDataSet_data();
    void errorsEndTheJobAndRestoreTheDataSet();
    void brokenHeaderLineReportedOncePerJob();
    void cancelStopsTheJob();

private:
    QTemporaryDir m_dir;
    // Rows on the first page of a 200-record listing printed with basicOptions, set in
    // initTestCase before the other tests use it.
    int m_rowsPerPage = 0;
};

void TestColumnListing::initTestCase()
{
    // Set before any job, so every test runs under the same default locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Measures page capacity once; pageBreaking and brokenHeaderLineReportedOncePerJob size their
    // tables from it.
    auto table = listingTable(m_dir.path(), 200, "PROBE.DBF");
    Run run;
    run.print(*table, basicOptions());
    m_rowsPerPage = int(rows(run.sink.pages().front()).size());
    QVERIFY(m_rowsPerPage > 20);
}

void TestColumnListing::pad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("blanks");
    // Each row expects text followed by `blanks` spaces: "ab" at width 5 gets 5, "abc" at width 3
    // gets 2, "abcdef" at width 3 gets none, and width 400 gets only 250.
    QTest::newRow("shorter") << "ab" << 5 << 5;
    QTest::newRow("as wide") << "abc" << 3 << 2;
    QTest::newRow("wider") << "abcdef" << 3 << 0;
    QTest::newRow("at most 250") << "x" << 400 << 250;
}

void TestColumnListing::pad()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, blanks);
    QCOMPARE(ColumnListing::pad(text, width), text + QString(blanks, ' '));
}

void TestColumnListing::pageBreaking_data()
{
    QTest::addColumn<int>("records");   // <= -1000: a full page and that many more; > -1000 and < 0:
                                        // that many, after a job that left the engine at 4 points
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("footerLines");
    QTest::addColumn<int>("pages");     // < 0: not checked
    QTest::newRow("empty table") << 0 << 10 << 0 << 1;
    QTest::newRow("one record") << 1 << 10 << 0 << 1;
    QTest::newRow("last record fills the page") << -1000 << 10 << 0 << 1;
    QTest::newRow("one more than a page") << -1001 << 10 << 0 << 2;
    QTest::newRow("large column font") << 120 << 24 << 2 << -1;
    QTest::newRow("large column font after a small one") << -120 << 24 << 2 << -1;
    QTest::newRow("small font, long footer") << 300 << 4 << 6 << -1;
}

void TestColumnListing::pageBreaking()
{
    QFETCH(int, records);
    QFETCH(int, fontSize);
    QFETCH(int, footerLines);
    QFETCH(int, pages);
    Run run;
    // Decodes the records column: -1000 gives exactly m_rowsPerPage records and -1001 one more,
    // while -120 gives 120 after a previous job's state.
    if (records <= -1000) {
        records = m_rowsPerPage + (-records - 1000);
    } else if (records < 0) {
        records = -records;
        // Leaves the engine at size 4 after measuring, as a previous job would, so the listing's
        // layout is checked when it starts from that state.
        run.engine.PrintLine(FormatPrinter::FontSizeCode(4));  // what an earlier job left
        run.engine.LineHeightOf("H");
    }
    QTemporaryDir dir;
    auto table = listingTable(dir.path(), records);
    ColumnListingOptions o = basicOptions();
    o.fontSize = fontSize;
    for (int i = 1; i <= footerLines; ++i) o.footerLines << QStringLiteral("Pie %1").arg(i);
    run.print(*table, o);

    const auto& printed = run.sink.pages();
    if (pages >= 0) QCOMPARE(int(printed.size()), pages);
    const int pageHeight = run.sink.setup().pageHeight();
    int rowCount = 0;
    for (size_t p = 0; p < printed.size(); ++p) {
        const Page& page = printed[p];
        // On failure, the page's texts joined by '|' are shown.
        QVERIFY2(page.texts().contains(QStringLiteral("   Pag. %1").arg(p + 1)), qPrintable(page.texts().join('|')));
        const QList<const TextItem*> r = rows(page);
        rowCount += int(r.size());
        // An empty table still prints one page, so pages without rows are allowed only when there
        // are no records.
        if (records > 0) QVERIFY2(!r.isEmpty(), "a page without rows");
        // The footer lines come last, under every row, and end on the page.
        const TextItem* footerTop = nullptr;
        for (const PageItem& item : page.items)
            if (const auto* t = std::get_if<TextItem>(&item); t && t->text.startsWith("Pie ")) {
                if (!footerTop) footerTop = t;
                QVERIFY(t->pos.y() + height(page, *t) <= pageHeight);
            }
        if (footerLines > 0) {
            QVERIFY(footerTop);
            // The footer starts a line of its font codes (Courier New 10) above its first text.
            const int footerStart = footerTop->pos.y() - TextMetrics::shared().height(FormatPrinter::initialFont());
            // Every row must end on or above the line where the footer's codes begin.
            for (const TextItem* row : r) QVERIFY(row->pos.y() + height(page, *row) <= footerStart);
        }
    }
    // Across all pages, each record is printed once, and the job ends normally.
    QCOMPARE(rowCount, records);
    QCOMPARE(run.sink.state(), PageRecorder::State::Ended);
}

void TestColumnListing::headerTitlesAndFooterPlaces()
{
    QTemporaryDir dir;
    auto table = listingTable(dir.path(), 3);
    ColumnListingOptions o = basicOptions();
    // The first column is 3 characters wide, so its title "NOMBRE" prints as "NOM".
    o.widths = {3};
    // The second header line begins with format codes; only "Segunda linea" prints as text.
    o.headerLines = {"Clientes del mes", "~FBFS14~FESegunda linea"};
    o.footerLines = {"Fin"};
    Run run;
    run.print(*table, o);
    QCOMPARE(run.sink.pages().size(), size_t(1));
    const Page& page = run.sink.pages().front();
    const QStringList texts = page.texts();
    const QString date = ColumnListing::dateTimeText(o.now);
    QCOMPARE(date, QStringLiteral("4/3/26 10:20:30"));
    // Trailing blanks of padded titles and values leave no ink and are not drawn.
    QCOMPARE(texts.mid(0, 6), (QStringList{date, "   Pag. 1", "Clientes del mes", "Segunda linea", "NOM", "CIUDAD"}));
    // The first row's CIUDAD is cities[1 % 4], "Cuenca".
    QCOMPARE(texts.mid(6, 2), (QStringList{"Cliente 1", "Cuenca"}));
    QCOMPARE(texts.last(), QStringLiteral("Fin"));

    const TextItem* dateItem = page.findText(date);
    const TextItem* title = page.findText("NOM");
    const TextItem* first = page.findText("Cliente 1");
    const TextItem* fin = page.findText("Fin");
    QCOMPARE(dateItem->pos, QPoint(100, 100));
    QCOMPARE(page.fonts[dateItem->font].pointSize, 10);
    QVERIFY(page.fonts[title->font].bold);
    // The value runs in full up to its column less an "M": "NOM" + 2 blanks wide.
    const PrintFont columnFont = page.fonts[first->font];
    const int m = TextMetrics::shared().width(columnFont, "M");
    QCOMPARE(first->pos.x(), 100);
    // QRect::right() is inclusive, hence the + 1 to get the clip's end.
    QCOMPARE(first->clip.right() + 1, 100 + TextMetrics::shared().width(columnFont, "NOM  ") - m);
    // The footer starts k + 3 heights of "H" above the page's end (k = its lines + 1).
    const int h = TextMetrics::shared().height(columnFont);
    const int pageHeight = run.sink.setup().pageHeight();
    // With one footer line, k is 2, so the footer starts 5 heights of "H" above the end. The text
    // itself is one initial-font line lower, below the footer's code line.
    QCOMPARE(fin->pos.y(), pageHeight - 5 * h + TextMetrics::shared().height(FormatPrinter::initialFont()));
    // After the job, the table is back on its first record and its controls are enabled.
    QCOMPARE(table->FieldByName("NOMBRE")->AsString(), QStringLiteral("Cliente 1"));
    QVERIFY(!table->ControlsDisabled());

    // Without date and time the first line is only the page number.
    o.dateTime = false;
    // A second job over the same table, which the first job left on its first record.
    Run second;
    second.print(*table, o);
    QCOMPARE(second.sink.pages().front().texts().first(), QStringLiteral("   Pag. 1"));
}

void TestColumnListing::valuesPrintAsOneLineOfText()
{
    QTemporaryDir dir;
    // The first row holds format codes in NOMBRE, an incomplete code in CIUDAD, and a memo with
    // CR, LF and a tab. The second row is plain.
    auto table = listingTableOf(dir.path(), {{"~FBFS40~FE", "a~FBFb", "linea 1\r\nlinea 2\tfin"}, {"Otro", "Loja", ""}});
    ColumnListingOptions o = basicOptions();
    o.labels = QStringList{"NOMBRE", "CIUDAD", "NOTAS"};
    Run run;
    run.print(*table, o);
    // Codes inside values are printed as text, so none of them reaches the error handler.
    QVERIFY(run.errors.isEmpty());
    const Page& page = run.sink.pages().front();
    const TextItem* code = page.findText("~FBFS40~FE");
    const TextItem* broken = page.findText("a~FBFb");
    // CR and LF each become one blank and the tab one blank: "linea 1\r\nlinea 2\tfin" prints as
    // "linea 1  linea 2 fin".
    const TextItem* memo = page.findText("linea 1  linea 2 fin");
    const TextItem* other = page.findText("Otro");
    QVERIFY(code && broken && memo && other);
    QCOMPARE(broken->pos.y(), code->pos.y());
    QCOMPARE(memo->pos.y(), code->pos.y());
    // Each record takes one line, and the codes in the first row did not change the next row's
    // font, which is still 10 points.
    QCOMPARE(other->pos.y(), code->pos.y() + TextMetrics::shared().height(page.fonts[code->font]));
    QCOMPARE(page.fonts[other->font].pointSize, 10);
}

void TestColumnListing::errorsEndTheJobAndRestoreTheDataSet_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("footer");
    // A non-numeric size and a zero size are not passed to the error handler; they throw
    // PrintError and abort the job.
    QTest::newRow("size code in the header") << QStringList{"~FBFSgrande~FE"} << QStringList();
    QTest::newRow("zero size in the footer") << QStringList() << QStringList{"~FBFS0~FE"};
}

void TestColumnListing::errorsEndTheJobAndRestoreTheDataSet()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, footer);
    QTemporaryDir dir;
    auto table = listingTable(dir.path(), 5);
    // Moves to the third record, so the check after the failure shows the position was put back.
    table->Next();
    table->Next();
    ColumnListingOptions o = basicOptions();
    o.headerLines = header;
    o.footerLines = footer;
    Run run;
    QVERIFY_THROWS_EXCEPTION(PrintError, run.print(*table, o));
    QCOMPARE(run.sink.state(), PageRecorder::State::Aborted);
    // The engine's document is closed after the failure, as well as the sink being aborted.
    QVERIFY(!run.engine.documentOpen());
    QCOMPARE(table->FieldByName("NOMBRE")->AsString(), QStringLiteral("Cliente 3"));
    QVERIFY(!table->ControlsDisabled());
}

void TestColumnListing::brokenHeaderLineReportedOncePerJob()
{
    QTemporaryDir dir;
    // Three pages' worth of rows make the header and footer print at least three times, yet each
    // broken line must be reported only once.
    auto table = listingTable(dir.path(), m_rowsPerPage * 3);
    ColumnListingOptions o = basicOptions();
    o.headerLines = {"Titulo ~FBFb"};
    o.footerLines = {"pie ~FBFi"};
    Run run;
    run.print(*table, o);
    QVERIFY(run.sink.pages().size() >= 3);
    // The messages come in the order header, then footer, each with the offending line's code.
    QCOMPARE(run.errors, (QStringList{"Error de formato de cadena : ~FBFb", "Error de formato de cadena : ~FBFi"}));
}

void TestColumnListing::cancelStopsTheJob()
{
    QTemporaryDir dir;
    auto table = listingTable(dir.path(), 2500);
    Run run;
    QList<qint64> calls;
    ColumnListing listing(*table, run.engine);
    // The callback gets the running count of records and is called at 1000 and 2000. Returning
    // false at 2000 cancels the job.
    listing.setProgress([&](qint64 n) { calls << n; return n < 2000; });
    // Cancelling throws PrintCancelled and aborts the sink, and the table's controls are enabled
    // again.
    QVERIFY_THROWS_EXCEPTION(PrintCancelled, listing.run(basicOptions()));
    QCOMPARE(calls, (QList<qint64>{1000, 2000}));
    QCOMPARE(run.sink.state(), PageRecorder::State::Aborted);
    QVERIFY(!table->ControlsDisabled());
}

QTEST_MAIN(TestColumnListing)
#include "tst_column_listing.moc"
