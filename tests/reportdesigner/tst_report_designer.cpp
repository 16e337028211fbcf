// The report designer driven offscreen: opening and saving a report file, refusing a
// damaged one with the reader's reason, editing with the mouse on the view and through the
// inspector, undo back to the same file, the questions before unsaved changes are lost,
// the memo editor's check and the help.
#include "db/TTable.h"
#include "reportdesigner/DesignEdits.h"
#include "reportdesigner/DesignScene.h"
#include "reportdesigner/MemoCheck.h"
#include "reportdesigner/ObjectInspector.h"
#include "reportdesigner/ObjectProperties.h"
#include "reportdesigner/ReportDocument.h"
#include "reportdesigner/TfrmMemoEditor.h"
#include "reportdesigner/TfrmReportDesigner.h"
#include "reports/ReportFile.h"
#include "ui/ScriptedDialogService.h"

#include <QAction>
#include <QFile>
#include <QGraphicsView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

using namespace qb::reportdesigner;

using namespace qb;
using namespace qb::reports;

namespace {

// A report with one object of every kind and the properties set away from their defaults.
ReportDesign richDesign()
{
    ReportDesign d = ReportFile::blank();
    d.page.landscape = true;
    d.page.marginLeft = 15;
    d.variables << ReportVariable{QStringLiteral("Empresa"), QStringLiteral("'ACME'")};
    // Index 1 is the blank report's data band (Cabecera, Datos, Pie), so every object lands there.
    ReportBand& data = d.bands[1];
    data.dataLink = QStringLiteral("CLIENTES");
    data.printIf = QStringLiteral("SALDO > 0");
    data.beforePrint << QStringLiteral("Total := Total + 1");
    // One object per listed kind, each named from its kind's number so that no two names clash.
    const ObjectKind kinds[] = {ObjectKind::Memo, ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::RoundRect,
                                ObjectKind::Ellipse, ObjectKind::Picture, ObjectKind::CheckBox, ObjectKind::BarCode};
    double x = 0;
    for (ObjectKind k : kinds) {
        ReportObject o;
        o.kind = k;
        o.name = QStringLiteral("obj%1").arg(int(k));
        // Objects are 12.25 mm wide and placed 14 mm apart, so none overlap.
        o.rect = QRectF(x, 0.5, 12.25, 5);
        o.text = k == ObjectKind::Memo ? QStringLiteral("[NOMBRE] y [SALDO]") : QStringLiteral("ACTIVO");
        o.font.bold = k == ObjectKind::Memo;
        o.frame.left = o.frame.bottom = k == ObjectKind::Memo;
        o.fill = k == ObjectKind::Rectangle ? 0xffeeeeeeu : kNoColor;
        o.displayFormat = k == ObjectKind::Memo ? QStringLiteral("#,##0.00") : QString();
        o.pictureFile = k == ObjectKind::Picture ? QStringLiteral("logo.png") : QString();
        // Only the memo, rectangle, picture and barcode get kind-specific values. The others take
        // the alternative branch of each choice.
        o.barcodeType = k == ObjectKind::BarCode ? 8 : 20;
        data.objects.push_back(o);
        x += 14;
    }
    return d;
}

QString writeDesign(const QTemporaryDir& dir, const QString& name, const ReportDesign& d)
{
    const QString path = dir.filePath(name);
    QString error;
    // qFatal stops the whole run, since every later step needs the file.
    if (!ReportFile::write(path, d, error)) qFatal("%s", qPrintable(error));
    return path;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Presses, moves and releases the left button on the view at scene points (mm).
void drag(QGraphicsView* view, const QPointF& from, const QPointF& to)
{
    QWidget* vp = view->viewport();
    // Each event carries the viewport position, its global position, the left button as the cause
    // and the buttons still held after the event.
    auto send = [vp](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    // mapFromScene turns scene millimetres into whole viewport pixels.
    const QPoint a = view->mapFromScene(from), b = view->mapFromScene(to);
    send(QEvent::MouseButtonPress, a, Qt::LeftButton);
    // Four intermediate moves let the scene see the drag in steps before the release, which
    // reports no button held.
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, a + (b - a) * i / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, b, Qt::NoButton);
}

void saveScreenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    // A screenshot is written only when QB_SCREENSHOT_DIR names a folder.
    if (!dir.isEmpty()) w.grab().save(dir + QLatin1Char('/') + name);
}

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void openThenSaveKeepsTheReport();
    void damagedFileOpensNothing_data();
    void damagedFileOpensNothing();
    void unsupportedObjectsAreNamed();
    void mouseEditsUndoBackToTheSameFile();
    void bandsGoWhereTheyPrint();
    void propertyValues_data();
    void propertyValues();
    void alignment_data();
    void alignment();
    void unsavedChangesAsk_data();
    void unsavedChangesAsk();
    void memoCheckNamesTheFault_data();
    void memoCheckNamesTheFault();
    void memoEditorInsertsNames();
    void dataSetFieldsAreListed();
    void helpOpensTheExpressionsDocument();
};

void TestReportDesigner::openThenSaveKeepsTheReport()
{
    QTemporaryDir dir;
    const ReportDesign original = richDesign();
    // The file is written by ReportFile itself, so the designer's open and save are checked
    // against the file layer's own output.
    const QString path = writeDesign(dir, QStringLiteral("rico.frf"), original);
    const QByteArray before = bytesOf(path);

    TfrmReportDesigner designer;
    QVERIFY(designer.openFile(path));
    // Opening must load exactly what was written and leave the document unmodified.
    QCOMPARE(designer.document()->design(), original);
    QVERIFY(!designer.document()->isModified());
    designer.show();
    saveScreenshot(designer, QStringLiteral("report-designer-objects.png"));
    QFile::remove(path);   // the save must write the file again, not leave the old one
    // save writes back to the opened path, and wasSaved records that it did.
    QVERIFY(designer.save());
    QVERIFY(designer.wasSaved());

    ReportDesign reread;
    QString error;
    QVERIFY2(ReportFile::read(path, reread, error), qPrintable(error));
    QCOMPARE(reread, original);
    // Equal bytes show the saved file is identical to the first write, not just equivalent when
    // read back.
    QCOMPARE(bytesOf(path), before);
}

void TestReportDesigner::damagedFileOpensNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Each row gives damaged content and a word the refusal must contain: XML cut off inside an
    // element, a binary file, an empty file and a format version above the reader's.
    QTest::newRow("xml roto") << QByteArray("<?xml version=\"1.0\"?>\n<report format=\"quillbrook-report\" version=\"1\">\n<band")
                              << QStringLiteral("línea");
    QTest::newRow("binario") << QByteArray("FRF\x01\x02\x03", 6) << QStringLiteral("binario");
    QTest::newRow("vacío") << QByteArray() << QStringLiteral("vacío");
    QTest::newRow("versión nueva")
        << QByteArray("<report format=\"quillbrook-report\" version=\"9\"/>") << QStringLiteral("versión más nueva");
}

void TestReportDesigner::damagedFileOpensNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("roto.frf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ScriptedDialogService dialogs;
    // The refusal is a message box, so its OK answer is scripted before the call.
    dialogs.answerButton(QMessageBox::Ok);
    // The call gets empty or null for the other arguments and returns false because the file could
    // not be read.
    QVERIFY(!TfrmReportDesigner::Design(path, {}, nullptr, nullptr));   // returns at once: nothing opened
    // Exactly one message is shown, and it names both the file and the reader's reason.
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 1);
    const QString shown = dialogs.lastRequest().text;
    QVERIFY2(shown.contains(path) && shown.contains(reason), qPrintable(shown));
    QCOMPARE(bytesOf(path), content);   // the file is left as it was
}

void TestReportDesigner::unsupportedObjectsAreNamed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grafico.frf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The Chart object is a kind the designer leaves out, while the memo beside it is an
        // ordinary object.
        f.write("<report format=\"quillbrook-report\" version=\"1\">\n"
                " <band kind=\"MasterData\" name=\"Datos\" height=\"30\">\n"
                "  <object kind=\"Chart\" name=\"grfVentas\" x=\"0\" y=\"0\" width=\"50\" height=\"25\"/>\n"
                "  <object kind=\"Memo\" name=\"memNombre\" x=\"60\" y=\"0\" width=\"50\" height=\"5\"/>\n"
                " </band>\n</report>\n");
    }
    ScriptedDialogService dialogs;
    dialogs.answerButton(QMessageBox::Ok);
    TfrmReportDesigner designer;
    QVERIFY(designer.openFile(path));   // opens, with a warning naming what it leaves out
    QCOMPARE(dialogs.lastRequest().icon, QMessageBox::Warning);
    QVERIFY2(dialogs.lastRequest().text.contains(QStringLiteral("grfVentas (Chart)")), qPrintable(dialogs.lastRequest().text));
    // The memo is still loaded, so leaving one object out does not drop the rest of the band.
    QVERIFY(designer.document()->design().findObject(QStringLiteral("memNombre")));
}

void TestReportDesigner::mouseEditsUndoBackToTheSameFile()
{
    QTemporaryDir dir;
    const ReportDesign original = ReportFile::blank();   // Cabecera 12 mm, Datos 6 mm, Pie 8 mm
    const QString path = writeDesign(dir, QStringLiteral("blank.frf"), original);
    const QByteArray before = bytesOf(path);
    ScriptedDialogService dialogs;
    TfrmReportDesigner designer;
    QVERIFY(designer.openFile(path));
    designer.show();
    // The window must be exposed before the mouse events, so that view coordinates map to the
    // scene.
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QGraphicsView* view = designer.view();
    ReportDocument* doc = designer.document();

    // Band areas at 1:1 zoom, each below a 5 mm caption: Cabecera 5-17, Datos 22-28,
    // Pie 33-41, and the new summary 46-56.
    QVERIFY(designer.addBand(BandKind::Summary));
    QCOMPARE(doc->design().bands.back().kind, BandKind::Summary);

    // Draw a memo in the data band: the corners snap to the 1 mm grid.
    designer.actTools.value(int(ObjectKind::Memo))->trigger();
    drag(view, {10.1, 22.1}, {50.1, 27.1});
    const ReportObject* memo = doc->design().bands[1].objects.empty() ? nullptr : &doc->design().bands[1].objects[0];
    QVERIFY(memo);
    QCOMPARE(memo->kind, ObjectKind::Memo);
    // The rect is relative to its band. Datos starts at 22, so 22.1 to 27.1 snaps to y 0 and
    // height 5, and x 10.1 to 50.1 snaps to 10 and width 40.
    QCOMPARE(memo->rect, QRectF(10, 0, 40, 5));
    const QString name = memo->name;
    QCOMPARE(designer.scene()->selectedObjects(), QStringList{name});
    // After drawing, the new object is selected and no tool is left armed.
    QVERIFY(!designer.scene()->tool());   // the tool draws one object

    // Move it down into the summary band.
    drag(view, {30.1, 24.1}, {60.1, 50.1});
    QVERIFY(doc->design().bands[1].objects.empty());
    QCOMPARE(doc->design().bands[3].objects.size(), size_t(1));
    // The drag moves by (30, 26). x becomes 10 + 30 = 40, and the top, 22 + 26 = 48, falls in the
    // summary area that starts at 46, giving y 2.
    QCOMPARE(doc->design().bands[3].objects[0].rect, QRectF(40, 2, 40, 5));

    // Drag the data band's lower edge from 28 to 32 mm.
    drag(view, {100.1, 28.0}, {100.1, 32.1});
    // The edge lands at 32.1, and 32.1 minus the band's top at 22 snaps to 10 mm.
    QCOMPARE(doc->design().bands[1].height, 10.0);

    // Resize the memo by its bottom-right handle: the summary band now begins at 50 mm.
    drag(view, {80.0, 57.0}, {90.1, 59.1});
    // Datos now ends at 32, so Pie runs 37 to 45 and the summary starts at 50. The memo spans x 40
    // to 80 and y 52 to 57, and dragging that corner to (90.1, 59.1) snaps to width 50 and height
    // 7.
    QCOMPARE(doc->design().findObject(name)->rect, QRectF(40, 2, 50, 7));

    // Properties through the inspector; a refused value changes nothing.
    QCOMPARE(designer.inspector()->target(), name);
    QVERIFY(designer.inspector()->setValue(QStringLiteral("text"), QStringLiteral("Total: [SUM(SALDO)]")));
    QVERIFY(designer.inspector()->setValue(QStringLiteral("bold"), QStringLiteral("Sí")));
    dialogs.answerButton(QMessageBox::Ok);
    // Yes/no properties take "Sí". A value that is not a number is refused with a message and adds
    // no undo step.
    QVERIFY(!designer.inspector()->setValue(QStringLiteral("fontSize"), QStringLiteral("grande")));
    QVERIFY(dialogs.lastRequest().text.contains(QStringLiteral("no es un número")));
    QCOMPARE(doc->design().findObject(name)->text, QStringLiteral("Total: [SUM(SALDO)]"));
    QVERIFY(doc->design().findObject(name)->font.bold);
    // Seven steps: the band, the drawing, the move, the band height, the resize, the text and the
    // bold. The refused font size adds none.
    QCOMPARE(doc->undoStack()->count(), 7);
    saveScreenshot(designer, QStringLiteral("report-designer.png"));

    // Saved and read back: the same design.
    const ReportDesign edited = doc->design();
    QVERIFY(designer.save());
    ReportDesign reread;
    QString error;
    QVERIFY2(ReportFile::read(path, reread, error), qPrintable(error));
    QCOMPARE(reread, edited);

    // Every step undone: the original design, written byte for byte as it was.
    while (doc->undoStack()->canUndo()) designer.actUndo->trigger();
    QCOMPARE(doc->design(), original);
    QVERIFY(doc->isModified());   // differs from the file saved above
    QVERIFY(designer.save());
    // Saving the fully undone design writes exactly the bytes of the first write.
    QCOMPARE(bytesOf(path), before);
    while (doc->undoStack()->canRedo()) designer.actRedo->trigger();
    QCOMPARE(doc->design(), edited);
    QVERIFY(dialogs.problems().isEmpty());
    doc->undoStack()->clear();   // closing without questions
}

void TestReportDesigner::bandsGoWhereTheyPrint()
{
    ReportDesign d = ReportFile::blank();   // Cabecera, Datos, Pie
    QString error;
    // addBand returns the new band's index, or -1 with the reason in error.
    QCOMPARE(addBand(d, BandKind::GroupFooter, error), -1);   // no header to close
    QVERIFY(error.contains(QStringLiteral("encabezado de grupo")));
    QCOMPARE(addBand(d, BandKind::MasterData, error), -1);    // one data band is walked
    const BandKind adds[] = {BandKind::GroupHeader, BandKind::GroupHeader, BandKind::GroupFooter, BandKind::GroupFooter,
                             BandKind::Summary, BandKind::ReportTitle};
    // Two group headers, two group footers, a summary and a title are each accepted.
    for (BandKind k : adds) QVERIFY2(addBand(d, k, error) >= 0, qPrintable(error));
    QStringList order;
    // A footer is listed as its name, then '>' and the header it closes.
    for (const ReportBand& b : d.bands) order << b.name + (b.group.isEmpty() ? QString() : QLatin1Char('>') + b.group);
    // The inner group's footer comes first, right after the data band.
    QCOMPARE(order, (QStringList{"Titulo1", "Cabecera", "Grupo1", "Grupo2", "Datos", "PieGrupo2>Grupo2",
                                 "PieGrupo1>Grupo1", "Pie", "Resumen1"}));
    QCOMPARE(addBand(d, BandKind::GroupFooter, error), -1);   // both headers have one
    // A renamed header takes its footer along; removing it removes the footer.
    QVERIFY(setDesignProperty(d, QStringLiteral("Grupo1"), QStringLiteral("name"), QStringLiteral("PorCiudad"), error));
    QCOMPARE(d.findBand(QStringLiteral("PieGrupo1"))->group, QStringLiteral("PorCiudad"));
    // Index 2 is the renamed outer header, which comes after Titulo1 and Cabecera.
    QVERIFY(d.bands[2].name == QStringLiteral("PorCiudad"));
    // Removing that header also removes PieGrupo1, which closed it, but keeps the inner group's
    // footer.
    removeBand(d, 2);
    QVERIFY(!d.findBand(QStringLiteral("PieGrupo1")));
    QVERIFY(d.findBand(QStringLiteral("PieGrupo2")));
    // What the designer wrote is a report the file reader takes.
    QVERIFY2(ReportFile::readBytes(ReportFile::toBytes(d), QStringLiteral("x"), d, error), qPrintable(error));
}

void TestReportDesigner::propertyValues_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");   // the value listed afterwards, or the refusal's words
    QTest::addColumn<bool>("accepted");
    // In this table, name checks ignore case (as "datos" clashes with the band Datos) and an empty
    // target addresses the page. Accepted values are listed in normal form, such as a decimal
    // point for the comma and a colour as #AARRGGBB in upper case.
    QTest::newRow("decimal comma") << "memTitulo" << "x" << "12,5" << "12.5" << true;
    QTest::newRow("negative size") << "memTitulo" << "height" << "-1" << "entre 0" << false;
    QTest::newRow("not a number") << "memTitulo" << "fontSize" << "doce" << "no es un número" << false;
    QTest::newRow("colour") << "memTitulo" << "fill" << "#ff0000" << "#FFFF0000" << true;
    QTest::newRow("no colour") << "memTitulo" << "fill" << "ninguno" << "ninguno" << true;
    QTest::newRow("bad colour") << "memTitulo" << "fill" << "rojo" << "no es un color" << false;
    QTest::newRow("alignment") << "memTitulo" << "align" << "Derecha" << "derecha" << true;
    QTest::newRow("bad alignment") << "memTitulo" << "align" << "arriba" << "izquierda, centro, derecha" << false;
    QTest::newRow("yes/no") << "memTitulo" << "stretch" << "si" << "Sí" << true;
    QTest::newRow("taken name") << "memTitulo" << "name" << "MEMPAGINA" << "Ya hay" << false;
    QTest::newRow("band's name") << "memTitulo" << "name" << "datos" << "Ya hay" << false;
    QTest::newRow("empty name") << "memTitulo" << "name" << " " << "vacío" << false;
    QTest::newRow("band height") << "Datos" << "height" << "7.5" << "7.5" << true;
    QTest::newRow("data link") << "Datos" << "dataLink" << "CLIENTES" << "CLIENTES" << true;
    QTest::newRow("print-if parses") << "Datos" << "printIf" << "SALDO > 0" << "SALDO > 0" << true;
    // "SALDO > " is eight characters long, so position 9 is just past its end, where an operand is
    // missing.
    QTest::newRow("print-if syntax") << "Datos" << "printIf" << "SALDO > " << "posición 9" << false;
    QTest::newRow("object print-if syntax") << "memTitulo" << "printIf" << "(1" << "Falta ')'" << false;
    QTest::newRow("page landscape") << "" << "landscape" << "Sí" << "Sí" << true;
    QTest::newRow("page margins") << "" << "marginLeft" << "25" << "25" << true;
    // A right margin of 200 mm leaves no printable width on the sheet.
    QTest::newRow("margins past the sheet") << "" << "marginRight" << "200" << "no dejan espacio" << false;
}

void TestReportDesigner::propertyValues()
{
    QFETCH(QString, target);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(bool, accepted);
    const ReportDesign original = ReportFile::blank();
    ReportDesign d = original;
    QString error;
    // The return value says whether the value was taken, and error holds the reason for a refusal.
    QCOMPARE(setDesignProperty(d, target, key, value, error), accepted);
    if (!accepted) {
        QVERIFY2(error.contains(shown), qPrintable(error));
        // A refused value must leave the design exactly as it was.
        QCOMPARE(d, original);
        return;
    }
    QString listed;
    // The listed value comes from the same rows the inspector shows, matched by key.
    for (const PropertyRow& row : propertiesOf(d, target))
        if (row.key == key) listed = row.value;
    QCOMPARE(listed, shown);
    // Every accepted value must still give a file that the reader accepts.
    QVERIFY2(ReportFile::readBytes(ReportFile::toBytes(d), QStringLiteral("x"), d, error), qPrintable(error));
}

void TestReportDesigner::alignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRectF>("expected");   // the second object, aligned to the first at (10, 2, 40, 6)
    // Worked rows: right places b at 10 + 40 - 20 = 30, centring across gives 10 + (40 - 20) / 2 =
    // 20, bottom gives 2 + 6 - 4 = 4, and centring down gives 2 + (6 - 4) / 2 = 3.
    QTest::newRow("left") << int(Alignment::Left) << QRectF(10, 5, 20, 4);
    QTest::newRow("right") << int(Alignment::Right) << QRectF(30, 5, 20, 4);
    QTest::newRow("top") << int(Alignment::Top) << QRectF(70, 2, 20, 4);
    QTest::newRow("bottom") << int(Alignment::Bottom) << QRectF(70, 4, 20, 4);
    QTest::newRow("centres across") << int(Alignment::CenterHorizontally) << QRectF(20, 5, 20, 4);
    QTest::newRow("centres down") << int(Alignment::CenterVertically) << QRectF(70, 3, 20, 4);
    QTest::newRow("width") << int(Alignment::SameWidth) << QRectF(70, 5, 40, 4);
    QTest::newRow("height") << int(Alignment::SameHeight) << QRectF(70, 5, 20, 6);
}

void TestReportDesigner::alignment()
{
    QFETCH(int, alignment);
    QFETCH(QRectF, expected);
    ReportDesign d = ReportFile::blank();
    // addObject returns the generated name of the new object in band 1.
    const QString a = addObject(d, 1, ObjectKind::Memo, QRectF(10, 2, 40, 6));
    const QString b = addObject(d, 1, ObjectKind::Rectangle, QRectF(70, 5, 20, 4));
    QVERIFY(a != b);
    alignObjects(d, {a, b}, Alignment(alignment));
    // The first name in the list is the reference and keeps its rect.
    QCOMPARE(d.findObject(a)->rect, QRectF(10, 2, 40, 6));
    QCOMPARE(d.findObject(b)->rect, expected);
}

void TestReportDesigner::unsavedChangesAsk_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    // Yes saves and closes, No closes without writing, and Cancel keeps the window open with the
    // change.
    QTest::newRow("Sí") << int(QMessageBox::Yes) << true << true;
    QTest::newRow("No") << int(QMessageBox::No) << true << false;
    QTest::newRow("Cancelar") << int(QMessageBox::Cancel) << false << false;
}

void TestReportDesigner::unsavedChangesAsk()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = writeDesign(dir, QStringLiteral("r.frf"), ReportFile::blank());
    const QByteArray before = bytesOf(path);
    ScriptedDialogService dialogs;
    TfrmReportDesigner designer;
    QVERIFY(designer.openFile(path));
    designer.show();
    designer.close();   // nothing changed: no question
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 0);
    designer.show();
    // edit applies the change under the given undo text and marks the document modified.
    designer.document()->edit(QStringLiteral("x"), [](ReportDesign& d) { d.bands[0].height = 20; });
    dialogs.answerButton(QMessageBox::StandardButton(answer));
    designer.close();
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 1);
    // The question offers Yes, No and Cancel and names the file.
    QCOMPARE(dialogs.lastRequest().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY(dialogs.lastRequest().text.contains(QStringLiteral("r.frf")));
    QCOMPARE(designer.isVisible(), !closes);
    // The file changes only after a Yes. Otherwise the document stays modified.
    QCOMPARE(bytesOf(path) != before, written);
    QCOMPARE(designer.wasSaved(), written);
    QCOMPARE(designer.document()->isModified(), !written);
    if (!closes) {
        // Esc asks the same question.
        dialogs.answerButton(QMessageBox::No);
        QTest::keyClick(&designer, Qt::Key_Escape);
        QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 2);
        QVERIFY(!designer.isVisible());
    }
}

void TestReportDesigner::memoCheckNamesTheFault_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");     // 0: no fault
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("words");
    // The brackets in the quoted '[a]' belong to the string, so this text has no fault.
    QTest::newRow("correct") << "Total: [SUM(SALDO)] de [COUNT()]\n[IF(X > 0, '[a]', 'b')]" << 0 << 0 << "no tiene errores";
    // Columns count from 1. Column 16 is the closing ']', reached while the '+' still waits for an
    // operand.
    QTest::newRow("first line") << "Saldo: [SALDO +]" << 1 << 16 << "termina";
    // In "Saldo: [ROUND(SALDO]" the ']' at column 20 comes before the ')' that would close ROUND.
    QTest::newRow("second line") << "Cliente\nSaldo: [ROUND(SALDO]" << 2 << 20 << "Falta ')'";
    QTest::newRow("bracket inside an open quote") << "Hola\n\n[ 'sin cerrar ]" << 3 << 1 << "Falta ']'";
}

void TestReportDesigner::memoCheckNamesTheFault()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, words);
    const MemoCheckResult r = checkMemoText(text);
    QVERIFY2(r.message.contains(words), qPrintable(r.message));
    QCOMPARE(r.ok, line == 0);
    // A text without a fault has no position to check.
    if (line == 0) return;
    QCOMPARE(r.line, line);
    QCOMPARE(r.column, column);
    // The message also gives the line and column in words.
    QVERIFY(r.message.contains(QStringLiteral("línea %1, columna %2").arg(line).arg(column)));
}

void TestReportDesigner::memoEditorInsertsNames()
{
    ScriptedDialogService dialogs;
    // The editor gets an empty text, two field names, the data set name CLIENTES, the blank
    // report's variables and the function list with NUMTOWORDS added.
    TfrmMemoEditor editor(QString(), {QStringLiteral("NOMBRE"), QStringLiteral("FECHA ALTA")}, QStringLiteral("CLIENTES"),
                          variableNames(ReportFile::blank()), functionNames({QStringLiteral("NUMTOWORDS")}));
    // The variable list includes "Título" from the blank report.
    QVERIFY(!editor.lstVariables->findItems(QStringLiteral("Título"), Qt::MatchExactly).isEmpty());
    QVERIFY(!editor.lstFunctions->findItems(QStringLiteral("NUMTOWORDS"), Qt::MatchExactly).isEmpty());
    editor.insertName(editor.lstFields, QStringLiteral("NOMBRE"));
    editor.insertName(editor.lstFields, QStringLiteral("FECHA ALTA"));
    // Each name goes in brackets at the cursor. A field with a space is qualified with the data
    // set and quoted, and a function goes in with its argument list emptied.
    editor.insertName(editor.lstFunctions, QStringLiteral("ROUND(x)"));
    editor.insertName(editor.lstVariables, QStringLiteral("PAGE#"));
    QCOMPARE(editor.text(), QStringLiteral("[NOMBRE][CLIENTES.\"FECHA ALTA\"][ROUND()][PAGE#]"));
    // ROUND() has no argument: "Comprobar" says so and puts the cursor on it.
    dialogs.answerButton(QMessageBox::Ok);
    // check fails because ROUND() lacks its argument, and it shows a critical message.
    QVERIFY(!editor.check());
    QCOMPARE(dialogs.lastRequest().icon, QMessageBox::Critical);
    QVERIFY(dialogs.lastRequest().text.contains(QStringLiteral("línea 1")));
    QCOMPARE(editor.memText->textCursor().position(), checkMemoText(editor.text()).position);
    // The first two insertions take 31 characters, so a cursor position past 30 lies within the
    // ROUND() part.
    QVERIFY(editor.memText->textCursor().position() > 30);
    editor.show();
    saveScreenshot(editor, QStringLiteral("memo-editor.png"));
}

void TestReportDesigner::dataSetFieldsAreListed()
{
    QTemporaryDir dir;
    TTable table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("CLIENTES.DBF"));
    // A DBF table with two fields is created in the temporary folder and opened.
    table.CreateTable({{"NOMBRE", ftString, 20, 0, false, {}}, {"SALDO", ftFloat, 10, 2, false, {}}});
    table.Open();
    TfrmReportDesigner designer;
    QVERIFY(designer.fieldNames().isEmpty());   // no data set bound
    designer.setDataSet(&table);
    // Once the data set is bound, its fields are listed in the table's order.
    QCOMPARE(designer.fieldNames(), (QStringList{"NOMBRE", "SALDO"}));
}

void TestReportDesigner::helpOpensTheExpressionsDocument()
{
    ScriptedDialogService dialogs;
    TfrmReportDesigner designer;
    QList<QUrl> opened;
    bool opens = true;
    // The URL opener is replaced so the help never reaches a real desktop, and its result is
    // controlled by opens.
    designer.setUrlOpener([&](const QUrl& url) {
        opened << url;
        return opens;
    });
    designer.actHelp->trigger();
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].isLocalFile());
    QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("report-expressions.md"));
    // The help file must exist on disk, not merely be named.
    QVERIFY(QFileInfo(opened[0].toLocalFile()).isFile());
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 0);
    opens = false;   // no desktop to hand it to: said so
    dialogs.answerButton(QMessageBox::Ok);
    designer.actHelp->trigger();
    // When the opener fails, the designer reports that it cannot open the help file.
    QVERIFY(dialogs.lastRequest().text.contains(QStringLiteral("No se puede abrir el archivo de ayuda")));
}

QTEST_MAIN(TestReportDesigner)
#include "tst_report_designer.moc"
