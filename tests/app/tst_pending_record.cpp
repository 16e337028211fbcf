// A record in edit in the main window's grid when the window closes or another table is
// opened: the question "¿Grabar los cambios del registro?" and what each answer leaves in
// the table file (read back with a fresh TTable); "+" in the main window's navigator.
#include "AppFixture.h"
#include "db/DataSetModel.h"
#include "ui/FieldEditorDelegate.h"
#include "ui/GridEditSession.h"
#include "ui/ScriptedDialogService.h"
#include "app/SharedIni.h"
#include "ui/TDBNavigator.h"
#include "db/TTable.h"
#include "app/TfrmMain.h"

#include <QCheckBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace qb;

// Each test starts from init, which gives it its own temporary home, data folder, dialog service
// and main window showing CLIENTES.DBF in edit mode; cleanup tears these down.
class TestPendingRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closingTheWindowAsks_data();
    void closingTheWindowAsks();
    void openingAnotherTableAsks();
    void unchangedRecordIsNotAskedFor();
    void newRecordFromTheNavigator();

private:
    // Absolute path of a table file inside this test's data folder.
    QString table(const QString& name) const { return m_data->path() + QLatin1Char('/') + name; }
    void typeName(int row, const QString& text);
    QString storedName(int recNo) const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;
};

void TestPendingRecord::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    // The environment variable points at this test's own home, and the shared INI is created there
    // before TfrmMain is built.
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->path() + QStringLiteral("/quillbrook.INI"));
    // CLIENTES.DBF gets 5 records and PROVEEDORES.DBF gets 3; later checks rely on those counts.
    test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 5);
    test::makeTable(m_data->path(), QStringLiteral("PROVEEDORES.DBF"), 3);
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    QVERIFY(m_main->OpenTable(table(QStringLiteral("CLIENTES.DBF")), QString()));
    // Grid editing is switched on; typeName and the navigator test edit through the grid.
    m_main->chkEditData->setChecked(true);
}

void TestPendingRecord::cleanup()
{
    // The window goes first, so any question it asks while closing reaches the service before its
    // problems are checked.
    m_main.reset();
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    // Pairs with CreateSharedIni in init.
    FreeSharedIni();
}

void TestPendingRecord::typeName(int row, const QString& text)
{
    QTableView* grid = m_main->dGrdTable;
    // Grid rows are 0-based while record numbers start at 1, so row 1 is record 2; column 1 is the
    // name column.
    grid->setCurrentIndex(m_main->gridModel()->index(row, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = m_main->gridEdit()->delegate()->openEditor();
    QVERIFY(editor);
    // Ctrl+A selects the old text so the typed text replaces it rather than adding to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    // The text stays in the open editor: closing must take it too.
}

// A separate TTable opened on the file shows what was actually written, not what the main window
// holds in its buffer.
QString TestPendingRecord::storedName(int recNo) const
{
    TTable t;
    t.setDatabaseName(m_data->path());
    t.setTableName(QStringLiteral("CLIENTES.DBF"));
    t.Open();
    t.setRecNo(recNo);
    return t.FieldByName(QStringLiteral("NOMBRE"))->AsString().trimmed();
}

void TestPendingRecord::closingTheWindowAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    // Yes writes the typed name and the window closes. No keeps the stored name and closes. Cancel
    // keeps both the name and the window open.
    QTest::newRow("Sí") << int(QMessageBox::Yes) << true << "Nuevo nombre";
    QTest::newRow("No") << int(QMessageBox::No) << true << "Cliente 2 Muñoz";
    QTest::newRow("Cancelar") << int(QMessageBox::Cancel) << false << "Cliente 2 Muñoz";
}

void TestPendingRecord::closingTheWindowAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    typeName(1, QStringLiteral("Nuevo nombre"));
    m_dialogs->answerButton(QMessageBox::StandardButton(answer));
    QCOMPARE(m_main->close(), closes);
    const auto asked = m_dialogs->lastRequest();
    QCOMPARE(asked.text, QStringLiteral("¿Grabar los cambios del registro?"));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(storedName(2), stored);
    if (!closes) {
        // The record is still in edit with the typed name, in the grid that has the focus.
        QCOMPARE(m_main->TblTable->State(), dsEdit);
        QCOMPARE(m_main->gridModel()->index(1, 1).data().toString().trimmed(), QStringLiteral("Nuevo nombre"));
        // Cancelling the edit leaves no pending record when cleanup destroys the window.
        m_main->TblTable->Cancel();
    }
}

void TestPendingRecord::openingAnotherTableAsks()
{
    typeName(0, QStringLiteral("Primero"));
    m_dialogs->answerButton(QMessageBox::Cancel);
    // With Cancel, OpenTable returns false and CLIENTES.DBF stays open with its record still in
    // edit.
    QVERIFY(!m_main->OpenTable(table(QStringLiteral("PROVEEDORES.DBF")), QString()));
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));
    QCOMPARE(m_main->TblTable->State(), dsEdit);

    m_dialogs->answerButton(QMessageBox::Yes);
    // With Yes, the record is written before PROVEEDORES.DBF opens; grid row 0 is record 1.
    QVERIFY(m_main->OpenTable(table(QStringLiteral("PROVEEDORES.DBF")), QString()));
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("PROVEEDORES.DBF"));
    QCOMPARE(storedName(1), QStringLiteral("Primero"));
    // One question for each of the two OpenTable attempts.
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 2);
}

void TestPendingRecord::unchangedRecordIsNotAskedFor()
{
    // Edit mode entered without changing a value must close without any question.
    m_main->dbnavTable->BtnClick(TDBNavigator::nbEdit);
    QCOMPARE(m_main->TblTable->State(), dsEdit);
    QVERIFY(m_main->close());
    QCOMPARE(m_dialogs->requests().size(), 0);
}

// "Adicionar registro": the new row shows last with CODIGO in edit; ✗ drops it unwritten.
void TestPendingRecord::newRecordFromTheNavigator()
{
    DataSetModel* model = m_main->gridModel();
    // The insert adds a sixth row, and the current cell is row 5, column 0.
    m_main->dbnavTable->BtnClick(TDBNavigator::nbInsert);
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(m_main->dGrdTable->currentIndex(), model->index(5, 0));
    QWidget* editor = m_main->gridEdit()->delegate()->openEditor();
    QVERIFY(editor);
    QTest::keyClicks(editor, "77");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(model->index(5, 0).data().toString(), QStringLiteral("77"));
    // Row 4 still shows the fifth record's code, so the new row comes after the existing ones.
    QCOMPARE(model->index(4, 0).data().toString(), QStringLiteral("5"));
    // Cancel removes the unsaved row; the file still holds 5 records after the window closes.
    m_main->dbnavTable->BtnClick(TDBNavigator::nbCancel);
    QCOMPARE(model->rowCount(), 5);
    QVERIFY(m_main->close());
    TTable t;
    t.setDatabaseName(m_data->path());
    t.setTableName(QStringLiteral("CLIENTES.DBF"));
    t.Open();
    QCOMPARE(t.RecordCount(), 5);
}

QTEST_MAIN(TestPendingRecord)
#include "tst_pending_record.moc"
