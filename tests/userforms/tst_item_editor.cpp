// The item editor offscreen: field and text modes (caption, field panel, read-only text,
// the text kept between uses), formula mode and double clicks into the text, the accept
// rules, the field list refilled when the same table object comes back with other
// fields, image items through the dialog seam, and the font list with its defaults.
#include "db/TTable.h"
#include "ui/ScriptedDialogService.h"
#include "userforms/TfrmUserFormGetItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// Collects the item texts in row order, so a comparison sees the list exactly as it is shown,
// sorting included.
QStringList listTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Emits itemDoubleClicked directly instead of simulating a mouse, so it also works offscreen. A
// missing label fails through QVERIFY, which returns only from this helper; the calling test
// carries on but is already marked failed.
void doubleClick(TfrmUserFormGetItem& editor, const QString& label)
{
    const auto found = editor.lboxTableFields->findItems(label, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    emit editor.lboxTableFields->itemDoubleClicked(found.first());
}

} // namespace

// Each slot builds its own editor. Only the copied table files in m_dir are shared between slots.
class TestItemEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fieldModeAndFormulas();
    void textModeKeepsTheLastText();
    void acceptRules_data();
    void acceptRules();
    void fieldListFollowsTheTablesFields();
    void imageItemsAskForAFile();
    void fontListAndDefaults();

private:
    void open(TTable& table, const QString& file);
    QTemporaryDir m_dir;
};

// Runs once before any slot, so every later open() finds both tables in the temporary directory.
void TestItemEditor::initTestCase()
{
    for (const char* name : {"dbase_31.dbf", "dbase_03_cyrillic.dbf"})
        QVERIFY(QFile::copy(QStringLiteral(QB_TESTDATA "/dbf/infused-dbf/") + name, m_dir.filePath(name)));
}

// Closes first so that one TTable object can be pointed at a different file. The
// fieldListFollowsTheTablesFields slot relies on reusing the same object.
void TestItemEditor::open(TTable& table, const QString& file)
{
    table.Close();
    table.setDatabaseName(m_dir.path());
    table.setTableName(file);
    table.setReadOnly(true);
    table.Open();
}

void TestItemEditor::fieldModeAndFormulas()
{
    TTable table;
    open(table, "dbase_31.dbf");
    TfrmUserFormGetItem editor;
    // Text put in beforehand shows that prepare(1, ...) empties the memo in field mode.
    editor.memText->setPlainText("viejo");
    editor.prepare(1, &table);
    QCOMPARE(editor.windowTitle(), "Seleccione el campo a desplegar");
    QVERIFY(editor.panFields->isEnabled() && !editor.panFields->isHidden());
    QVERIFY(editor.memText->isReadOnly());
    QCOMPARE(editor.memText->toPlainText(), "");
    // CATEGORYID comes first even though it is not the first field in the file, which shows that
    // prepare sorts the list.
    QCOMPARE(listTexts(editor.lboxTableFields).first(), "CATEGORYID");  // sorted
    // In plain field mode a double click replaces the whole text, so after two clicks only
    // UNITPRICE is left.
    doubleClick(editor, "PRODUCTNAM");
    doubleClick(editor, "UNITPRICE");
    QCOMPARE(editor.memText->toPlainText(), "UNITPRICE");

    // Turning on formula mode makes the memo editable and puts "=" in front of the field that was
    // chosen, giving "=UNITPRICE".
    editor.chkExpression->click();
    QVERIFY(!editor.memText->isReadOnly());
    QCOMPARE(editor.memText->toPlainText(), "=UNITPRICE");
    editor.memText->insertPlainText("*");
    // In formula mode a double click inserts at the cursor instead of replacing. The result builds
    // up as "=UNITPRICE" + "*" + "UNITSINSTO" + ";I".
    doubleClick(editor, "UNITSINSTO");
    editor.memText->insertPlainText(";I");
    QCOMPARE(editor.memText->toPlainText(), "=UNITPRICE*UNITSINSTO;I");
    editor.btnOk->click();
    QVERIFY(editor.accepted());
    QCOMPARE(editor.text(), "=UNITPRICE*UNITSINSTO;I");

    // Clicking the check box on and then off again leaves the memo read-only and empty. The
    // formula typed before does not come back.
    editor.prepare(1, &table);  // formula mode is off again on every use
    QVERIFY(!editor.chkExpression->isChecked());
    editor.chkExpression->click();
    editor.chkExpression->click();
    QVERIFY(editor.memText->isReadOnly());
    QCOMPARE(editor.memText->toPlainText(), "");
}

void TestItemEditor::textModeKeepsTheLastText()
{
    TfrmUserFormGetItem editor;
    // Text mode needs no table, so nullptr is passed.
    editor.prepare(2, nullptr);
    QCOMPARE(editor.windowTitle(), "Escriba el texto a desplegar");
    QVERIFY(!editor.panFields->isEnabled() && editor.panFields->isHidden());
    QVERIFY(!editor.memText->isReadOnly());
    editor.memText->setPlainText("  Recibo de caja  ");
    editor.btnOk->click();
    // The accepted text is trimmed, but the memo keeps the blanks. The next prepare shows the
    // untrimmed text again, fully selected.
    QCOMPARE(editor.text(), "Recibo de caja");
    editor.prepare(2, nullptr);
    QCOMPARE(editor.memText->toPlainText(), "  Recibo de caja  ");
    QCOMPARE(editor.memText->textCursor().selectedText(), "  Recibo de caja  ");
}

void TestItemEditor::acceptRules_data()
{
    QTest::addColumn<bool>("formula");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    // The accept rules: text is trimmed, a blank text is refused, and a formula gets a leading "="
    // only when it lacks one. The "=" check is done after trimming, as the " =UNITPRICE;C " row
    // shows.
    QTest::newRow("text") << false << " Hola \n" << true << "Hola";
    QTest::newRow("blank") << false << "   " << false << "";
    QTest::newRow("formula without =") << true << "2+3" << true << "=2+3";
    QTest::newRow("formula with =") << true << " =UNITPRICE;C " << true << "=UNITPRICE;C";
    QTest::newRow("formula emptied") << true << "" << false << "";
}

void TestItemEditor::acceptRules()
{
    QFETCH(bool, formula);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    TfrmUserFormGetItem editor;
    // Formula rows use mode 1 with no table, so the formula check box can be used without any
    // field list.
    editor.prepare(formula ? 1 : 2, nullptr);
    if (formula) editor.chkExpression->click();
    editor.memText->setPlainText(typed);
    editor.btnOk->click();
    QCOMPARE(editor.accepted(), accepted);
    QCOMPARE(editor.text(), text);
    // result() follows accepted(), so a refused text leaves the dialog rejected rather than open.
    QCOMPARE(editor.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Cancel never accepts, even when the memo holds valid text.
    editor.prepare(2, nullptr);
    editor.memText->setPlainText("algo");
    editor.btnCancel->click();
    QVERIFY(!editor.accepted());
}

void TestItemEditor::fieldListFollowsTheTablesFields()
{
    TTable table;
    open(table, "dbase_31.dbf");
    TfrmUserFormGetItem editor;
    editor.prepare(1, &table);
    QVERIFY(listTexts(editor.lboxTableFields).contains("UNITPRICE"));
    // Same TTable object, different file. prepare must rebuild the list from the table's current
    // fields rather than keep the earlier list.
    open(table, "dbase_03_cyrillic.dbf");  // the same object, other fields
    editor.prepare(1, &table);
    QCOMPARE(listTexts(editor.lboxTableFields), (QStringList{QString::fromUtf8("ПЛОЩА"), QString::fromUtf8("ШАР")}));
    table.Close();
    // On a closed table the list comes out empty instead of keeping the last file's fields.
    editor.prepare(1, &table);
    QCOMPARE(editor.lboxTableFields->count(), 0);
}

void TestItemEditor::imageItemsAskForAFile()
{
    // The scripted service answers the file dialog that EditItem(3, ...) opens. Each answer is
    // queued before the call that uses it.
    ScriptedDialogService script;
    TfrmUserFormGetItem editor;
    script.answerOpenFile("/formas/logo.png");
    QVERIFY(editor.EditItem(3, nullptr));
    QCOMPARE(editor.text(), "/formas/logo.png");
    const FileDialogRequest asked = script.lastRequest().file;
    // Only the first "description|patterns|" pair of the filter is checked. QVERIFY2 prints the
    // whole filter if that check fails.
    QVERIFY2(asked.filter.startsWith("Gráficos|*.bmp;*.wmf;*.jpg;*.jpeg;*.png|"), qPrintable(asked.filter));
    QCOMPARE(asked.defaultSuffix, "bmp");
    // A cancelled file dialog makes EditItem return false.
    script.cancelFile();
    QVERIFY(!editor.EditItem(3, nullptr));
    QVERIFY(script.problems().isEmpty());
}

void TestItemEditor::fontListAndDefaults()
{
    TfrmUserFormGetItem editor;
    // Entry 0 is the "< Bar Code >" choice, not a real font name. Selecting it gives the memo the
    // C39HrP48DhTt family, as checked below.
    QCOMPARE(editor.cboFontName->itemText(0), "< Bar Code >");
    QVERIFY(editor.cboFontName->count() > 1);
    QVERIFY(!TfrmUserFormGetItem::defaultFamily().isEmpty());
    QCOMPARE(editor.fontName(), TfrmUserFormGetItem::defaultFamily());
    QCOMPARE(editor.fontSize(), 10);
    QCOMPARE(editor.cboTextAlignment->currentText(), "Izquierda");
    editor.cboFontName->setCurrentIndex(0);
    editor.cboFontSize->setCurrentText("24");
    editor.chkFontBold->setChecked(true);
    QCOMPARE(editor.memText->font().family(), "C39HrP48DhTt");
    QCOMPARE(editor.memText->font().pointSize(), 24);
    QVERIFY(editor.memText->font().bold());
    // Clicking chkPrinterFonts resets the name and size to the defaults. It also resets the memo's
    // font family, undoing the bar-code choice.
    editor.chkPrinterFonts->click();
    QCOMPARE(editor.fontName(), TfrmUserFormGetItem::defaultFamily());
    QCOMPARE(editor.fontSize(), 10);
    QCOMPARE(editor.memText->font().family(), TfrmUserFormGetItem::defaultFamily());
}

// QTEST_MAIN creates an application object, which the widgets in the editor need.
QTEST_MAIN(TestItemEditor)
#include "tst_item_editor.moc"
