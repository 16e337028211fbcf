// Window layout routines: settings round trip and defaults, the work-area fit (pure rule and
// on a real window of the offscreen screen), and the string grid row removal.
#include "util/IniFile.h"
#include "ui/WindowLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

// Qt Test runs each private slot as one test function, in declaration order.
class TestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void restoreWithoutFileUsesDefaults();
    void saveAndRestoreRoundTrip();
    // Supplies the rows for fitRect; QFETCH there reads each column by the name given to
    // addColumn.
    void fitRect_data();
    void fitRect();
    void fitWindowOnScreen();
    void deleteGridRow();
};

void TestWindowLayout::restoreWithoutFileUsesDefaults()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("none.INI"));
    QWidget w;
    w.setObjectName("frmSQLView");
    w.resize(321, 234);
    // The INI file does not exist yet, so the defaults (0, 0) give the position and the size set
    // above is kept.
    RestoreLayout(&w, &ini, 0, 0);
    QCOMPARE(w.pos(), QPoint(0, 0));
    QCOMPARE(w.size(), QSize(321, 234));
    RestoreLayout(&w, nullptr, 50, 60);  // no settings: nothing happens
    QCOMPARE(w.pos(), QPoint(0, 0));
    // Restoring must not create the INI file as a side effect.
    QVERIFY(!QFile::exists(ini.fileName()));
}

void TestWindowLayout::saveAndRestoreRoundTrip()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("q.INI"));
    QWidget w;
    w.setObjectName("frmSQLView");
    w.move(40, 70);
    w.resize(300, 200);
    SaveLayout(&w, &ini);
    SavePosition(&w, &ini, "Otra");
    QCOMPARE(ini.readInteger("frmSQLView", "Left", -1), 40);
    QCOMPARE(ini.readInteger("frmSQLView", "Height", -1), 200);
    // The named section holds only Left and Top, in that order, so size is never written there.
    QCOMPARE(ini.readSection("Otra"), (QStringList{"Left", "Top"}));

    QWidget other;
    other.setObjectName("frmSQLView");
    other.resize(10, 10);
    RestoreLayout(&other, &ini, 0, 0);
    QCOMPARE(other.pos(), QPoint(40, 70));
    QCOMPARE(other.size(), QSize(300, 200));

    QWidget sized;  // section given: only position stored there, size keeps its own
    sized.resize(77, 88);
    // Defaults 1, 2 are not used because Otra already holds 40, 70.
    RestoreLayout(&sized, &ini, 1, 2, "Otra");
    QCOMPARE(sized.pos(), QPoint(40, 70));
    QCOMPARE(sized.size(), QSize(77, 88));
}

void TestWindowLayout::fitRect_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    const QRect area(0, 0, 1024, 738);
    QTest::newRow("inside") << QRect(10, 10, 100, 100) << area << QRect(10, 10, 100, 100);
    // Shifted left until the right edges meet: 1024 - 400 = 624, and y stays 20.
    QTest::newRow("saved far right") << QRect(3000, 20, 400, 300) << area << QRect(624, 20, 400, 300);
    QTest::newRow("left and above") << QRect(-50, -9, 400, 300) << area << QRect(0, 0, 400, 300);
    // Lifted until the bottom edges meet: 738 - 300 = 438.
    QTest::newRow("below") << QRect(100, 700, 400, 300) << area << QRect(100, 438, 400, 300);
    // Bigger than the area in both directions, so the result is the whole area.
    QTest::newRow("too large") << QRect(-10, 50, 2000, 900) << area << area;
    // The top is pulled down to the area's top, 30, not to 0.
    QTest::newRow("area offset by task bar") << QRect(0, 0, 200, 100) << QRect(0, 30, 1024, 708)
                                             << QRect(0, 30, 200, 100);
}

void TestWindowLayout::fitRect()
{
    QFETCH(QRect, window);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    QCOMPARE(fitRectToArea(window, area), expected);
}

void TestWindowLayout::fitWindowOnScreen()
{
    // The expected bounds come from the running platform's primary screen, so the test adapts to
    // any screen size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget w;
    // 300 pixels wider than the area, so fitting must shrink the window as well as move it.
    w.resize(area.width() + 300, 100);
    w.move(area.left() + 3000, area.top() + 5);
    FitToWorkArea(&w);
    // frameGeometry includes the window decorations, so the frame itself must fit.
    QVERIFY(w.frameGeometry().width() <= area.width());
    QVERIFY2(area.contains(w.frameGeometry()), qPrintable(QString("%1,%2 %3x%4").arg(w.x()).arg(w.y())
                                                          .arg(w.width()).arg(w.height())));
}

void TestWindowLayout::deleteGridRow()
{
    QTableWidget grid(3, 2);
    for (int r = 0; r < 3; ++r)
        grid.setItem(r, 0, new QTableWidgetItem(QString("r%1").arg(r)));
    // Indexes outside 0..rowCount-1 return true and leave every row in place.
    QCOMPARE(DeleteGridRow(&grid, 3), true);
    QCOMPARE(DeleteGridRow(&grid, -1), true);
    QCOMPARE(grid.rowCount(), 3);
    // A valid index returns false, and the rows below move up one place.
    QCOMPARE(DeleteGridRow(&grid, 0), false);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.item(0, 0)->text(), QString("r1"));
    QCOMPARE(grid.item(1, 0)->text(), QString("r2"));
    QCOMPARE(DeleteGridRow(&grid, 1), false);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.item(0, 0)->text(), QString("r1"));
}

// Creates the application object and runs every slot; the moc include builds the Q_OBJECT code for
// this .cpp class.
QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
