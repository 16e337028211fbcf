// The striped query grid over the sample CLIENTES table: colour values, stripes per screen
// row and per record as painted, stripes that stay put while the data scrolls, no stripes
// with EasyRead off, the highlight on a selected striped cell, and the owner-draw hook.
#include "ui/TColor.h"
#include "query/TDBGridEasy.h"
#include "db/TDataSource.h"
#include "db/TTable.h"

#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// The style may shade a selection by a step or two of each channel.
bool near(const QColor& a, const QColor& b)
{
    // A tolerance of 3 on each channel absorbs the shading; pixels compared without it use exact
    // QCOMPARE.
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

class TestDBGridEasy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void colorValues();
    void defaults();
    void fixedStripesStayWhileDataScrolls();
    void recordStripesMoveWithRecords();
    void easyReadOffPaintsNoStripe();
    void selectedStripedCellKeepsHighlight();
    void ownerDrawHook();

private:
    // Samples the cell of the given model row in column 1, 3 pixels inside its right edge and at
    // its vertical middle, a spot the cell text does not reach in the 320-pixel column.
    QColor pixel(TDBGridEasy& grid, int row);
    void openGrid(TDBGridEasy& grid);
    // Holds copies of the sample files, so the tests never open the sample folder itself.
    QTemporaryDir m_dir;
    // The table and source are opened once in initTestCase and shared by every grid that openGrid
    // builds.
    TTable m_table;
    TDataSource m_source;
};

void TestDBGridEasy::initTestCase()
{
    const QString samples = QStringLiteral(QB_TEST_SOURCE_DIR "/../samples/");
    // The memo file is copied with the table so the table can be opened.
    for (const char* f : {"CLIENTES.DBF", "CLIENTES.DBT"})
        QVERIFY(QFile::copy(samples + f, m_dir.filePath(f)));
    m_table.setDatabaseName(m_dir.path());
    m_table.setTableName("CLIENTES.DBF");
    m_table.Open();
    // More than 50 records leave enough rows for the grid to scroll.
    QVERIFY(m_table.RecordCount() > 50);
    m_source.setDataSet(&m_table);
}

void TestDBGridEasy::openGrid(TDBGridEasy& grid)
{
    grid.setDataSource(&m_source);
    grid.resize(500, 300);
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        grid.setColumnWidth(c, 120);
    // Column 1 is made wide so the point that pixel() samples is background and not text.
    grid.setColumnWidth(1, 320);
    grid.show();
    // The grab in pixel() needs a window that has been exposed and painted.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

QColor TestDBGridEasy::pixel(TDBGridEasy& grid, int row)
{
    const QRect r = grid.visualRect(grid.model()->index(row, 1));
    return grid.viewport()->grab().toImage().pixelColor(r.right() - 3, r.center().y());
}

void TestDBGridEasy::colorValues()
{
    // TColor keeps red in the low byte and blue in the high byte: 0xDEFED3 gives red D3, green FE,
    // blue DE, and 0x0000FF is pure red.
    QCOMPARE(colorFromTColor(0xCCFFCC), QColor(0xCC, 0xFF, 0xCC));
    QCOMPARE(colorFromTColor(0xDEFED3), QColor(0xD3, 0xFE, 0xDE));
    QCOMPARE(colorFromTColor(0x0000FF), QColor(Qt::red));
    // The reverse conversion gives back the same TColor value.
    QCOMPARE(tColorFromColor(QColor(0xD3, 0xFE, 0xDE)), TColor(0xDEFED3));
    QPalette pal;
    pal.setColor(QPalette::Highlight, QColor(1, 2, 3));
    // clHighlight is no RGB value; it is resolved through the palette passed in.
    QCOMPARE(colorFromTColor(clHighlight, pal), QColor(1, 2, 3));
}

void TestDBGridEasy::defaults()
{
    TDBGridEasy grid;
    QCOMPARE(grid.AltColor(), TColor(0xCCFFCC));
    QVERIFY(grid.EasyRead());
    QVERIFY(grid.FixedBackground());
    QVERIFY(grid.DefaultDrawing());
}

void TestDBGridEasy::fixedStripesStayWhileDataScrolls()
{
    TDBGridEasy grid;
    grid.setAltColor(0xDEFED3);
    openGrid(grid);
    const QColor alt(0xD3, 0xFE, 0xDE);
    const QColor base = grid.palette().color(QPalette::Base);
    for (int r = 0; r < 4; ++r)
        QCOMPARE(pixel(grid, r), r % 2 == 0 ? alt : base);

    // A scroll value of 1 moves one record; rowAt(0) == 1 confirms that model row 1 is now at the
    // top.
    grid.verticalScrollBar()->setValue(1);  // one record down
    QCoreApplication::processEvents();
    QCOMPARE(grid.rowAt(0), 1);
    // pixel() takes model rows, so model row r now sits on screen row r - 1 and takes that screen
    // row's colour.
    for (int r = 1; r < 5; ++r)  // screen rows 0..3 keep their colours, now over records 2..5
        QCOMPARE(pixel(grid, r), (r - 1) % 2 == 0 ? alt : base);
    // isStripedRow answers for a model row by its screen position: model row 1 is at the top,
    // which is striped.
    QVERIFY(grid.isStripedRow(1));
    QVERIFY(!grid.isStripedRow(2));
}

void TestDBGridEasy::recordStripesMoveWithRecords()
{
    TDBGridEasy grid;
    // Stripes now belong to records: even model rows are striped wherever they are drawn.
    grid.setFixedBackground(false);
    openGrid(grid);
    const QColor alt(0xCC, 0xFF, 0xCC);
    const QColor base = grid.palette().color(QPalette::Base);
    QCOMPARE(pixel(grid, 0), alt);  // record 1
    QCOMPARE(pixel(grid, 1), base);
    grid.verticalScrollBar()->setValue(1);
    QCoreApplication::processEvents();
    QCOMPARE(grid.rowAt(0), 1);
    // Model row 1 keeps its plain colour even at the top of the screen, and model row 2 keeps its
    // stripe.
    QCOMPARE(pixel(grid, 1), base);  // record 2 at the top stays plain
    QCOMPARE(pixel(grid, 2), alt);
}

void TestDBGridEasy::easyReadOffPaintsNoStripe()
{
    TDBGridEasy grid;
    openGrid(grid);
    const QColor base = grid.palette().color(QPalette::Base);
    // EasyRead is switched off in both background modes, and neither may paint a stripe.
    for (bool fixed : {true, false}) {
        grid.setEasyRead(false);
        grid.setFixedBackground(fixed);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(pixel(grid, r), base);
            QVERIFY(!grid.isStripedRow(r));
        }
    }
    // Scrolling must not bring a stripe back either.
    grid.verticalScrollBar()->setValue(1);
    QCoreApplication::processEvents();
    QCOMPARE(pixel(grid, 1), base);
}

void TestDBGridEasy::selectedStripedCellKeepsHighlight()
{
    TDBGridEasy grid;
    openGrid(grid);
    grid.activateWindow();
    // The window must be active for the Active highlight colour read below to be the one painted.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.selectionModel()->select(grid.model()->index(0, 1), QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    // If the highlight equalled the stripe colour, the checks below would prove nothing.
    QVERIFY(highlight != QColor(0xCC, 0xFF, 0xCC));
    QVERIFY2(near(pixel(grid, 0), highlight), qPrintable(pixel(grid, 0).name()));
    // cellBrush gives the highlight for a selected cell, and for an unselected cell in row 0 the
    // stripe colour.
    QCOMPARE(grid.cellBrush(grid.model()->index(0, 1), true).color(), highlight);
    QCOMPARE(grid.cellBrush(grid.model()->index(0, 2), false).color(), QColor(0xCC, 0xFF, 0xCC));
}

void TestDBGridEasy::ownerDrawHook()
{
    TDBGridEasy grid;
    QList<std::pair<int, QColor>> calls;  // (row, brush colour) for column 0
    grid.setOnDrawColumnCell([&](TDBGridEasy* g, QPainter* p, const QRect& rect, int dataCol,
                                 const QModelIndex& cell, QStyle::State) {
        QCOMPARE(g, &grid);
        // Only rows 0 and 1 of data column 0 are recorded, one striped and one plain.
        if (dataCol == 0 && cell.row() < 2)
            calls.append(std::pair<int, QColor>(cell.row(), p->brush().color()));
        // Every cell is painted blue, so pixel() can show that the hook, not the grid, drew it.
        p->fillRect(rect, Qt::blue);
    });
    openGrid(grid);
    QVERIFY(calls.isEmpty());  // DefaultDrawing on: the grid draws itself
    grid.setDefaultDrawing(false);
    // repaint() paints at once, so calls is filled before the checks.
    grid.viewport()->repaint();
    // The painter's brush reaching the hook already holds the stripe colour for row 0 and Base for
    // row 1.
    QVERIFY(calls.contains(std::pair<int, QColor>(0, QColor(0xCC, 0xFF, 0xCC))));
    QVERIFY(calls.contains(std::pair<int, QColor>(1, grid.palette().color(QPalette::Base))));
    QCOMPARE(pixel(grid, 0), QColor(Qt::blue));
}

QTEST_MAIN(TestDBGridEasy)
#include "tst_dbgrid_easy.moc"
