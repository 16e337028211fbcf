// The form designer driven as a user drives it: mouse events on the page's viewport at
// mapped page pixels, keys, the "Nuevo formato" and grid dialogs, the item editor and the
// dialog seam answered; the stored cells, the saved file, undo and the unsaved-changes
// question checked. Grabs of the page under QB_SCREENSHOT_DIR.
#include "db/FieldType.h"
#include "db/TField.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "session/TableSession.h"
#include "ui/FieldNameList.h"
#include "ui/ScriptedDialogService.h"
#include "ui/TfrmDataFieldsKv.h"
#include "printing/ProgramPrinter.h"
#include "userforms/TfrmUserFormGetItem.h"
#include "userforms/TfrmUserFormPrint.h"
#include "userformsui/FormItemGraphic.h"
#include "userformsui/TfrmUserForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>
#include <functional>

using namespace qb;

namespace {

// Raised for every test function: a script still waiting from an earlier one gives up.
int g_generation = 0;

// Runs `script` on the first modal window of type W once it is up; closed if still shown.
template <class W>
void onModal(const std::function<void(W*)>& script, int tries = 300, int generation = -1)
{
    // The generation is fixed at the first call, so retries keep belonging to the test function
    // that scheduled them.
    if (generation < 0) generation = g_generation;
    // Polls every 5 ms, up to `tries` times. It has to be scheduled before the call that opens the
    // dialog, because exec() blocks until the dialog closes.
    QTimer::singleShot(5, [script, tries, generation] {
        // A script left over from a finished test function returns without touching the current
        // test's dialogs.
        if (generation != g_generation) return;
        // Only the active modal widget of type W is scripted; any other modal keeps the retries
        // going.
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) {
            if (tries > 0) onModal<W>(script, tries - 1, generation);
            return;
        }
        script(w);
        // If the script left the dialog open, rejecting it lets the blocking exec() return so the
        // test cannot hang.
        if (w->isVisible()) static_cast<QDialog*>(w)->reject();
    });
}

// Answers input boxes one after the other (an empty list of values cancels that box);
// `seen` gets the values each box came up with.
void answerInputBoxes(QList<QStringList> answers, QStringList* seen = nullptr)
{
    // No boxes are left to answer, so nothing is scheduled.
    if (answers.isEmpty()) return;
    const QStringList values = answers.takeFirst();
    // The remaining answers are scheduled from inside this script, before OK is clicked, so a box
    // that OK causes to open (for example, asking again after a bad value) is already being waited
    // for.
    onModal<TdlgInputBox>([values, answers, seen](TdlgInputBox* box) {
        // At least two controls are probed even when InputCount reports fewer; the loop stops at
        // the first control with no line edit. Each default is recorded before it is overwritten.
        for (int i = 0; i < box->InputCount() || i < 2; ++i) {
            QWidget* c = box->control(i);
            auto* edit = c ? (qobject_cast<QLineEdit*>(c) ? qobject_cast<QLineEdit*>(c) : c->findChild<QLineEdit*>())
                           : nullptr;
            if (!edit) break;
            if (seen) *seen << edit->text();
            if (i < values.size()) edit->setText(values[i]);
        }
        answerInputBoxes(answers, seen);
        // With no values, OK is not clicked, and onModal then rejects the box, which cancels it.
        if (!values.isEmpty()) box->okButton()->click();
    });
}

// Answers the next input box with values (empty list: cancels it); `seen` gets its defaults.
void answerInputBox(const QStringList& values, QStringList* seen = nullptr)
{
    answerInputBoxes({values}, seen);
}

// Answers the item editor with a text (empty: cancels it).
void answerItemEditor(const QString& text)
{
    // An empty text cancels through the editor's own button; otherwise the text replaces the memo
    // and OK is clicked.
    onModal<TfrmUserFormGetItem>([text](TfrmUserFormGetItem* editor) {
        if (text.isEmpty()) {
            editor->btnCancel->click();
            return;
        }
        editor->memText->setPlainText(text);
        editor->btnOk->click();
    });
}

// Builds the event in viewport coordinates with a matching global position. The changing button is
// set to LeftButton each time, while `buttons` gives what is held, so a release passes NoButton.
void sendMouse(QGraphicsView* view, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* vp = view->viewport();
    QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(vp, &e);
}

// Maps page pixels at the current zoom to viewport points and plays mouse gestures on the
// designer's page.
struct Page {
    // A reference, so a Page must not outlive the designer it was made from.
    TfrmUserForms& d;
    // The viewport point of a page pixel.
    QPoint at(const QPoint& px) const
    {
        // The middle of the page pixel, so the scene point falls inside it.
        return d.pgPage->mapFromScene(d.scenePoint(px) + QPointF(0.4 / d.kx(), 0.4 / d.ky()));
    }
    // Press, then moves at one third, two thirds and the full distance, then release, so the
    // designer sees motion between press and release. A click is a drag whose moves all land on
    // the same point.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        const QPoint a = at(from), b = at(to);
        sendMouse(d.pgPage, QEvent::MouseButtonPress, a, Qt::LeftButton, mods);
        for (int i = 1; i <= 3; ++i) sendMouse(d.pgPage, QEvent::MouseMove, a + (b - a) * i / 3, Qt::LeftButton, mods);
        sendMouse(d.pgPage, QEvent::MouseButtonRelease, b, Qt::NoButton, mods);
    }
    void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) const { drag(p, p, mods); }
};

// In file order: left, top, width, height.
QStringList geometry(const FormItem& item)
{
    return {item[cellLeft], item[cellTop], item[cellWidth], item[cellHeight]};
}

// A missing file reads as "<missing>", so a comparison failure shows why.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void screenshot(QWidget& w, const QString& name)
{
    // Grabs are saved only when QB_SCREENSHOT_DIR is set.
    const QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace

class TestFormDesigner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Raising the generation before each test function makes scripts still pending from the
    // previous one give up.
    void init() { ++g_generation; }
    void newFormRefusesBadSizes_data();
    void newFormRefusesBadSizes();
    void commandsNeedAPageAndATable();
    void drawingByMouse();
    void selectMoveResizeAlignAndUndo();
    void savedFileReloadsAlike();
    void snapping_data();
    void snapping();
    void gridDots_data();
    void gridDots();
    void gridDialogAsksAgainForBadValues();
    void keysActOnlyWithThePageFocused();
    void unsavedChangesAsk_data();
    void unsavedChangesAsk();
    void droppedFieldNames_data();
    void droppedFieldNames();
    void editItemIsOneUndoStep();
    void pageFollowsTheTable();
    void printsWhatThePageShows();

private:
    // A designer on the session with a 90 x 60 mm page (grid 5 mm), shown, at 100 %.
    std::unique_ptr<TfrmUserForms> designer(TableSession& session);
    void openTable(TableSession& session);

    QTemporaryDir m_dir;
};

// Creates CLIENTES.DBF in the shared folder with three records, aged 30, 31 and 32, in the order
// Ana, Luis, Eva, which later tests step through and print.
void TestFormDesigner::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TTable t;
    t.setDatabaseName(m_dir.path());
    t.setTableName(QStringLiteral("CLIENTES.DBF"));
    t.CreateTable({{QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
                   {QStringLiteral("EDAD"), ftInteger, 0, 0, false, {}}});
    t.Open();
    int age = 30;
    for (const char* name : {"Ana Rojas", "Luis Pérez", "Eva Soto"}) {
        t.Append();
        t.setFieldValue(0, QString::fromUtf8(name));
        t.setFieldValue(1, age++);
        t.Post();
    }
    t.Close();
}

void TestFormDesigner::openTable(TableSession& session)
{
    QVERIFY(session.OpenTable(m_dir.filePath(QStringLiteral("CLIENTES.DBF")), QString()));
}

// The size box is answered before NewFormClick opens it, because the box is modal and would
// otherwise block.
std::unique_ptr<TfrmUserForms> TestFormDesigner::designer(TableSession& session)
{
    auto d = std::make_unique<TfrmUserForms>(session);
    d->ShowDesigner({QStringLiteral("v0")});
    d->resize(900, 700);
    answerInputBox({QStringLiteral("90"), QStringLiteral("60")});
    d->NewFormClick();
    return d;
}

void TestFormDesigner::newFormRefusesBadSizes_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("refused");
    QTest::newRow("90 x 60") << "90" << "60" << false;
    QTest::newRow("smallest 30 x 15") << "30" << "15" << false;
    QTest::newRow("25 x 100 too narrow") << "25" << "100" << true;
    QTest::newRow("100 x 14 too low") << "100" << "14" << true;
    QTest::newRow("above the 5000 mm a file can hold") << "5001" << "60" << true;
    QTest::newRow("not a number") << "ancho" << "60" << true;
}

// When the size is refused, the first box gets the bad size, the seam answers the warning, and the
// second box is cancelled with {}. `all` gathers the defaults of every box, so its first two
// entries belong to the first box and the rest to the second.
void TestFormDesigner::newFormRefusesBadSizes()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, refused);
    ScriptedDialogService seam;
    TableSession session;
    TfrmUserForms d(session);
    QStringList firstDefaults, secondDefaults;
    QStringList all;
    // The seam answer is queued before the click, so it is waiting when the warning comes.
    if (refused) seam.answerButton(QMessageBox::Ok);
    answerInputBoxes(refused ? QList<QStringList>{{width, height}, {}} : QList<QStringList>{{width, height}}, &all);
    d.NewFormClick();
    firstDefaults = all.mid(0, 2);
    secondDefaults = all.mid(2);
    QCOMPARE(firstDefaults, (QStringList{"90", "60"}));
    if (refused) {
        QCOMPARE(seam.lastRequest().text, QStringLiteral("Tamaño Invalido ..."));
        QCOMPARE(secondDefaults, (QStringList{"30", "15"}));
        QVERIFY(!d.form().hasPage());
    } else {
        QVERIFY(d.form().hasPage());
        QCOMPARE(d.form().width(), width.toInt());
        QCOMPARE(d.form().height(), height.toInt());
        QVERIFY(seam.requests().isEmpty());
    }
}

// Without a page, the form commands are disabled. With a page they are enabled, but "next record"
// also needs an open table; QTRY waits while events run for the designer to follow the session.
void TestFormDesigner::commandsNeedAPageAndATable()
{
    ScriptedDialogService seam;
    TableSession session;
    TfrmUserForms d(session);
    d.ShowDesigner({});
    for (QAction* a : {d.mnuSave, d.mnuPrint, d.mnuResize, d.mnuAlign, d.mnuEditItem})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!d.sbtnSaveForm->isEnabled());
    QVERIFY(!d.sbtnPrintForm->isEnabled());
    QVERIFY(!d.bbtnNext->isEnabled());
    answerInputBox({QStringLiteral("90"), QStringLiteral("60")});
    d.NewFormClick();
    for (QAction* a : {d.mnuSave, d.mnuPrint, d.mnuResize, d.mnuAlign, d.mnuEditItem})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!d.bbtnNext->isEnabled());
    openTable(session);
    QTRY_VERIFY(d.bbtnNext->isEnabled());
    session.CloseTable();
    QTRY_VERIFY(!d.bbtnNext->isEnabled());
}

void TestFormDesigner::drawingByMouse()
{
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    const Page page{*d};
    // kx is 96 / 254 pixels per cell, so a 5 mm step is 50 × 0.378 = 18.9, which rounds to 19
    // pixels.
    QCOMPARE(d->steps().x, 19);  // 5 mm at 96 dpi: 18.9 pixels

    // A text item drawn by drag: snapped to (19, 19) - (95, 38).
    d->setTool(TfrmUserForms::Tool::Text);
    answerItemEditor(QStringLiteral("Hola mundo"));
    // Snapped to (19, 19)-(95, 38), the edges become cells round(pixel / kx): left 50, top 50,
    // right 251, bottom 101. Width and height are the differences of the rounded edges, 201 and
    // 51, not rounded pixel sizes.
    page.drag({22, 25}, {100, 40});
    QCOMPARE(d->form().itemCount(), 1);
    QCOMPARE(d->form().item(1)[cellContent], QStringLiteral("Hola mundo"));
    QCOMPARE(geometry(d->form().item(1)), (QStringList{"50", "50", "201", "51"}));
    QCOMPARE(d->selectedItem(), 1);
    // After an item is drawn, the tool falls back to the pointer.
    QCOMPARE(d->tool(), TfrmUserForms::Tool::Pointer);

    // The editor cancelled: no item.
    d->setTool(TfrmUserForms::Tool::Text);
    // A cancelled editor leaves no item and clears the selection.
    answerItemEditor(QString());
    page.drag({22, 60}, {100, 80});
    QCOMPARE(d->form().itemCount(), 1);
    QCOMPARE(d->selectedItem(), 0);

    // A shape drawn from bottom-right to top-left stores what the other way would.
    d->cboShapeType->setCurrentIndex(2);
    d->cboPenWidth->setCurrentIndex(4);
    d->setTool(TfrmUserForms::Tool::Shape);
    // (40, 60)-(160, 120) snaps to (38, 57)-(152, 114), giving cells 101, 151 and edges 402, 302,
    // hence a width of 301 and a height of 151. The reversed drag must store the same cells.
    page.drag({160, 120}, {40, 60});
    d->setTool(TfrmUserForms::Tool::Shape);
    page.drag({40, 60}, {160, 120});
    QCOMPARE(d->form().itemCount(), 3);
    QCOMPARE(geometry(d->form().item(2)), geometry(d->form().item(3)));
    QCOMPARE(geometry(d->form().item(2)), (QStringList{"101", "151", "301", "151"}));
    QCOMPARE(d->form().item(2)[cellContent], QStringLiteral("Circulo"));
    QCOMPARE(d->form().item(2)[cellPoints], QStringLiteral("5"));
    QCOMPARE(d->form().item(2)[cellStyle], QStringLiteral("2"));
    QCOMPARE(d->form().item(2)[cellColor], QStringLiteral("-1"));

    // A click without drag near the bottom (Ctrl: not snapped): half the page wide (340 / 2
    // pixels), 13 pixels high but cut at the page's last row (226).
    d->setTool(TfrmUserForms::Tool::Text);
    answerItemEditor(QStringLiteral("Pie"));
    // Left round(60 / kx) = 159 and top 582. The right edge is 60 + 170 = 230 pixels, cell 609, so
    // the width is 450. 220 + 13 passes row 226, so the bottom is cut to cell 598 and the height
    // is 16.
    page.click({60, 220}, Qt::ControlModifier);
    QCOMPARE(d->form().itemCount(), 4);
    const FormItem foot = d->form().item(4);
    QCOMPARE(geometry(foot), (QStringList{"159", "582", "450", "16"}));
    QVERIFY(foot[cellTop].toInt() + foot[cellHeight].toInt() <= 600);

    // A picture by click: a square of a third of the page width.
    const QString picture = m_dir.filePath(QStringLiteral("logo.png"));
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(QColor(0x40, 0x90, 0xd0));
    logo.save(picture);
    d->setTool(TfrmUserForms::Tool::Image);
    // The seam answers the open-file dialog the image tool asks for.
    seam.answerOpenFile(picture);
    page.click({0, 0});
    QCOMPARE(d->form().itemCount(), 5);
    QCOMPARE(d->form().item(5)[cellContent], picture);
    // A third of 340 pixels is 113 pixels, and 113 / kx ≈ 299 cells on each side.
    QCOMPARE(geometry(d->form().item(5)), (QStringList{"0", "0", "299", "299"}));
    QVERIFY(seam.problems().isEmpty());
    screenshot(*d, QStringLiteral("form-designer-drawn.png"));
}

void TestFormDesigner::selectMoveResizeAlignAndUndo()
{
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    const Page page{*d};
    // Two overlapping rectangles: 1 at (19,19)-(95,76), 2 at (57,57)-(152,114).
    d->setTool(TfrmUserForms::Tool::Shape);
    page.drag({19, 19}, {95, 76});
    d->setTool(TfrmUserForms::Tool::Shape);
    page.drag({57, 57}, {152, 114});
    QCOMPARE(d->undoStack()->count(), 2);

    // A click where they overlap selects the later one; outside both, nothing.
    page.click({500, 200});
    // (500, 200) lies right of the page, which is about 340 pixels wide.
    QCOMPARE(d->selectedItem(), 0);
    page.click({70, 70});
    QCOMPARE(d->selectedItem(), 2);
    page.click({30, 30});
    QCOMPARE(d->selectedItem(), 1);

    // Ctrl+Tab goes on to the next item and wraps from the last to the first.
    d->pgPage->setFocus();
    QTest::keyClick(d->pgPage, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(d->selectedItem(), 2);
    QTest::keyClick(d->pgPage, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(d->selectedItem(), 1);

    // Move item 1 by dragging inside its frame: the offset is kept, snapped to the grid.
    page.drag({40, 40}, {80, 100});
    QCOMPARE(d->selectedItem(), 1);
    QCOMPARE(geometry(d->form().item(1)), (QStringList{"151", "201", "201", "151"}));
    QCOMPARE(d->statusText(), QStringLiteral("Nueva Posición : ( 20.1 mm ,  25.1 mm)"));

    // Resize by the handle at its bottom-right corner.
    const PixelRect r = d->selectionRect();
    QCOMPARE(r, (PixelRect{57, 76, 133, 133}));
    // The press lands just inside the corner handle. (190, 171) gives edge cells 503 and 452, so
    // the width is 503 - 151 = 352 and the height is 452 - 201 = 251.
    page.drag({r.x2 - 2, r.y2 - 2}, {190, 171});
    QCOMPARE(geometry(d->form().item(1)), (QStringList{"151", "201", "352", "251"}));

    // Align an item typed off the grid: its edges go to the grid lines.
    QModelIndex left = d->sgrdPrnItems->model()->index(1, cellLeft);
    // Row 1 of the grid model is item 2, the second row, and its left cell is typed as 163, off
    // the grid.
    d->sgrdPrnItems->model()->setData(left, QStringLiteral("163"));
    d->AlignItemClick();  // item 1 still selected
    QCOMPARE(d->selectedItem(), 1);
    QCOMPARE(geometry(d->form().item(1)), (QStringList{"151", "201", "352", "251"}));
    page.click({100, 65});
    QCOMPARE(d->selectedItem(), 2);
    d->AlignItemClick();
    // Left 163 is 61.6 pixels and snaps to 57, cell 151; the width of 251 is kept.
    QCOMPARE(geometry(d->form().item(2)), (QStringList{"151", "151", "251", "151"}));

    // Undo twice (align, cell edit), redo once (the cell edit back).
    const int steps = d->undoStack()->count();
    QCOMPARE(steps, 6);
    d->mnuUndo->trigger();
    d->mnuUndo->trigger();
    // Two undos return item 2's left from the aligned 151 through the typed 163 back to the drawn
    // 151.
    QCOMPARE(d->form().item(2)[cellLeft], QStringLiteral("151"));
    QCOMPARE(d->form().item(2)[cellTop], QStringLiteral("151"));
    QCOMPARE(geometry(d->form().item(1)), (QStringList{"151", "201", "352", "251"}));
    QCOMPARE(d->form().item(2)[cellWidth], QStringLiteral("251"));
    d->mnuRedo->trigger();
    QCOMPARE(d->form().item(2)[cellLeft], QStringLiteral("163"));
    QCOMPARE(d->form().itemCount(), 2);

    // Zoom 200 % doubles the page picture and keeps the selection.
    page.click({100, 65});
    QCOMPARE(d->selectedItem(), 2);
    const double kx = d->kx();
    d->cboPreviewSize->setCurrentText(QStringLiteral("200 %"));
    QCOMPARE(d->kx(), 2 * kx);
    QCOMPARE(d->selectedItem(), 2);
    // Item 2's left is 163 again after the redo, so the frame starts at 163 cells times the
    // doubled kx.
    QCOMPARE(d->selectionRect().x1, qRound(163 * d->kx()));
    QCOMPARE(d->steps().x, 38);
}

void TestFormDesigner::savedFileReloadsAlike()
{
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    const Page page{*d};
    d->setTool(TfrmUserForms::Tool::Text);
    answerItemEditor(QStringLiteral("Señora"));
    page.drag({19, 19}, {114, 38});
    d->cboShapeType->setCurrentIndex(1);
    d->sbtnShapeStyle->setChecked(true);
    d->setCurrentColor(QColor(0, 0, 255));
    d->setTool(TfrmUserForms::Tool::Shape);
    // Shape index 1 with the style button checked and blue selected; the file stores that colour
    // as 16711680, which is 255 × 65536.
    page.drag({19, 57}, {152, 95});
    // A dropped field is 50 × 25 pixels: at x 190, cells 503 to 635 give 132, and 19 to 44 pixels
    // give 50 to 116, which is 66.
    QVERIFY(d->dropField(QStringLiteral("&Date"), {190, 19}));

    const QString path = m_dir.filePath(QStringLiteral("saved.duf"));
    seam.answerSaveFile(path);
    QVERIFY(d->SaveFormClick());
    QVERIFY(d->undoStack()->isClean());
    const QString font = d->itemEditor()->fontName();
    const QByteArray expected = QStringLiteral(
        "90|60|5.00|5.00\r\n"
        "2|Señora|50|50|252|51|%1|10|0|0|0|\r\n"
        "4|Borde|50|151|352|100||1|1|16711680||\r\n"
        "1|&Date|503|50|132|66|%1|10|0|16711680|0|\r\n").arg(font).toLatin1();
    QCOMPARE(bytesOf(path), expected);

    // A second designer on the same session loads the saved file; its items and its page picture
    // must match, and loading adds no undo step.
    TfrmUserForms fresh(session);
    fresh.ShowDesigner({QStringLiteral("v0")});
    fresh.resize(d->size());
    QVERIFY(fresh.loadFile(path));
    // Clicking off the page deselects the first designer, so no selection frame makes the two
    // grabs differ.
    page.click({500, 200});  // nothing selected on either page
    QCOMPARE(fresh.form().items(), d->form().items());
    QCOMPARE(fresh.undoStack()->count(), 0);
    d->redraw();
    fresh.redraw();
    QApplication::processEvents();
    QCOMPARE(fresh.pgPage->grab().toImage(), d->pgPage->grab().toImage());
}

void TestFormDesigner::snapping_data()
{
    QTest::addColumn<bool>("snapOn");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<double>("grid");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QStringList>("cells");
    // 100 %: kx = 96 / 254; a 5 mm step is 19 pixels. Cells = round(pixel / kx).
    QTest::newRow("on") << true << false << "100 %" << 5.0 << QPoint(25, 25) << QPoint(70, 50)
                        << QStringList{"50", "50", "101", "51"};
    QTest::newRow("on, Ctrl: free") << true << true << "100 %" << 5.0 << QPoint(25, 25) << QPoint(70, 50)
                                    << QStringList{"66", "66", "119", "66"};
    QTest::newRow("off: free") << false << false << "100 %" << 5.0 << QPoint(25, 25) << QPoint(70, 50)
                               << QStringList{"66", "66", "119", "66"};
    QTest::newRow("off, Ctrl: snapped") << false << true << "100 %" << 5.0 << QPoint(25, 25) << QPoint(70, 50)
                                        << QStringList{"50", "50", "101", "51"};
    // 200 %: a step of 38 pixels.
    QTest::newRow("on at 200 %") << true << false << "200 %" << 5.0 << QPoint(40, 40) << QPoint(120, 80)
                                 << QStringList{"50", "50", "101", "51"};
    // 10 %: a 1 mm step is 0.38 pixels, rounds to 0: that axis stays free.
    QTest::newRow("0-pixel step") << true << false << "10 %" << 1.0 << QPoint(5, 5) << QPoint(11, 9)
                                  << QStringList{"132", "132", "159", "106"};
}

void TestFormDesigner::snapping()
{
    QFETCH(bool, snapOn);
    QFETCH(bool, ctrl);
    QFETCH(QString, zoom);
    QFETCH(double, grid);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QStringList, cells);
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    // The grid box takes two decimals, and GridSizeClick opens it, so it is answered first.
    answerInputBox({QString::number(grid, 'f', 2), QString::number(grid, 'f', 2)});
    d->GridSizeClick();
    d->cboPreviewSize->setCurrentText(zoom);
    // Triggering the checked action turns snapping off.
    if (!snapOn) d->mnuSnap->trigger();
    QCOMPARE(d->mnuSnap->isChecked(), snapOn);
    d->setTool(TfrmUserForms::Tool::Shape);
    Page{*d}.drag(from, to, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(d->form().itemCount(), 1);
    QCOMPARE(geometry(d->form().item(1)), cells);
}

void TestFormDesigner::gridDots_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<double>("gridX");
    QTest::addColumn<double>("gridY");
    QTest::addColumn<int>("stepX");  // page pixels at 96 dpi; below 3 no dots
    QTest::addColumn<int>("stepY");
    // Steps are mm × 10 × kx, rounded: 2 mm gives 7.56 → 8, and 4.25 mm gives 16.06 → 16. At 30 %,
    // 5 mm gives 5.67 → 6; at 20 %, 3.78 → 4; at 10 %, 1.89 → 2.
    QTest::newRow("100 %, 5 mm") << "100 %" << 5.0 << 5.0 << 19 << 19;
    QTest::newRow("100 %, 2 x 4.25 mm") << "100 %" << 2.0 << 4.25 << 8 << 16;
    QTest::newRow("30 %, 5 mm") << "30 %" << 5.0 << 5.0 << 6 << 6;
    QTest::newRow("20 %, 5 mm") << "20 %" << 5.0 << 5.0 << 4 << 4;
    QTest::newRow("10 %, 5 mm: steps of 2, no dots") << "10 %" << 5.0 << 5.0 << 2 << 2;
}

// "Ver Grilla": one pure red pixel at every grid point inside the page and nothing else red,
// whatever the zoom (grabs under QB_SCREENSHOT_DIR as form-designer-grid-<zoom>.png).
void TestFormDesigner::gridDots()
{
    QFETCH(QString, zoom);
    QFETCH(double, gridX);
    QFETCH(double, gridY);
    QFETCH(int, stepX);
    QFETCH(int, stepY);
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    answerInputBox({QString::number(gridX, 'f', 2), QString::number(gridY, 'f', 2)});
    d->GridSizeClick();
    d->cboPreviewSize->setCurrentText(zoom);
    d->mnuShowGrid->trigger();
    QVERIFY(d->mnuShowGrid->isChecked());
    QCOMPARE(d->steps().x, stepX);
    QCOMPARE(d->steps().y, stepY);
    QApplication::processEvents();
    screenshot(*d, QStringLiteral("form-designer-grid-%1-%2x%3.png").arg(zoom.chopped(2)).arg(stepX).arg(stepY));

    // Converted to RGB32 so every pixel can be compared with qRgb regardless of the grab's format.
    const QImage shot = d->pgPage->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = d->pgPage->mapFromScene(QPointF(0, 0));
    // The page in viewport pixels is 900 × 600 cells times kx; both sides use kx.
    const int width = qRound(90 * 10 * d->kx()), height = qRound(60 * 10 * d->kx());
    QVERIFY2(origin.x() + width <= shot.width() && origin.y() + height <= shot.height(), "page not all in view");
    QSet<quint64> expected;
    // Dots are expected at each multiple of the step strictly inside the page, excluding the edges
    // 0 and width. A point is packed as x << 32 | y, so set differences compare whole points.
    if (stepX >= 3 && stepY >= 3)
        for (int x = stepX; x < width; x += stepX)
            for (int y = stepY; y < height; y += stepY) expected.insert(quint64(origin.x() + x) << 32 | quint64(origin.y() + y));
    QSet<quint64> red;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 0, 0)) red.insert(quint64(x) << 32 | quint64(y));
    // An empty grab passes only when no dot is expected at all.
    QVERIFY(!red.isEmpty() || expected.isEmpty());
    const QSet<quint64> missing = expected - red, extra = red - expected;
    // The smallest key is the point with the lowest x and then the lowest y, so a failure names a
    // stable first point.
    auto first = [](const QSet<quint64>& s) {
        if (s.isEmpty()) return QString();
        const quint64 v = *std::min_element(s.begin(), s.end());
        return QStringLiteral("(%1, %2)").arg(v >> 32).arg(v & 0xffffffffu);
    };
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 grid points not red, first %2").arg(missing.size()).arg(first(missing))));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("%1 red pixels off the grid, first %2").arg(extra.size()).arg(first(extra))));
}

void TestFormDesigner::gridDialogAsksAgainForBadValues()
{
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    QStringList seen;
    // Three boxes: 0 and "abc" are each refused with a warning the seam answers, then "2,5" is
    // accepted as 2.5. `seen` records each box's defaults: first the current 5.00 grid, then the
    // refused text typed back in.
    answerInputBoxes({{QStringLiteral("0"), QStringLiteral("4")},
                      {QStringLiteral("abc"), QStringLiteral("4")},
                      {QStringLiteral("2,5"), QStringLiteral("4.25")}},
                     &seen);
    seam.answerButton(QMessageBox::Ok);
    seam.answerButton(QMessageBox::Ok);
    d->GridSizeClick();
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 2);
    // Asked again with what was typed.
    QCOMPARE(seen, (QStringList{"5.00", "5.00", "0", "4", "abc", "4"}));
    QCOMPARE(d->form().gridX(), 2.5);
    QCOMPARE(d->form().gridY(), 4.25);
    // 2.5 mm is 25 × 0.378 = 9.45 → 9 pixels, and 4.25 mm gives 16.
    QCOMPARE(d->steps().x, 9);
    QCOMPARE(d->steps().y, 16);
}

void TestFormDesigner::keysActOnlyWithThePageFocused()
{
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    const Page page{*d};
    d->setTool(TfrmUserForms::Tool::Shape);
    page.drag({19, 19}, {95, 76});
    d->setTool(TfrmUserForms::Tool::Shape);
    page.drag({114, 19}, {152, 76});
    page.click({30, 30});
    QCOMPARE(d->selectedItem(), 1);

    // Keys typed into a cell of the text view stay there.
    d->mnuTextView->trigger();
    QVERIFY(d->sgrdPrnItems->isVisible());
    const QModelIndex cell = d->sgrdPrnItems->model()->index(0, cellContent);
    d->sgrdPrnItems->setCurrentIndex(cell);
    d->sgrdPrnItems->edit(cell);
    auto* editor = d->sgrdPrnItems->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setFocus();
    // Delete, Ctrl+Tab and Ctrl+Delete typed in the cell editor must neither remove items nor
    // change the selection.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(d->form().itemCount(), 2);
    QCOMPARE(d->selectedItem(), 1);

    // On the page: Delete removes the selected item, one undo step.
    d->pgPage->setFocus();
    QTest::keyClick(d->pgPage, Qt::Key_Delete);
    QCOMPARE(d->form().itemCount(), 1);
    // The remaining item is the second rectangle: its left, 114 pixels, is cell 302.
    QCOMPARE(d->form().item(1)[cellLeft], QStringLiteral("302"));
    QCOMPARE(d->selectedItem(), 0);
    d->mnuUndo->trigger();
    QCOMPARE(d->form().itemCount(), 2);

    // Esc cancels an item being drawn.
    d->setTool(TfrmUserForms::Tool::Shape);
    // The press and move start a shape; Esc comes before the release, so releasing adds nothing.
    sendMouse(d->pgPage, QEvent::MouseButtonPress, page.at({200, 100}), Qt::LeftButton);
    sendMouse(d->pgPage, QEvent::MouseMove, page.at({250, 150}), Qt::LeftButton);
    QTest::keyClick(d->pgPage, Qt::Key_Escape);
    sendMouse(d->pgPage, QEvent::MouseButtonRelease, page.at({250, 150}), Qt::NoButton);
    QCOMPARE(d->form().itemCount(), 2);
}

void TestFormDesigner::unsavedChangesAsk_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Sí saves, then the new form") << int(QMessageBox::Yes) << true << true;
    QTest::newRow("No drops the changes") << int(QMessageBox::No) << true << false;
    QTest::newRow("Cancelar keeps the form") << int(QMessageBox::Cancel) << false << false;
}

void TestFormDesigner::unsavedChangesAsk()
{
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    ScriptedDialogService seam;
    TableSession session;
    auto d = designer(session);
    // Unchanged: no question.
    QVERIFY(d->confirmDiscard());
    QVERIFY(seam.requests().isEmpty());
    d->setTool(TfrmUserForms::Tool::Shape);
    Page{*d}.drag({19, 19}, {95, 76});

    const QString path = m_dir.filePath(QStringLiteral("unsaved-%1.duf").arg(answer));
    // The button answer and, for Sí, the save path are queued before NewFormClick asks.
    seam.answerButton(QMessageBox::StandardButton(answer));
    if (saved) seam.answerSaveFile(path);
    // An input box not wanted is cancelled, so the checks below fail rather than wait.
    answerInputBox(goesOn ? QStringList{QStringLiteral("100"), QStringLiteral("50")} : QStringList());
    d->NewFormClick();
    QCOMPARE(seam.requests().value(0).text, QStringLiteral("¿Grabar los cambios del formato?"));
    QCOMPARE(QFile::exists(path), saved);
    QCOMPARE(d->form().width(), goesOn ? 100 : 90);
    QCOMPARE(d->form().itemCount(), goesOn ? 0 : 1);
    // Going on to a new form also empties the undo stack; Cancelar keeps the single drawing step.
    QCOMPARE(d->undoStack()->count(), goesOn ? 0 : 1);

    // Loading asks the same.
    if (!goesOn) {
        seam.clear();
        seam.answerButton(QMessageBox::Cancel);
        d->LoadFormClick();
        // Cancelling the same question on load stops before any open-file dialog.
        QCOMPARE(seam.countOf(ScriptedDialogService::Kind::OpenFile), 0);
    }
    QVERIFY(seam.problems().isEmpty());
}

void TestFormDesigner::droppedFieldNames_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("listMime");
    QTest::addColumn<QString>("content");
    QTest::newRow("label in other case") << "nombre completo" << true << "NOMBRE";
    QTest::newRow("field name whose label differs") << "Nombre" << true << "NOMBRE";
    QTest::newRow("name of a field without a label") << "Edad" << true << "EDAD";
    QTest::newRow("host variable") << "&1" << true << "&1";
    QTest::newRow("neither label nor field") << "Telefono" << true << "";
    QTest::newRow("plain text from elsewhere") << "NOMBRE" << false << "";
}

void TestFormDesigner::droppedFieldNames()
{
    QFETCH(QString, entry);
    QFETCH(bool, listMime);
    QFETCH(QString, content);
    ScriptedDialogService seam;
    TableSession session;
    openTable(session);
    // The first field gets the label "Nombre Completo", so entries can be matched by a label that
    // differs from the field name.
    session.TblTable->Fields(0)->setDisplayLabel(QStringLiteral("Nombre Completo"));
    auto d = designer(session);

    d->FieldSelectorClick();
    QVERIFY(d->fieldList()->isVisible());
    QVERIFY(d->fieldList()->names().contains(QStringLiteral("Edad")));
    // List entries come as the field list's own drag data; the last row is plain text, which must
    // be refused already at drag enter.
    std::unique_ptr<QMimeData> mime(listMime ? d->fieldList()->lbxFieldNames->dragData(entry) : new QMimeData);
    if (!listMime) mime->setText(entry);
    // Only a list entry that names nothing raises a warning, and that warning has to be answered.
    if (content.isEmpty() && listMime) seam.answerButton(QMessageBox::Ok);

    const QPoint at = Page{*d}.at({60, 40});
    QWidget* vp = d->pgPage->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QCOMPARE(enter.isAccepted(), listMime);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);

    if (content.isEmpty()) {
        QCOMPARE(d->form().itemCount(), 0);
        QCOMPARE(d->undoStack()->count(), 0);
        if (listMime) QVERIFY(seam.lastRequest().text.contains(entry));
        return;
    }
    QCOMPARE(d->form().itemCount(), 1);
    const FormItem item = d->form().item(1);
    QCOMPARE(item[cellKind], QStringLiteral("1"));
    QCOMPARE(item[cellContent], content);
    // At the snapped point (57, 38), 50 x 25 pixels.
    QCOMPARE(geometry(item), (QStringList{"151", "101", "132", "66"}));
    QCOMPARE(d->selectedItem(), 1);
    QVERIFY(seam.requests().isEmpty());
}

void TestFormDesigner::editItemIsOneUndoStep()
{
    ScriptedDialogService seam;
    TableSession session;
    openTable(session);
    auto d = designer(session);
    const Page page{*d};
    d->setTool(TfrmUserForms::Tool::Text);
    answerItemEditor(QStringLiteral("Antes"));
    page.drag({19, 19}, {114, 38});
    QCOMPARE(d->undoStack()->count(), 1);

    // A double click on the selected item opens the editor filled from it.
    QString shown;
    // Scheduled before the double click that opens the editor. It records the text the editor was
    // filled with, then sets a new text and bold.
    onModal<TfrmUserFormGetItem>([&shown](TfrmUserFormGetItem* editor) {
        shown = editor->memText->toPlainText();
        editor->memText->setPlainText(QStringLiteral("Después"));
        editor->chkFontBold->setChecked(true);
        editor->btnOk->click();
    });
    sendMouse(d->pgPage, QEvent::MouseButtonDblClick, page.at({50, 30}), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("Antes"));
    QCOMPARE(d->form().item(1)[cellContent], QStringLiteral("Después"));
    // Bold is stored as style 1; editor and undo must treat text and style as one step.
    QCOMPARE(d->form().item(1)[cellStyle], QStringLiteral("1"));
    QCOMPARE(d->undoStack()->count(), 2);
    d->mnuUndo->trigger();
    QCOMPARE(d->form().item(1)[cellContent], QStringLiteral("Antes"));
    QCOMPARE(d->form().item(1)[cellStyle], QStringLiteral("0"));

    // A formula that does not parse is reported when it is typed into its cell.
    d->setTool(TfrmUserForms::Tool::Field);
    // A field item is drawn first, so the formula below is typed into its content cell.
    answerItemEditor(QStringLiteral("&1"));
    page.drag({19, 57}, {114, 76});
    seam.answerButton(QMessageBox::Ok);
    // Row 1 is that field item; the seam answers the formula warning that setting the cell raises.
    d->sgrdPrnItems->model()->setData(d->sgrdPrnItems->model()->index(1, cellContent), QStringLiteral("=EDAD*("));
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 1);
    QVERIFY2(seam.lastRequest().text.startsWith(QStringLiteral("Error en la fórmula \"=EDAD*(\": posición")),
             qPrintable(seam.lastRequest().text));
    // A good one says nothing.
    d->sgrdPrnItems->model()->setData(d->sgrdPrnItems->model()->index(1, cellContent), QStringLiteral("=EDAD*2"));
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 1);
}

void TestFormDesigner::pageFollowsTheTable()
{
    ScriptedDialogService seam;
    TableSession session;
    openTable(session);
    auto d = designer(session);
    QVERIFY(d->dropField(QStringLiteral("NOMBRE"), {19, 19}));
    // The first item graphic shows the content as printed for the current record, not the stored
    // cell.
    auto shownText = [&] { return d->itemGraphics().value(0)->shownItem()[cellContent]; };
    QCOMPARE(shownText(), QStringLiteral("Ana Rojas"));
    d->bbtnNext->click();
    QCOMPARE(shownText(), QStringLiteral("Luis Pérez"));
    // Moving the table directly, outside the designer, has to reach the page; QTRY waits for it.
    session.TblTable->Last();
    QTRY_COMPARE(shownText(), QStringLiteral("Eva Soto"));
    d->mnuFieldNames->trigger();
    QCOMPARE(shownText(), QStringLiteral("<Nombre>"));
    d->mnuFieldNames->trigger();
    session.CloseTable();
    // With the table closed, the item shows "ERR:" before its name.
    QTRY_COMPARE(shownText(), QStringLiteral("ERR:<Nombre>"));
}

void TestFormDesigner::printsWhatThePageShows()
{
    ScriptedDialogService seam;
    TableSession session;
    openTable(session);
    auto d = designer(session);
    const Page page{*d};
    d->setTool(TfrmUserForms::Tool::Text);
    answerItemEditor(QStringLiteral("Cliente:"));
    page.drag({19, 19}, {95, 38});
    QVERIFY(d->dropField(QStringLiteral("Nombre"), {95, 19}));
    d->setTool(TfrmUserForms::Tool::Shape);
    // A frame around the whole page, (0, 0) to (339, 226).
    page.drag({0, 0}, {339, 226});
    page.click({500, 200});
    screenshot(*d, QStringLiteral("form-designer-page.png"));

    const QString pdf = m_dir.filePath(QStringLiteral("designer.pdf"));
    QPrinter& printer = programPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    // Test print is switched off and 2 × 2 forms per sheet are asked for, before PrintFormClick
    // opens the options.
    onModal<TfrmUserFormPrint>([](TfrmUserFormPrint* options) {
        options->chkTestPrint->setChecked(false);
        options->medWidthCount->setText(QStringLiteral("2"));
        options->medHeightCount->setText(QStringLiteral("2"));
        options->btnPrint->click();
    });
    d->PrintFormClick();
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('\n')));
    QVERIFY(QFile::exists(pdf));
    QProcess text;
    // Needs the external pdftotext on the path. With -layout the text keeps the page's reading
    // order, so the record order can be checked.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // Three records, two across, in row order (a dropped field is 50 x 25 pixels: the
    // names break into two lines).
    const qsizetype ana = printed.indexOf(QStringLiteral("Ana")), luis = printed.indexOf(QStringLiteral("Luis")),
                    eva = printed.indexOf(QStringLiteral("Eva"));
    QVERIFY2(ana >= 0 && ana < luis && luis < eva, qPrintable(printed));
    QCOMPARE(printed.count(QStringLiteral("Cliente:")), 3);
    const QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QFile::copy(pdf, dir + QStringLiteral("/form-designer-printed.pdf"));
}

QTEST_MAIN(TestFormDesigner)
#include "tst_form_designer.moc"
