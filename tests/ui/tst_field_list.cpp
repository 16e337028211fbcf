// The field list window offscreen: the names (extras first, sorted or in field order, mixed
// case kept), a collapsed close reopening collapsed with 300 to expand to, the settings
// written and the hidden window shown again on every way of closing, and what a drag
// carries in both modes, dropped into a plain text editor.
#include "db/TDataSet.h"
#include "ui/FieldNameList.h"
#include "ui/ScriptedDialogService.h"
#include "ui/TfrmDataFieldsKv.h"
#include "util/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

using namespace qb;

namespace {

// A one-record data set with the given field names.
class NamesDataSet : public TDataSet {
public:
    // Only the names are kept here; the fields are made when the data set is opened.
    explicit NamesDataSet(const QStringList& names) : m_names(names) {}

protected:
    // Each name becomes a string field of width 10, in the order given.
    void internalOpen(QVector<FieldDef>& fields) override
    {
        for (const QString& n : m_names) fields.append({n, ftString, 10, 0, false, {}});
    }
    void internalClose() override {}
    // There is one row of empty strings, because only the field names matter to the list.
    qint64 internalRowCount() override { return 1; }
    QVariant internalValue(qint64, int) override { return QString(); }
    // The data set refuses edits, and a post returns -1 as no row.
    bool internalCanModify(QString*) const override { return false; }
    qint64 internalPost(qint64, const RecordValues&) override { return -1; }
    void internalDelete(qint64) override {}
    // A bookmark is the row number itself, so these two functions are inverses of each other.
    TBookmark internalBookmark(qint64 row) const override { return row; }
    qint64 internalRowOfBookmark(TBookmark b) override { return b; }

private:
    QStringList m_names;
};

// The list with its drags recorded instead of run (offscreen has no system drag).
class RecordingList : public FieldNameList {
public:
    QStringList dragged;

protected:
    // The mime data is deleted here once its text is kept, since no drag runs to take it.
    void runDrag(QMimeData* data) override
    {
        dragged << data->text();
        delete data;
    }
};

// Names written in one case are shown with each word capitalized ("ZONA" as "Zona", "alta" as
// "Alta", "CLIENTE_NOMBRE" as "Cliente_Nombre"). Mixed-case names such as "bajaFecha" are shown
// unchanged.
const QStringList kFields{"ZONA", "CLIENTE_NOMBRE", "ClienteNombre", "bajaFecha", "alta"};

} // namespace

class TestFieldList : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void collapsedCloseReopensCollapsed();
    void everyCloseWritesSettings_data();
    void everyCloseWritesSettings();
    void positionComesBackOnScreen_data();
    void positionComesBackOnScreen();
    void dragData_data();
    void dragData();
    void dragOnlyPastDragDistance_data();
    void dragOnlyPastDragDistance();

private:
    // This holds the settings files, each named per case so that no case reads another case's
    // settings.
    QTemporaryDir m_dir;
};

void TestFieldList::names_data()
{
    QTest::addColumn<bool>("extras");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("shown");
    // These fixed entries come before the fields when extras are asked for.
    const QStringList extras{"&0", "&1", "&2", "&3", "&4", "&Date", "&Time"};
    const QStringList fields{"Zona", "Cliente_Nombre", "ClienteNombre", "bajaFecha", "Alta"};
    // The expected order puts "bajaFecha" between "Alta" and "Cliente_Nombre", so a lower-case
    // initial does not sort after every capital. It also puts "Cliente_Nombre" before
    // "ClienteNombre".
    const QStringList sortedFields{"Alta", "bajaFecha", "Cliente_Nombre", "ClienteNombre", "Zona"};
    QTest::newRow("field order") << false << false << fields;
    QTest::newRow("field order, extras first") << true << false << extras + fields;
    QTest::newRow("sorted, mixed case among the others") << false << true << sortedFields;
    // The extras stay ahead of the sorted fields.
    QTest::newRow("sorted, extras first") << true << true << extras + sortedFields;
}

void TestFieldList::names()
{
    QFETCH(bool, extras);
    QFETCH(bool, sorted);
    QFETCH(QStringList, shown);
    NamesDataSet table(kFields);
    // The table is opened first so that its fields exist when the list reads them.
    table.Open();
    auto* w = new TfrmDataFieldsKv(nullptr);
    // The third argument asks for the extras, and the fourth for placeholder drags, as dragData
    // shows.
    w->ShowFieldList(&table, nullptr, extras, false);
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    w->chkSortList->setChecked(sorted);
    QCOMPARE(w->shownNames(), shown);
    w->chkSortList->setChecked(!sorted);  // switching back refills from the names as built
    w->chkSortList->setChecked(sorted);
    QCOMPARE(w->shownNames(), shown);
    // Screenshots are saved only when QB_SCREENSHOT_DIR is set, one per data row, with spaces in
    // the tag turned into underscores.
    const QString shots = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    if (!shots.isEmpty()) QVERIFY(w->grab().save(QDir(shots).filePath(QStringLiteral("field-list-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'))));
    w->close();
}

void TestFieldList::collapsedCloseReopensCollapsed()
{
    IniFile ini(m_dir.filePath("collapsed.ini"));
    NamesDataSet table(kFields);
    table.Open();
    auto* w = new TfrmDataFieldsKv(&ini);
    w->ShowFieldList(&table, nullptr, false, false);
    // The width set here comes back on reopening, but the height of 260 does not.
    w->resize(180, 260);
    w->sbtnMinMaxClick();  // animated: five steps, then the strip's height
    // This waits for the animation to reach the strip's height.
    QTRY_COMPARE(w->height(), TfrmDataFieldsKv::kCaptionHeight);
    w->close();
    // While collapsed, the height stored is the strip's own.
    QCOMPARE(ini.readInteger("KvFieldList", "Height", 0), TfrmDataFieldsKv::kCaptionHeight);

    auto* again = new TfrmDataFieldsKv(&ini);
    // Reopened from the settings alone, the window is collapsed, keeps its width of 180, and has
    // 300 as the height it will expand to.
    QVERIFY(again->collapsed());
    QCOMPARE(again->width(), 180);
    QCOMPARE(again->expandedHeight(), 300);
    // Without animation the expansion ends at once, so the height can be checked without waiting.
    again->setAnimated(false);
    again->show();
    QTest::mouseDClick(again->lblCaption, Qt::LeftButton);  // a double click on the strip expands
    QCOMPARE(again->height(), 300);
    delete again;
}

void TestFieldList::everyCloseWritesSettings_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("menu") << "menu";
    QTest::newRow("window manager") << "window";
    QTest::newRow("program ends while open") << "destroyed";
}

void TestFieldList::everyCloseWritesSettings()
{
    QFETCH(QString, how);
    const QString file = m_dir.filePath(how + ".ini");
    IniFile ini(file);
    // This stands for the main window, which ShowFieldList hides while the list is up, as the next
    // check shows.
    QWidget mainWindow;
    mainWindow.show();
    NamesDataSet table(kFields);
    table.Open();
    // A QPointer turns null once the window is destroyed, whichever way it closes.
    QPointer<TfrmDataFieldsKv> w = new TfrmDataFieldsKv(&ini);
    w->ShowFieldList(&table, &mainWindow, false, true);
    QVERIFY(!mainWindow.isVisible());
    w->resize(170, 210);
    ScriptedDialogService dialogs;
    dialogs.answerColor(QColor(255, 0, 0));  // through "Color de fondo ...": red is 0x0000FF stored
    // The menu's entries are found by their object names.
    w->popupMenu->findChild<QAction*>("mnuFormBkColor")->trigger();
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Color), 1);
    if (how == u"button") w->sbtnClose->click();
    else if (how == u"menu") w->popupMenu->findChild<QAction*>("mnuClose")->trigger();
    else if (how == u"window") QVERIFY(w->windowHandle()->close());
    else delete w.data();
    QTRY_VERIFY(w.isNull());  // closing destroys it; the next use makes a new one
    QCOMPARE(ini.readInteger("KvFieldList", "Width", 0), 170);
    QCOMPARE(ini.readInteger("KvFieldList", "Height", 0), 210);
    QCOMPARE(ini.readInteger("KvFieldList", "Color", 0), 0x0000FF);
    // The position values depend on where the window was placed, so only their presence is
    // checked.
    QVERIFY(ini.valueExists("KvFieldList", "Left") && ini.valueExists("KvFieldList", "Top"));
    // The main window is checked only for the three ways of closing that go through close.
    if (how != u"destroyed") QVERIFY(mainWindow.isVisible());
}

void TestFieldList::positionComesBackOnScreen_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the screen") << QPoint(40, 30) << true;
    // These stored positions lie off the available area, so the window must come back inside it,
    // at a place that is not checked.
    QTest::newRow("negative") << QPoint(-300, -50) << false;
    QTest::newRow("past the right and bottom") << QPoint(20000, 15000) << false;
}

void TestFieldList::positionComesBackOnScreen()
{
    QFETCH(QPoint, stored);
    QFETCH(bool, kept);
    IniFile ini(m_dir.filePath(QStringLiteral("pos-%1.ini").arg(QTest::currentDataTag())));
    ini.writeInteger("KvFieldList", "Left", stored.x());
    ini.writeInteger("KvFieldList", "Top", stored.y());
    ini.writeInteger("KvFieldList", "Width", 150);
    ini.writeInteger("KvFieldList", "Height", 200);
    // The window is never shown; its geometry is checked as set on construction from the settings.
    TfrmDataFieldsKv w(&ini);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole frame, not just the client area, must lie within the primary screen's available
    // area.
    QVERIFY2(area.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    // The size is kept whatever the position.
    QCOMPARE(w.size(), QSize(150, 200));
    if (kept) QCOMPARE(w.pos(), stored);
}

void TestFieldList::dragData_data()
{
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<QString>("text");
    // Placeholder mode wraps the name in double angle brackets.
    QTest::newRow("placeholder mode") << true << "<<Cliente_Nombre>>";
    QTest::newRow("designer mode") << false << "Cliente_Nombre";
}

void TestFieldList::dragData()
{
    QFETCH(bool, placeholder);
    QFETCH(QString, text);
    NamesDataSet table(kFields);
    table.Open();
    auto* w = new TfrmDataFieldsKv(nullptr);
    w->ShowFieldList(&table, nullptr, false, placeholder);
    // The caller owns the returned data, which is held here for the drop.
    std::unique_ptr<QMimeData> data(w->lbxFieldNames->dragData("Cliente_Nombre"));
    QCOMPARE(data->text(), text);
    // The list's own mime type carries the bare name in both modes; only the text differs.
    QCOMPARE(data->data(kFieldListMimeType), QByteArray("Cliente_Nombre"));

    QPlainTextEdit editor;
    editor.setPlainText("Estimado ");
    editor.resize(300, 100);
    editor.show();
    editor.moveCursor(QTextCursor::End);
    // Dropping at the cursor after the last character appends the dragged text.
    const QPoint end = editor.cursorRect().center();
    // Enter, move and drop are sent by hand because offscreen has no system drag. The editor then
    // inserts the data's text.
    QDragEnterEvent enter(end, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    QDragMoveEvent move(end, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &move);
    QDropEvent drop(end, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &drop);
    QCOMPARE(editor.toPlainText(), "Estimado " + text);
    w->close();
}

void TestFieldList::dragOnlyPastDragDistance_data()
{
    QTest::addColumn<int>("moveBy");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<QStringList>("dragged");
    // This is the platform's threshold that a press must move past.
    const int d = QApplication::startDragDistance();
    QTest::newRow("click") << 0 << true << QStringList{};
    QTest::newRow("under the drag distance") << d - 1 << true << QStringList{};
    QTest::newRow("past it, placeholder mode") << d + 1 << true << QStringList{"<<Zona>>"};
    QTest::newRow("past it, designer mode") << d + 1 << false << QStringList{"Zona"};
}

void TestFieldList::dragOnlyPastDragDistance()
{
    QFETCH(int, moveBy);
    QFETCH(bool, placeholder);
    QFETCH(QStringList, dragged);
    RecordingList list;
    // Row 1 is "Zona", the entry pressed below.
    list.addItems({"Alta", "Zona"});
    list.setPlaceholderDrag(placeholder);
    list.resize(150, 100);
    list.show();
    const QPoint at = list.visualItemRect(list.item(1)).center();
    // Mouse events go to the viewport, each with its matching global position.
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, list.viewport()->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The single move decides the outcome: past the drag distance it starts a drag, which runDrag
    // records.
    send(QEvent::MouseMove, at + QPoint(moveBy, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(moveBy, 0), Qt::NoButton);
    QCOMPARE(list.currentRow(), 1);  // the press selected the entry, dragged or not
    // Short moves record nothing, while a longer move records one drag's text.
    QCOMPARE(list.dragged, dragged);
}

// The windows need a full QApplication.
QTEST_MAIN(TestFieldList)
#include "tst_field_list.moc"
