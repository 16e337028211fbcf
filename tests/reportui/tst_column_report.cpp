// The column report: column placement in "O" widths with zero and unreadable widths,
// unmatched labels and clipping at the margin; summaries and masks by operation and type
// (dates keep their format); the template's objects by name; and the window's own cases
// (">>" stops at ten, moving rows, operations, the checks before the preview).
#include "db/TField.h"
#include "db/TTable.h"
#include "db/TableDriver.h"
#include "reportui/ColumnReportBuilder.h"
#include "reportui/ColumnReportLayout.h"
#include "reportui/TfrmDefineReport.h"
#include "ui/ScriptedDialogService.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// Four fields whose second member is the label that column entries such as "Nombre|10|" are
// matched against; a string, a currency, a date and an integer, so each type's mask and alignment
// can be tried.
QList<ReportField> fields()
{
    return {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), ftString, 20},
            {QStringLiteral("SALDO"), QStringLiteral("Saldo"), ftCurrency, 12},
            {QStringLiteral("ALTA"), QStringLiteral("Alta"), ftDate, 10},
            {QStringLiteral("CUENTA"), QStringLiteral("Cuenta"), ftInteger, 6}};
}

// A table of fourteen fields F01..F14 (F02 numeric, F03 a date) holding `rows` records.
std::unique_ptr<TTable> wideTable(const QString& dir, int rows)
{
    auto t = std::make_unique<TTable>();
    t->setDatabaseName(dir);
    t->setTableName(QStringLiteral("ANCHA.DBF"));
    QVector<FieldDef> defs;
    // The string fields are 4 + i wide, so F01 is 5 wide, which is the display width
    // addAllStopsAtTen expects for F01.
    for (int i = 1; i <= 14; ++i) {
        const QString name = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i == 2) defs.append({name, ftFloat, 10, 2, false, {}});
        else if (i == 3) defs.append({name, ftDate, 8, 0, false, {}});
        else defs.append({name, ftString, 4 + i, 0, false, {}});
    }
    t->CreateTable(defs);
    t->Open();
    // Only F01 and F02 are filled in; the other fields stay empty in every record.
    for (int r = 1; r <= rows; ++r) {
        t->Append();
        t->FieldByName(QStringLiteral("F01"))->setAsString(QStringLiteral("R%1").arg(r));
        t->FieldByName(QStringLiteral("F02"))->setAsFloat(r * 10.5);
        t->Post();
    }
    // The cursor is left on the first record for the window and the preview checks.
    t->First();
    return t;
}

// Reads one column of the settings grid, top to bottom, as text.
QStringList gridColumn(const TfrmDefineReport& w, int column)
{
    QStringList cells;
    for (int r = 0; r < w.sgrdColSettings->rowCount(); ++r) cells << w.sgrdColSettings->item(r, column)->text();
    return cells;
}

QStringList listItems(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

} // namespace

class TestColumnReport : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void summaries_data();
    void summaries();
    void letterOIsMeasuredInPrintUnits();
    void templateObjectsByName();
    void addAllStopsAtTen();
    void rowsMoveWithTheirCells();
    void previewChecks();
};

// Each entry is "label|width in O|operation". With O 2 mm wide, "Nombre|10|" is 20 mm wide at 0,
// and the next column starts one O later, at 22.
void TestColumnReport::placement_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<double>("band");
    QTest::addColumn<QList<double>>("lefts");
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<QStringList>("unmatched");
    // "O" is 2 mm wide in every row.
    QTest::newRow("widths in O, one O between") << QStringList{"Nombre|10|", "Saldo|5|SUMAR"} << 200.0
                                                << QList<double>{0, 22} << QList<double>{20, 10} << QStringList{};
    // Both a zero width and "x" count as zero: Nombre is 0 wide at 0, Saldo 0 wide at 2, Alta 6
    // wide at 4, because each gap is still one O.
    QTest::newRow("zero and unreadable widths") << QStringList{"Nombre|0|", "Saldo|x|", "Alta|3|"} << 200.0
                                                << QList<double>{0, 2, 4} << QList<double>{0, 0, 6} << QStringList{};
    // Ciudad and "nombre" place no column and come back, in entry order, in unmatched; Alta starts
    // at 8 + 2 = 10.
    QTest::newRow("labels matching no field left out") << QStringList{"Ciudad|8|", "Nombre|4|", "nombre|4|", "Alta|2|"} << 200.0
                                                       << QList<double>{0, 10} << QList<double>{8, 4}
                                                       << QStringList{"Ciudad", "nombre"};
    // In a 60 mm band, Saldo starts at 42 and is cut from 40 to the 18 mm that remain; Alta would
    // start past the band, so it is not placed.
    QTest::newRow("clipped at the margin") << QStringList{"Nombre|20|", "Saldo|20|", "Alta|20|"} << 60.0
                                           << QList<double>{0, 42} << QList<double>{40, 18} << QStringList{};
}

void TestColumnReport::placement()
{
    QFETCH(QStringList, entries);
    QFETCH(double, band);
    QFETCH(QList<double>, lefts);
    QFETCH(QList<double>, widths);
    QFETCH(QStringList, unmatched);
    const ColumnReportPlan plan = ColumnReportLayout::plan(entries, fields(), 2.0, band);
    QList<double> gotLefts, gotWidths;
    for (const ReportColumn& c : plan.columns) {
        gotLefts << c.left;
        gotWidths << c.width;
        // Slots are numbered from 1 in order among the placed columns only, so unmatched entries
        // leave no gaps.
        QCOMPARE(c.slot, int(gotLefts.size()));
    }
    QCOMPARE(gotLefts, lefts);
    QCOMPARE(gotWidths, widths);
    QCOMPARE(plan.unmatched, unmatched);
}

void TestColumnReport::summaries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("aggregate");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("right");
    // Summing currency gets the "$" mask. An integer average gets two decimals. A date minimum
    // gets no mask, so it stays a date. A text maximum is left-aligned. A column without an
    // operation has no aggregate, but currency is still right-aligned.
    QTest::newRow("sum of currency") << "Saldo|5|SUMAR" << "SUM(qryData.\"SALDO\")" << "$ ###,###,##0.00" << true;
    QTest::newRow("count of text") << "Nombre|5|CONTAR" << "COUNT()" << "###,###,##0" << false;
    QTest::newRow("average of integer") << "Cuenta|5|PROMEDIAR" << "AVG(qryData.\"CUENTA\")" << "###,###,##0.00" << true;
    QTest::newRow("minimum of a date keeps its format") << "Alta|5|MINIMO" << "MIN(qryData.\"ALTA\")" << "" << true;
    QTest::newRow("maximum of text") << "Nombre|5|MAXIMO" << "MAX(qryData.\"NOMBRE\")" << "" << false;
    QTest::newRow("no operation") << "Saldo|5|" << "" << "" << true;
}

void TestColumnReport::summaries()
{
    QFETCH(QString, entry);
    QFETCH(QString, aggregate);
    QFETCH(QString, mask);
    QFETCH(bool, right);
    const ColumnReportPlan plan = ColumnReportLayout::plan({entry}, fields(), 2.0, 200);
    QCOMPARE(plan.columns.size(), 1);
    QCOMPARE(plan.columns[0].aggregate, aggregate);
    QCOMPARE(plan.columns[0].mask, mask);
    QCOMPARE(plan.columns[0].alignRight, right);
}

void TestColumnReport::letterOIsMeasuredInPrintUnits()
{
    // Liberation Sans (Arial's metrics): "O" is 0.778 em, 2.74 mm at 10 points, whatever
    // the screen's resolution.
    const double ten = ColumnReportLayout::letterOWidth(QStringLiteral("Liberation Sans"), 10);
    // The tolerance is 0.1 mm. Doubling the point size must double the width, which shows the
    // measure scales with the font and not with the screen.
    QVERIFY2(qAbs(ten - 2.74) < 0.1, qPrintable(QString::number(ten)));
    QVERIFY(qAbs(ColumnReportLayout::letterOWidth(QStringLiteral("Liberation Sans"), 20) - 2 * ten) < 0.1);
}

void TestColumnReport::templateObjectsByName()
{
    ColumnReportSettings s;
    s.fontName = QStringLiteral("Liberation Sans");
    s.fontSize = 8;
    s.dateTime = false;
    s.landscape = true;
    // The plan is built for the landscape band width, and its two columns become slots 1 and 2 of
    // the template.
    s.plan = ColumnReportLayout::plan({"Nombre|10|", "Saldo|8|SUMAR"}, fields(), 2.0, TfrmDefineReport::bandWidth(true));
    const reports::ReportDesign d = ColumnReportBuilder::build(s);
    // Letter size is kept as its portrait width and height, with the landscape flag set apart from
    // them.
    QCOMPARE(d.page.width, 215.9);
    QCOMPARE(d.page.height, 279.4);
    QVERIFY(d.page.landscape);
    QCOMPARE(d.page.marginLeft, 12.7);
    QCOMPARE(d.masterData()->dataLink, QStringLiteral("qryData"));
    auto obj = [&](const QString& name) {
        const reports::ReportObject* o = d.findObject(name);
        if (!o) qFatal("missing %s", qPrintable(name));
        return *o;
    };
    QCOMPARE(obj("QRDBText1").text, QStringLiteral("[qryData.\"NOMBRE\"]"));
    // Slot 2 starts 22 mm in (10 O plus one O gap) and is 16 mm wide (8 O).
    QCOMPARE(obj("QRDBText2").rect.left(), 22.0);
    QCOMPARE(obj("QRDBText2").rect.width(), 16.0);
    QCOMPARE(obj("QRDBText2").font.pointSize, 8);
    QCOMPARE(obj("QRDBText2").hAlign, reports::HAlign::Right);
    QCOMPARE(obj("QRFieldName2").text, QStringLiteral("Saldo"));
    QCOMPARE(obj("QRFieldName2").rect.left(), 22.0);
    QCOMPARE(obj("QRExpr2").text, QStringLiteral("[SUM(qryData.\"SALDO\")]"));
    QCOMPARE(obj("QRExpr2").displayFormat, QStringLiteral("$ ###,###,##0.00"));
    QVERIFY(obj("QRExpr2").font.bold);
    // Slot 1 has no operation, so it has no summary. Slots 3 and 10 are beyond the plan. The
    // date-time is switched off, and the header and footer are empty, so all of these objects are
    // disabled.
    for (const char* off : {"QRExpr1", "QRDBText3", "QRFieldName3", "QRExpr10", "QRSysDateTime", "QRMemHeader", "QRMemFooter"})
        QVERIFY2(!ColumnReportBuilder::enabled(obj(QString::fromLatin1(off))), off);
    for (const char* on : {"QRDBText1", "QRFieldName1", "QRLabel1", "QRSysPageNumber"})
        QVERIFY2(ColumnReportBuilder::enabled(obj(QString::fromLatin1(on))), on);
    QCOMPARE(obj("QRSysPageNumber").text, QStringLiteral("[PAGE#]"));
    // A one-line header prints; the titles stay where they were without it.
    const double titlesTop = obj("QRFieldName1").rect.top();
    s.header = QStringList{QStringLiteral("Clientes")};
    s.footer = QStringList{QStringLiteral("Pie")};
    const reports::ReportDesign withHeader = ColumnReportBuilder::build(s);
    QVERIFY(ColumnReportBuilder::enabled(*withHeader.findObject(QStringLiteral("QRMemHeader"))));
    QCOMPARE(withHeader.findObject(QStringLiteral("QRMemHeader"))->text, QStringLiteral("Clientes"));
    QVERIFY(ColumnReportBuilder::enabled(*withHeader.findObject(QStringLiteral("QRMemFooter"))));
    QCOMPARE(withHeader.findObject(QStringLiteral("QRFieldName1"))->rect.top(), titlesTop);
}

void TestColumnReport::addAllStopsAtTen()
{
    QTemporaryDir dir;
    auto table = wideTable(dir.path(), 1);
    // The scripted service answers the "no more fields" message with Ok; problems() being empty at
    // the end means no dialog went unanswered.
    ScriptedDialogService dialogs;
    dialogs.answerButton(QMessageBox::Ok);
    TfrmDefineReport w;
    // F05 is already chosen, so the list starts with the other 13 fields.
    w.prepare(*table, {"F05|3|"});
    QCOMPARE(w.lboxTableFields->count(), 13);
    QCOMPARE(gridColumn(w, 0), QStringList{"F05"});
    w.btnAddAllFields->click();
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 1);
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("No es posible incluir más campos en el reporte"));
    // Add-all keeps F05 first, adds the rest in table order, and stops at ten rows with a single
    // message; F11 to F14 stay in the list.
    QCOMPARE(gridColumn(w, 0), (QStringList{"F05", "F01", "F02", "F03", "F04", "F06", "F07", "F08", "F09", "F10"}));
    QCOMPARE(listItems(w.lboxTableFields), (QStringList{"F11", "F12", "F13", "F14"}));
    QCOMPARE(w.sgrdColSettings->item(1, 1)->text(), QStringLiteral("5"));   // F01's display width
    w.btnRemoveAllFields->click();
    QVERIFY(w.gridEmpty());
    // Remove-all leaves one empty row in the grid rather than none, and all 14 fields back in the
    // list.
    QCOMPARE(w.sgrdColSettings->rowCount(), 1);
    QCOMPARE(w.lboxTableFields->count(), 14);
    QVERIFY(dialogs.problems().isEmpty());
}

void TestColumnReport::rowsMoveWithTheirCells()
{
    QTemporaryDir dir;
    auto table = wideTable(dir.path(), 1);
    ScriptedDialogService dialogs;
    TfrmDefineReport w;
    w.prepare(*table, {"F01|7|", "F02|9|SUMAR", "F03|4|"});
    w.show();
    // Column 2 holds the operation; selecting it shows the combo with the display name for the
    // stored SUMAR.
    w.sgrdColSettings->setCurrentCell(1, 2);
    QVERIFY(w.cboExpresion->isVisible());
    QCOMPARE(w.cboExpresion->currentText(), QStringLiteral("Sumar"));
    // Operation index 5 is stored as MAXIMO, and the combo hides once the choice is made.
    w.setOperation(1, 5);
    QCOMPARE(w.sgrdColSettings->item(1, 2)->text(), QStringLiteral("MAXIMO"));
    QVERIFY(!w.cboExpresion->isVisible());
    // Moving up carries the width and the operation with the label, and the current row follows
    // the moved row.
    w.bbtnUpPosition->click();
    QCOMPARE(w.gridEntries(), (QStringList{"F02|9|MAXIMO", "F01|7|", "F03|4|"}));
    QCOMPARE(w.sgrdColSettings->currentRow(), 0);
    // At the top row a second click changes nothing, as the entries checked next show.
    w.bbtnUpPosition->click();   // already at the top
    w.sgrdColSettings->setCurrentCell(0, 1);
    // Column 1 holds the width; its spinner starts at the stored 9, and a step writes 10 back into
    // the cell.
    QVERIFY(w.UpDown->isVisible());
    QCOMPARE(w.UpDown->value(), 9);
    w.UpDown->stepUp();
    QCOMPARE(w.sgrdColSettings->item(0, 1)->text(), QStringLiteral("10"));
    // Operation index 0 clears the operation, which leaves an empty third part in the entry.
    w.setOperation(0, 0);
    QCOMPARE(w.gridEntries(), (QStringList{"F02|10|", "F01|7|", "F03|4|"}));
    if (qEnvironmentVariableIsSet("QB_SCREENSHOT_DIR"))
        w.grab().save(QDir(qEnvironmentVariable("QB_SCREENSHOT_DIR")).filePath(QStringLiteral("define_report.png")));
    QVERIFY(dialogs.problems().isEmpty());
}

// The preview runner is replaced by a lambda that counts calls and keeps the settings, so no real
// preview opens and each check can see whether a run happened.
void TestColumnReport::previewChecks()
{
    QTemporaryDir dir;
    auto table = wideTable(dir.path(), 3);
    ScriptedDialogService dialogs;
    TfrmDefineReport w;
    int runs = 0;
    ColumnReportSettings got;
    w.setPreviewRunner([&](TDataSet&, const ColumnReportSettings& s, QWidget*) {
        ++runs;
        got = s;
        return true;
    });
    // No column chosen.
    w.prepare(*table, {});
    dialogs.answerButton(QMessageBox::Ok);
    QVERIFY(!w.btnPreviewReportClick());
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("No se han seleccionado campos a procesar ..."));
    // Labels kept from another table: named in one message, the others printed.
    w.prepare(*table, {"CIUDAD|5|", "F02|6|SUMAR", "SALDO|4|"});
    w.memReportHeader->setPlainText(QStringLiteral("Uno\nDos"));
    dialogs.answerButton(QMessageBox::Ok);
    QVERIFY(w.btnPreviewReportClick());
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("Las columnas siguientes no corresponden a campos de la tabla y "
                                                        "se omiten del reporte: CIUDAD, SALDO"));
    QCOMPARE(runs, 1);
    QCOMPARE(got.plan.columns.size(), 1);
    QCOMPARE(got.plan.columns[0].field.name, QStringLiteral("F02"));
    // The header text is split into one entry per line.
    QCOMPARE(got.header, (QStringList{"Uno", "Dos"}));
    QCOMPARE(w.columnList(), (QStringList{"CIUDAD|5|", "F02|6|SUMAR", "SALDO|4|"}));
    // An empty table: a message and no preview.
    QTemporaryDir other;
    // With zero records the window refuses before calling the runner, so the count stays at 1.
    auto empty = wideTable(other.path(), 0);
    w.prepare(*empty, {"F01|5|"});
    dialogs.answerButton(QMessageBox::Ok);
    QVERIFY(!w.btnPreviewReportClick());
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("La tabla no tiene registros para el reporte"));
    QCOMPARE(runs, 1);
    QVERIFY(dialogs.problems().isEmpty());
}

QTEST_MAIN(TestColumnReport)
#include "tst_column_report.moc"
