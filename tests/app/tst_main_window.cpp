// The main window and its table session, offscreen, with every question answered by the
// scripted dialog service: opening from the dialog, the command line path and autoload,
// closing, a damaged table, what opening another table clears, the user filter and index
// boxes, edit mode, record counts, "Clarear", the report template, help, and the settings
// written at destruction. Also saves a screenshot of the window on the sample table.
#include "AppFixture.h"
#include "db/DataSetModel.h"
#include "util/IniFile.h"
#include "ui/ScriptedDialogService.h"
#include "app/SharedIni.h"
#include "ui/TDBNavigator.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "app/TfrmOpenDBTable.h"
#include "app/TfrmHelp.h"
#include "app/TfrmMain.h"
#include "app/TfrmSplashWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

using namespace qb;
using Kind = ScriptedDialogService::Kind;

// Fixture for the main window: CLIENTES holds 12 records, PROVEEDORES holds 3, and no table is
// open at the start. Each test opens what it needs.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openFromDialogSetsNamesCaptionAndDataPath();
    void cancelledDialogChangesNothing();
    void openingAnotherTableClearsTheSession();
    void unopenableTableLeavesWindowAsItWas_data();
    void unopenableTableLeavesWindowAsItWas();
    void damagedButReadableTableOpensWithWarning();
    void closeTable();
    void bareNameOpensFromCurrentFolder();
    void largeTableShowsWithoutReadingEveryRecord();
    void doubleClickOutsideEditModeDoesNothing();
    void userFilterAcceptCancelAndInvalid();
    void recordCountFollowsInsertAndDelete();
    void clarearAsksFirst();
    void cellEditsGoThroughTheEngine();
    void tableFromAnSQLiteAlias();
    void autoloadConsumesDroppedFiles();
    void settingsReadAtCreationWrittenAtDestruction();
    void reportTemplateDialog();
    void helpEntriesOpenProjectDocuments();
    void commandTextsHintsAndStates();
    void screenshotOfSampleTable();

private:
    // The absolute path of a file in the data folder.
    QString table(const QString& name) const { return m_data->path() + QLatin1Char('/') + name; }
    // A failing QVERIFY inside this helper only returns from the helper. The calling test goes on,
    // but it is already marked failed.
    void openOk(const QString& path);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;
};

// Unlike the transfer tests, init opens no table, so each test starts from the empty window.
void TestMainWindow::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->path() + QStringLiteral("/quillbrook.INI"));
    test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 12);
    test::makeTable(m_data->path(), QStringLiteral("PROVEEDORES.DBF"), 3);
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
}

// The window is destroyed before the problem check, so the settings it writes and anything it asks
// while closing are covered.
void TestMainWindow::cleanup()
{
    m_main.reset();
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    FreeSharedIni();
}

void TestMainWindow::openOk(const QString& path)
{
    QVERIFY(m_main->OpenTable(path, QString()));
}

void TestMainWindow::openFromDialogSetsNamesCaptionAndDataPath()
{
    // Before any table is opened, the data path is "./", the grid is hidden and edit mode cannot
    // be switched on.
    QCOMPARE(m_main->DataPath, QStringLiteral("./"));
    QVERIFY(!m_main->dGrdTable->isVisible());
    QVERIFY(!m_main->chkEditData->isEnabled());

    m_dialogs->answerOpenFile(table("CLIENTES.DBF"));
    // The file dialog is answered with CLIENTES, and the request is then checked for its start
    // folder and its pipe-separated list of description and pattern pairs.
    m_main->sbtnLoadTableFromDirectoryClick();
    const auto asked = m_dialogs->lastRequest();
    QCOMPARE(asked.kind, Kind::OpenFile);
    QCOMPARE(asked.file.directory, QStringLiteral("./"));
    QCOMPARE(asked.file.filterIndex, 2);
    QCOMPARE(asked.file.filter, QStringLiteral("Tabla DBase |*.DBF|Tabla Paradox|*.DB|Archivo Texto Plano|*.TXT|"
                                              "Todos los Archivos|*.*|Todas Tablas|*.DBF;*.DB;*.TXT"));

    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));
    // The folder becomes the table's database name and the new data path, while the table name is
    // only the file name.
    QCOMPARE(m_main->TblTable->DatabaseName(), m_data->path());
    QCOMPARE(m_main->DataPath, m_data->path());
    QCOMPARE(m_main->CurrentFile, table("CLIENTES.DBF"));
    QCOMPARE(m_main->SqlTableName, QStringLiteral("CLIENTES.DBF"));
    // The title puts three spaces before the bracketed full path.
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Quillbrook   [ %1 ]").arg(table("CLIENTES.DBF")));
    QVERIFY(m_main->dGrdTable->isVisible());
    QCOMPARE(m_main->gridModel()->rowCount(), 12);
    // The text is trimmed because the field comes back padded to its width.
    QCOMPARE(m_main->gridModel()->index(0, 1).data().toString().trimmed(), QStringLiteral("Cliente 1 Muñoz"));
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("12 Registros"));
    // Edit mode can now be switched on, but it stays off, so a table always opens read-only in the
    // grid.
    QVERIFY(m_main->chkEditData->isEnabled());
    QVERIFY(!m_main->chkEditData->isChecked());

    // The next dialog starts in the folder of the last table.
    m_dialogs->answerOpenFile(table("PROVEEDORES.DBF"));
    m_main->sbtnLoadTableFromDirectoryClick();
    QCOMPARE(m_dialogs->lastRequest().file.directory, m_data->path());
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("3 Registros"));
}

void TestMainWindow::cancelledDialogChangesNothing()
{
    openOk(table("CLIENTES.DBF"));
    const QString caption = m_main->windowTitle();
    m_dialogs->cancelFile();
    // An empty path sends OpenTable to the file dialog. The scripted cancel makes it return false
    // and leaves CLIENTES open.
    QVERIFY(!m_main->OpenTable(QString(), QString()));
    QCOMPARE(m_main->windowTitle(), caption);
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));
    QVERIFY(m_main->TblTable->Active());
}

void TestMainWindow::openingAnotherTableClearsTheSession()
{
    openOk(table("CLIENTES.DBF"));
    // Adds a descending index on NOMBRE, which the user sort box can then switch on.
    m_main->TblTable->AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("NOMBRE")}, true);

    // The filter CODIGO > 4 keeps codes 5 to 12, which is 8 of the 12 records.
    m_dialogs->answerInput(QStringLiteral("CODIGO > 4"));
    m_main->FiltrodeUsuario1Click();
    QVERIFY(m_main->TblTable->Filtered());
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("8 Registros"));
    // The box is enabled and ticked here to make USER_SORT the active index.
    m_main->chkSetUserSort->setEnabled(true);
    m_main->chkSetUserSort->setChecked(true);
    QCOMPARE(m_main->TblTable->IndexName(), QStringLiteral("USER_SORT"));
    // Worked example: among the filtered names "Cliente 5" to "Cliente 12", text order puts
    // "Cliente 12" before "Cliente 9" because '1' sorts before '9'. Descending order therefore
    // starts at 9.
    QCOMPARE(m_main->gridModel()->index(0, 0).data().toInt(), 9);  // "Cliente 9 ..." first: descending text order
    m_main->chkEditData->setChecked(true);
    QVERIFY(m_main->dbnavTable->button(TDBNavigator::nbInsert)->isVisibleTo(m_main.get()));
    QVERIFY(m_main->dGrdTable->editTriggers() != QAbstractItemView::NoEditTriggers);
    // Every session field is given a value other than its default, so the next open must reset
    // each one.
    m_main->FilterDefList = std::make_unique<QStringList>(QStringList{"a"});
    m_main->SortDefList = std::make_unique<QStringList>(QStringList{"b"});
    m_main->SearchExact = m_main->SortUnique = true;

    openOk(table("PROVEEDORES.DBF"));
    QVERIFY(!m_main->TblTable->Filtered());
    QVERIFY(m_main->TblTable->Filter().isEmpty());
    QVERIFY(m_main->TblTable->IndexName().isEmpty());
    QVERIFY(m_main->FilterText.isEmpty());
    QCOMPARE(int(m_main->FilterOptions), 0);
    QVERIFY(m_main->FilterDefList->isEmpty());
    QVERIFY(m_main->SortDefList->isEmpty());
    QVERIFY(!m_main->SearchExact && !m_main->SortUnique);
    QVERIFY(m_main->lblFilterInfo->text().isEmpty());
    for (QCheckBox* box : {m_main->chkSetFilter, m_main->chkSetUserSort}) {
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isEnabled());
    }
    QVERIFY(m_main->chkEditData->isEnabled());
    QVERIFY(!m_main->chkEditData->isChecked());
    // The navigator is back in browse mode: insert is hidden and refresh is shown.
    QVERIFY(!m_main->dbnavTable->button(TDBNavigator::nbInsert)->isVisibleTo(m_main.get()));
    QVERIFY(m_main->dbnavTable->button(TDBNavigator::nbRefresh)->isVisibleTo(m_main.get()));
    QCOMPARE(m_main->dGrdTable->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The first row is code 1 again, so no index is left active.
    QCOMPARE(m_main->gridModel()->index(0, 0).data().toInt(), 1);
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("3 Registros"));
}

void TestMainWindow::unopenableTableLeavesWindowAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Four ways to fail. The missing file is never written. The header is three bytes long. The
    // Paradox-named file holds 300 bytes of 0xFF. The dBASE-named file exists but is zero bytes
    // long.
    QTest::newRow("missing file") << "FALTA.DBF" << QByteArray();
    QTest::newRow("truncated header") << "CORTA.DBF" << QByteArray("\x03\x7a\x01", 3);
    QTest::newRow("garbage paradox") << "BASURA.DB" << QByteArray(300, '\xff');
    QTest::newRow("empty dBASE file") << "VACIA.DBF" << QByteArray("");
}

void TestMainWindow::unopenableTableLeavesWindowAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // Every row except the missing file writes its bytes first.
    if (name != QLatin1String("FALTA.DBF")) QVERIFY(test::writeFile(table(name), bytes));
    openOk(table("CLIENTES.DBF"));
    // Edit mode is switched on so the test can show that a failed open leaves it on.
    m_main->chkEditData->setChecked(true);
    const QString caption = m_main->windowTitle();

    // Answers the critical box that the failed open shows.
    m_dialogs->answerButton(QMessageBox::Ok);
    QVERIFY(!m_main->OpenTable(table(name), QString()));
    const auto shown = m_dialogs->lastRequest();
    QCOMPARE(shown.kind, Kind::Message);
    QCOMPARE(shown.icon, QMessageBox::Critical);
    // The message must name the file, matched regardless of case.
    QVERIFY2(shown.text.contains(name, Qt::CaseInsensitive), qPrintable(shown.text));

    QCOMPARE(m_main->windowTitle(), caption);
    QVERIFY(m_main->TblTable->Active());
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));
    QCOMPARE(m_main->DataPath, m_data->path());
    QCOMPARE(m_main->CurrentFile, table("CLIENTES.DBF"));
    QVERIFY(m_main->dGrdTable->isVisible());
    QVERIFY(m_main->chkEditData->isChecked());
    QCOMPARE(m_main->gridModel()->rowCount(), 12);
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("12 Registros"));
}

void TestMainWindow::damagedButReadableTableOpensWithWarning()
{
    test::makeTable(m_data->path(), QStringLiteral("TRUNCA.DBF"), 10);
    QFile f(table("TRUNCA.DBF"));
    // Cutting 20 bytes leaves the last record incomplete.
    QVERIFY(f.resize(f.size() - 20));  // the last record cut short
    m_dialogs->answerButton(QMessageBox::Ok);
    openOk(table("TRUNCA.DBF"));
    const auto shown = m_dialogs->lastRequest();
    QCOMPARE(shown.icon, QMessageBox::Warning);
    // The warning names the file and the count 10, while the grid and the status panel show the 9
    // complete records, so the cut record is dropped.
    QVERIFY2(shown.text.contains(QStringLiteral("TRUNCA.DBF")) && shown.text.contains(QStringLiteral("10")),
             qPrintable(shown.text));
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("9 Registros"));
    QCOMPARE(m_main->gridModel()->rowCount(), 9);
}

void TestMainWindow::closeTable()
{
    openOk(table("CLIENTES.DBF"));
    // Closing returns the window to its empty state: the bare title, the grid hidden, and both
    // edit mode and close disabled.
    m_main->mnuTableClose->trigger();
    QVERIFY(!m_main->TblTable->Active());
    QVERIFY(m_main->TblTable->TableName().isEmpty());
    QVERIFY(!m_main->dGrdTable->isVisible());
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Quillbrook"));
    QVERIFY(!m_main->chkEditData->isEnabled());
    QVERIFY(!m_main->mnuTableClose->isEnabled());
}

void TestMainWindow::bareNameOpensFromCurrentFolder()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_data->path()));
    // The current folder is restored before any check, because a failing QVERIFY returns early and
    // would otherwise leave later tests in the data folder.
    const bool opened = m_main->OpenTable(QStringLiteral("PROVEEDORES.DBF"), QString());
    QDir::setCurrent(before);
    QVERIFY(opened);
    // A bare name gives an empty database name and data path, and the title shows the name exactly
    // as it was given.
    QVERIFY(m_main->TblTable->DatabaseName().isEmpty());
    QVERIFY(m_main->DataPath.isEmpty());
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Quillbrook   [ PROVEEDORES.DBF ]"));
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("3 Registros"));
}

void TestMainWindow::largeTableShowsWithoutReadingEveryRecord()
{
    // The table has 40000 records, enough that reading all of them would show up in the cache
    // size.
    test::makeTable(m_data->path(), QStringLiteral("GRANDE.DBF"), 40000);
    openOk(table("GRANDE.DBF"));
    m_main->resize(700, 500);
    // Processing events and grabbing the window force a real paint, so the model fetches the rows
    // it displays.
    QCoreApplication::processEvents();
    // The row count is exact while no more than two chunks of rows are cached.
    m_main->grab();
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("40000 Registros"));
    QCOMPARE(m_main->gridModel()->rowCount(), 40000);
    QVERIFY2(m_main->gridModel()->cachedRows() <= 2 * DataSetModel::kChunkRows,
             qPrintable(QString::number(m_main->gridModel()->cachedRows())));
    // The end of the table is one jump away and keeps the cache bounded.
    m_main->dbnavTable->BtnClick(TDBNavigator::nbLast);
    QCOMPARE(m_main->dGrdTable->currentIndex().row(), 39999);
    QCOMPARE(m_main->gridModel()->index(39999, 0).data().toInt(), 40000);
    QVERIFY(m_main->gridModel()->cachedRows() <= 4 * DataSetModel::kChunkRows);
}

void TestMainWindow::doubleClickOutsideEditModeDoesNothing()
{
    openOk(table("CLIENTES.DBF"));
    const QRect cell = m_main->dGrdTable->visualRect(m_main->gridModel()->index(1, 1));
    // Double-clicks the centre of row 1, column 1 outside edit mode. No editor may open and the
    // table stays in browse.
    QTest::mouseDClick(m_main->dGrdTable->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(m_main->dGrdTable->viewport()->findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(m_main->TblTable->State(), dsBrowse);
    QCOMPARE(m_main->TblTable->RecNo(), 2);  // the click moved the cursor, nothing else
}

void TestMainWindow::userFilterAcceptCancelAndInvalid()
{
    openOk(table("CLIENTES.DBF"));
    m_dialogs->answerInput(QStringLiteral("CODIGO <= 3"));
    // Goes through the menu action rather than calling the slot, so the action's wiring is tested
    // too.
    m_main->FiltrodeUsuario1->trigger();
    auto asked = m_dialogs->lastRequest();
    QCOMPARE(asked.title, QStringLiteral("Definición de Filtro :"));
    QCOMPARE(asked.text, QStringLiteral("Expresión : "));
    QCOMPARE(m_main->FilterText, QStringLiteral("CODIGO <= 3"));
    QCOMPARE(m_main->lblFilterInfo->text(), QStringLiteral("CODIGO <= 3"));
    QVERIFY(m_main->chkSetFilter->isChecked() && m_main->chkSetFilter->isEnabled());
    // CODIGO <= 3 keeps 3 of the 12 rows, and the expression is also shown in the filter label.
    QCOMPARE(m_main->gridModel()->rowCount(), 3);

    // The box switches filtering off and on, keeping the text.
    m_main->chkSetFilter->setChecked(false);
    QCOMPARE(m_main->gridModel()->rowCount(), 12);
    m_main->chkSetFilter->setChecked(true);
    QCOMPARE(m_main->gridModel()->rowCount(), 3);

    // The box applies FilterText with FilterOptions (as a filter definition leaves them).
    m_main->FilterText = QStringLiteral("NOMBRE = 'cliente 1*'");
    m_main->FilterOptions = foCaseInsensitive;
    m_main->chkSetFilter->setChecked(false);
    m_main->chkSetFilter->setChecked(true);
    QCOMPARE(m_main->TblTable->FilterOptions(), TFilterOptions(foCaseInsensitive));
    QCOMPARE(m_main->gridModel()->rowCount(), 4);  // 1, 10, 11, 12
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("4 Registros"));
    // The plain CODIGO <= 3 filter is put back, so the cancel steps below start from a filtered
    // table.
    m_main->FilterText = QStringLiteral("CODIGO <= 3");
    m_main->FilterOptions = {};
    m_main->chkSetFilter->setChecked(false);
    m_main->chkSetFilter->setChecked(true);

    // Cancel: filtering off, box unchecked and disabled, the text kept as the next default.
    m_dialogs->cancelInput();
    m_main->FiltrodeUsuario1Click();
    QVERIFY(!m_main->TblTable->Filtered());
    QVERIFY(!m_main->chkSetFilter->isChecked() && !m_main->chkSetFilter->isEnabled());
    QCOMPARE(m_main->gridModel()->rowCount(), 12);
    // After a cancel, the next filter dialog opens with the kept expression as its default value.
    m_dialogs->cancelInput();
    m_main->FiltrodeUsuario1Click();
    QCOMPARE(m_dialogs->lastRequest().value, QStringLiteral("CODIGO <= 3"));

    // An expression the engine refuses: its message, no filtering, the text kept.
    m_dialogs->answerInput(QStringLiteral("CIUDADX = 'Lo*'"));
    // Answers the engine's error box for the unknown field.
    m_dialogs->answerButton(QMessageBox::Ok);
    m_main->FiltrodeUsuario1Click();
    asked = m_dialogs->lastRequest();
    QCOMPARE(asked.kind, Kind::Message);
    QVERIFY2(asked.text.contains(QStringLiteral("CIUDADX")), qPrintable(asked.text));
    QVERIFY(!m_main->TblTable->Filtered());
    QVERIFY(!m_main->chkSetFilter->isChecked());
    QCOMPARE(m_main->FilterText, QStringLiteral("CIUDADX = 'Lo*'"));
    QCOMPARE(m_main->gridModel()->rowCount(), 12);
}

void TestMainWindow::recordCountFollowsInsertAndDelete()
{
    openOk(table("CLIENTES.DBF"));
    m_main->chkEditData->setChecked(true);
    TTable* t = m_main->TblTable;
    // A record added straight through the table still updates the panel, from 12 to 13.
    t->Append();
    t->FieldByName(QStringLiteral("CODIGO"))->setAsInteger(99);
    t->Post();
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("13 Registros"));
    // Moves to the first record so the delete acts on it.
    t->First();
    m_dialogs->answerButton(QMessageBox::Ok);
    // The delete asks first. Ok removes the record, bringing both the panel and the grid back to
    // 12.
    m_main->dbnavTable->BtnClick(TDBNavigator::nbDelete);
    QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("¿Eliminar registro?"));
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("12 Registros"));
    QCOMPARE(m_main->gridModel()->rowCount(), 12);
    // Cancel keeps all 12.
    m_dialogs->answerButton(QMessageBox::Cancel);
    m_main->dbnavTable->BtnClick(TDBNavigator::nbDelete);
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("12 Registros"));
}

void TestMainWindow::cellEditsGoThroughTheEngine()
{
    openOk(table("CLIENTES.DBF"));
    m_main->chkEditData->setChecked(true);
    QAbstractItemDelegate* delegate = m_main->dGrdTable->itemDelegate();
    // A stand-alone line edit plays the part of the cell editor, and its text is handed to the
    // grid's delegate.
    QLineEdit editor(m_main.get());
    const QModelIndex name = m_main->gridModel()->index(2, 1);
    editor.setText(QStringLiteral("Íñigo Peña"));
    delegate->setModelData(&editor, m_main->gridModel(), name);
    QCOMPARE(m_main->gridModel()->index(2, 1).data().toString().trimmed(), QStringLiteral("Íñigo Peña"));
    // A valid text for a text field is stored without any message.
    QCOMPARE(m_dialogs->requests().size(), 0);

    const QModelIndex code = m_main->gridModel()->index(2, 0);
    editor.setText(QStringLiteral("no es un número"));
    m_dialogs->answerButton(QMessageBox::Ok);
    // Text that is not a number, written to the integer code, raises a critical box. Row 2 keeps
    // its code of 3.
    delegate->setModelData(&editor, m_main->gridModel(), code);
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    QCOMPARE(m_main->gridModel()->index(2, 0).data().toInt(), 3);
    // The rejected code did not discard the earlier name change. Post writes it and returns the
    // table to browse.
    QCOMPARE(m_main->TblTable->State(), dsEdit);       // the name waits in the edit buffer
    m_main->TblTable->Post();
    QCOMPARE(m_main->TblTable->State(), dsBrowse);
}

// "Cargar Tabla desde Base de Datos": the alias dialog lists the aliases of the aliases
// file and the tables of the one chosen; the table opens in the grid and edits reach the
// database file.
void TestMainWindow::tableFromAnSQLiteAlias()
{
    // The empty file is created inside a block so the QFile closes before the alias uses it.
    const QString dbPath = m_home->path() + QStringLiteral("/conta.sqlite");
    {
        QFile empty(dbPath);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    QFile aliases(m_home->path() + QStringLiteral("/aliases.ini"));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    aliases.write(QStringLiteral("[CONTA]\r\nType=SQLITE\r\nPath=%1\r\n").arg(dbPath).toUtf8());
    aliases.close();
    Session().setAliasFile(aliases.fileName());
    // Each statement runs in its own query on the CONTA alias, creating CUENTAS with two rows in
    // insertion order.
    for (const char* sql : {"CREATE TABLE CUENTAS (CODIGO INTEGER PRIMARY KEY, NOMBRE VARCHAR(30))",
                            "INSERT INTO CUENTAS VALUES (101, 'Caja')", "INSERT INTO CUENTAS VALUES (102, 'Bancos')"}) {
        TQuery q;
        q.setDatabaseName(QStringLiteral("CONTA"));
        q.SQL().append(QString::fromLatin1(sql));
        q.ExecSQL();
    }

    // Queued because the alias dialog blocks until it closes. The checks and the OK press run from
    // inside it.
    QTimer::singleShot(0, m_main.get(), [this] {
        auto* dlg = m_main->findChild<TfrmOpenDBTable*>();
        QVERIFY(dlg);
        // CONTA is the only alias, and the dialog starts with it selected.
        QCOMPARE(dlg->cboAliasName->currentText(), QStringLiteral("CONTA"));
        dlg->cboAliasNameChange(); // what choosing the alias in the list does
        // CUENTAS is the only table of the alias, and it fills the name box.
        QCOMPARE(dlg->edtTableName->text(), QStringLiteral("CUENTAS"));
        dlg->btnOkClick();
    });
    m_main->sbtnLoadTableFromDataBaseClick();
    QCOMPARE(m_main->TblTable->DatabaseName(), QStringLiteral("CONTA"));
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CUENTAS"));
    QCOMPARE(m_main->DataPath, QStringLiteral("./"));   // an alias is no folder for the table dialog
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("2 Registros"));
    // Row 1 is the second row inserted, code 102.
    QCOMPARE(m_main->gridModel()->index(1, 1).data().toString(), QStringLiteral("Bancos"));

    m_main->chkEditData->setChecked(true);
    QLineEdit editor(m_main.get());
    editor.setText(QStringLiteral("Caja chica"));
    m_main->dGrdTable->itemDelegate()->setModelData(&editor, m_main->gridModel(), m_main->gridModel()->index(0, 1));
    m_dialogs->answerButton(QMessageBox::Yes);            // "¿Grabar los cambios del registro?"
    // Closing with an unsaved edit asks whether to save it, and the queued Yes commits it.
    m_main->CloseTable();
    TQuery check;
    check.setDatabaseName(QStringLiteral("CONTA"));
    // A separate query reads the stored row back, proving the edit reached the SQLite file.
    check.SQL().append(QStringLiteral("SELECT NOMBRE FROM CUENTAS WHERE CODIGO = 101"));
    check.Open();
    QCOMPARE(check.Fields(0)->AsString(), QStringLiteral("Caja chica"));
    check.Close();
    // The alias file is cleared at the end so later tests do not see CONTA.
    Session().setAliasFile(QString());
}

void TestMainWindow::clarearAsksFirst()
{
    openOk(table("CLIENTES.DBF"));
    // Cancel answers the question and leaves all 12 records.
    m_dialogs->answerButton(QMessageBox::Cancel);
    m_main->mnuEditEmptyTable->trigger();
    const auto asked = m_dialogs->lastRequest();
    QCOMPARE(asked.text, QStringLiteral("Eliminar todos los registros ?"));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(m_main->TblTable->RecordCount(), 12);

    m_dialogs->answerButton(QMessageBox::Yes);
    // Yes empties the table, which stays open and is not left in exclusive mode.
    m_main->mnuEditEmptyTable->trigger();
    QVERIFY(m_main->TblTable->Active());
    QVERIFY(!m_main->TblTable->Exclusive());
    QCOMPARE(m_main->TblTable->RecordCount(), 0);
    QCOMPARE(m_main->gridModel()->rowCount(), 0);
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("0 Registros"));
}

void TestMainWindow::autoloadConsumesDroppedFiles()
{
    const QString agreed = m_home->path() + QStringLiteral("/autocarga.txt");
    // The answered path is the file the window then polls.
    m_dialogs->answerInput(agreed);
    m_main->mnuAutoLoad->trigger();
    const auto asked = m_dialogs->lastRequest();
    QCOMPARE(asked.title, QStringLiteral("Quillbrook"));
    QCOMPARE(asked.text, QStringLiteral("Archivo de Autocarga "));
    QVERIFY(m_main->mnuAutoLoad->isChecked());
    QVERIFY(m_main->tmrAutoLoad->isActive());
    // The file is polled once every 1000 ms.
    QCOMPARE(m_main->tmrAutoLoad->interval(), 1000);

    // Only the first line counts; the whole file is consumed on the next tick.
    QVERIFY(test::writeFile(agreed, (table("PROVEEDORES.DBF") + "\r\n" + table("CLIENTES.DBF") + "\r\n").toUtf8()));
    // Waits up to 5000 ms for the window to delete the dropped file.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(agreed), 5000);
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("PROVEEDORES.DBF"));
    // Loading from a dropped file shows the notice window, kept on top, with its process button
    // visible and its progress bar hidden.
    QVERIFY(m_main->noticeWindow());
    QVERIFY(m_main->noticeWindow()->isVisible());
    QVERIFY(m_main->noticeWindow()->btnProcess->isVisible());
    QVERIFY(!m_main->noticeWindow()->pbarLoading->isVisible());
    QVERIFY(m_main->noticeWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // A writer on the old desktop writes the path in Windows-1252.
    const QString accented = m_data->path() + QStringLiteral("/Año");
    QVERIFY(QDir().mkpath(accented));
    test::makeTable(accented, QStringLiteral("CAÑAS.DBF"), 2);
    // Latin-1 bytes stand in for the single-byte path, and the accented folder and table name must
    // still be found.
    QVERIFY(test::writeFile(agreed, (accented + QStringLiteral("/CAÑAS.DBF")).toLatin1()));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(agreed), 5000);
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CAÑAS.DBF"));
    QCOMPARE(m_main->DataPath, accented);
    // Reopens PROVEEDORES so the next step starts from a known table.
    QVERIFY(m_main->OpenTable(table("PROVEEDORES.DBF"), QString()));

    // A file naming a table that cannot be opened is consumed all the same.
    QVERIFY(test::writeFile(agreed, (table("NOEXISTE.DBF") + "\n").toUtf8()));
    // Answers the error box for the missing table.
    m_dialogs->answerButton(QMessageBox::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(agreed), 5000);
    QVERIFY(m_dialogs->lastRequest().text.contains(QStringLiteral("NOEXISTE.DBF")));
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("PROVEEDORES.DBF"));

    // A file that cannot be read stays in place and is reported once, not on every tick.
    QVERIFY(QDir().mkpath(agreed));
    m_dialogs->answerButton(QMessageBox::Ok);
    const int asked0 = m_dialogs->requests().size();
    // Waits for exactly one new request, the read error.
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->requests().size(), asked0 + 1, 5000);
    QVERIFY(m_dialogs->lastRequest().text.contains(QStringLiteral("No se puede leer el archivo de autocarga")));
    // 2200 ms spans at least two more ticks, and the request count must not grow.
    QTest::qWait(2200);
    QCOMPARE(m_dialogs->requests().size(), asked0 + 1);
    QVERIFY(QFileInfo::exists(agreed));
    // The folder is removed so the next step can write a file at the same path.
    QVERIFY(QDir(agreed).removeRecursively());

    // Unchecked: files stay where they are.
    m_main->mnuAutoLoad->trigger();
    // The timer stops as soon as the option is unchecked.
    QVERIFY(!m_main->mnuAutoLoad->isChecked());
    QVERIFY(!m_main->tmrAutoLoad->isActive());
    QVERIFY(test::writeFile(agreed, table("CLIENTES.DBF").toUtf8()));
    // 1300 ms is longer than one tick, yet the file stays in place and the table does not change.
    QTest::qWait(1300);
    QVERIFY(QFileInfo::exists(agreed));
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("PROVEEDORES.DBF"));
}

void TestMainWindow::settingsReadAtCreationWrittenAtDestruction()
{
    // First run: the window of init() wrote nothing yet; destroying it writes both keys.
    const QString iniPath = m_home->path() + QStringLiteral("/quillbrook.INI");
    // No INI exists while the first window is alive.
    QVERIFY(!QFileInfo::exists(iniPath));
    m_main.reset();
    IniFile ini(iniPath);
    // The data path is written as "./" because no table was opened, and the template key is
    // written as well.
    QCOMPARE(ini.readString("Quillbrook", "CurrDataPath", "?"), QStringLiteral("./"));
    QVERIFY(ini.valueExists("Quillbrook", "CurrReportTemplate"));

    // Keys and sections are written in other letter cases, so reading them must ignore case.
    ini.writeString("quillbrook", "currdatapath", m_data->path());
    ini.writeString("QUILLBROOK", "CurrReportTemplate", "/plantillas/carta.rtf");
    m_main = std::make_unique<TfrmMain>();
    QCOMPARE(m_main->DataPath, m_data->path());
    QCOMPARE(m_main->ReportTemplate, QStringLiteral("/plantillas/carta.rtf"));
    m_dialogs->answerOpenFile(table("CLIENTES.DBF"));
    // The new window's file dialog starts in the data path it read at creation.
    m_main->sbtnLoadTableFromDirectoryClick();
    QCOMPARE(m_dialogs->lastRequest().file.directory, m_data->path());
    QVERIFY(QDir().mkpath(m_home->path() + "/otra"));
    test::makeTable(m_home->path() + "/otra", QStringLiteral("OTRA.DBF"), 1);
    // Opening a table in another folder changes the data path that is written at destruction.
    openOk(m_home->path() + "/otra/OTRA.DBF");
    m_main.reset();
    QCOMPARE(ini.readString("Quillbrook", "CurrDataPath", "?"), m_home->path() + "/otra");
    // The section still has exactly two keys, so the keys written in other cases were replaced,
    // not duplicated.
    QCOMPARE(ini.readSection("Quillbrook").size(), 2);  // replaced in place, not added
}

void TestMainWindow::reportTemplateDialog()
{
    // With false, the template is set from the given path without any dialog.
    QVERIFY(m_main->SelectReportTemplate(QStringLiteral("/plantillas/carta.doc"), false));
    QCOMPARE(m_main->ReportTemplate, QStringLiteral("/plantillas/carta.doc"));
    QCOMPARE(m_dialogs->requests().size(), 0);

    m_dialogs->answerOpenFile(QStringLiteral("/otras/nueva.rtf"), 1);
    m_main->mnuSetReportTemplate->trigger();
    auto asked = m_dialogs->lastRequest().file;
    // The dialog starts in the current template's folder, with a trailing slash, and preselects
    // the template file.
    QCOMPARE(asked.directory, QStringLiteral("/plantillas/"));
    QCOMPARE(asked.fileName, QStringLiteral("/plantillas/carta.doc"));
    QCOMPARE(asked.filterIndex, 2);
    QCOMPARE(asked.defaultSuffix, QStringLiteral("dot"));
    QVERIFY(asked.promptCreate);
    QCOMPARE(asked.filter, QStringLiteral(
        "Texto Enriquecido|*.rtf|Documentos Word|*.doc;*.docx|Texto Plano|*.txt|Documentos OpenDocument|*.odt"));
    // The file picked in the dialog becomes the new template.
    QCOMPARE(m_main->ReportTemplate, QStringLiteral("/otras/nueva.rtf"));

    // A template with no folder makes the dialog start in "./". A cancel returns false and keeps
    // the old name.
    m_main->ReportTemplate = QStringLiteral("sinruta.doc");
    m_dialogs->cancelFile();
    QVERIFY(!m_main->SelectReportTemplate(m_main->ReportTemplate, true));
    QCOMPARE(m_dialogs->lastRequest().file.directory, QStringLiteral("./"));
    QCOMPARE(m_main->ReportTemplate, QStringLiteral("sinruta.doc"));
}

void TestMainWindow::helpEntriesOpenProjectDocuments()
{
    QList<QUrl> opened;
    // Every URL is recorded instead of opened, so no browser starts during the test.
    m_main->setUrlOpener([&](const QUrl& url) { opened << url; return true; });
    const QString folder = TfrmMain::helpFolder();
    // With the help folder missing, the SQL help reports the missing sql-tutorial.html and opens
    // nothing.
    QDir(folder).removeRecursively();
    m_dialogs->answerButton(QMessageBox::Ok);
    m_main->mnuSQLHelp->trigger();
    QVERIFY(opened.isEmpty());
    QVERIFY(m_dialogs->lastRequest().text.contains(QStringLiteral("sql-tutorial.html")));

    QVERIFY(QDir().mkpath(folder));
    // Both help documents are written as minimal HTML pages.
    for (const char* f : {TfrmMain::kSqlTutorialFile, TfrmMain::kSqlReferenceFile})
        QVERIFY(test::writeFile(folder + QLatin1Char('/') + QLatin1String(f), "<html></html>"));
    // The tutorial opens in the program's own help window, and LocalSQL1 switches that window to
    // the reference.
    m_main->mnuSQLHelp->trigger();
    QVERIFY(m_main->helpWindow() && m_main->helpWindow()->isVisible());
    QCOMPARE(m_main->helpWindow()->documentPath(), folder + QStringLiteral("/sql-tutorial.html"));
    m_main->LocalSQL1->trigger();
    QCOMPARE(m_main->helpWindow()->documentPath(), folder + QStringLiteral("/sql-reference.html"));
    QDir(folder).removeRecursively();
    QVERIFY(opened.isEmpty());   // shown by the program itself, no browser needed
}

void TestMainWindow::commandTextsHintsAndStates()
{
    const QStringList hints{"Cargar Tabla desde Base de Datos", "Cargar Tabla desde directorio", "Graficar datos !",
                            "Diseñador de Formas", "Consulta SQL", "Llenar Datos en Campos", "Ordenar Registros",
                            "Buscar Registro", "Definir Filtro de Datos", "Imprimir Columnas",
                            "Impresión de Reportes Personalizados", "Reporte"};
    const auto buttons = m_main->toolButtons();
    // There are 12 toolbar buttons, each 25 by 25, with their hints in order and placed from left
    // to right.
    QCOMPARE(buttons.size(), 12);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(buttons[i]->toolTip(), hints[i]);
        QCOMPARE(buttons[i]->size(), QSize(25, 25));
        if (i > 0) QVERIFY(buttons[i - 1]->x() < buttons[i]->x());
    }
    QCOMPARE(m_main->mnuTableFromDataBase->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    QCOMPARE(m_main->mnuTableFromDirectory->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QVERIFY(!m_main->mnuSQLBrowser->isEnabled());
    QVERIFY(m_main->mnuTableFromDataBase->isEnabled());
    QVERIFY(m_main->sbtnLoadTableFromDataBase->isEnabled());
    QVERIFY(m_main->sbtnLoadTableFromDirectory->isEnabled());
    QCOMPARE(m_main->statusPanel(0)->width(), 150);
    QCOMPARE(m_main->statusPanel(1)->width(), 200);
    QCOMPARE(m_main->dbnavTable->button(TDBNavigator::nbLast)->toolTip(), QStringLiteral("Ultimo registro"));
    QCOMPARE(m_main->chkSetUserSort->toolTip(), QStringLiteral("Activa/Desactiva Indice"));
    QCOMPARE(m_main->chkSetFilter->toolTip(), QStringLiteral("Activa/Desactiva Filtro"));

    // The printer set-up goes through the seam.
    m_dialogs->answerPrinter(false);
    // The printer request is declined through the scripted seam, and it must be recorded as a
    // printer request.
    m_main->mnuPrinter->trigger();
    QCOMPARE(m_dialogs->lastRequest().kind, Kind::Printer);
}

void TestMainWindow::screenshotOfSampleTable()
{
    // Uses the sample table from the source tree when it exists, and otherwise the generated
    // CLIENTES.
    const QString sample = QStringLiteral(QB_TEST_SOURCE_DIR "/../samples/CLIENTES.DBF");
    const QString path = QFileInfo::exists(sample) ? QFileInfo(sample).absoluteFilePath() : table("CLIENTES.DBF");
    openOk(path);
    QCoreApplication::processEvents();
    // Without saved settings: three quarters of the work area.
    const QRect area = m_main->screen()->availableGeometry();
    // Worked example: an available area of 1920 by 1040 gives a window of 1440 by 780.
    QCOMPARE(m_main->size(), QSize(area.width() * 3 / 4, area.height() * 3 / 4));
    QCOMPARE(m_main->gridModel()->rowCount(), m_main->TblTable->RecordCount());
    // Screenshots are saved to the temporary folder in three states: opened, filtered in edit
    // mode, and closed.
    const QImage shot = m_main->grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QDir::tempPath() + QStringLiteral("/quillbrook-main.png")));
    m_main->chkEditData->setChecked(true);
    m_dialogs->answerInput(QStringLiteral("CODIGO <= 5"));
    m_main->FiltrodeUsuario1Click();
    QCoreApplication::processEvents();
    // The filter CODIGO <= 5 leaves 5 rows.
    QCOMPARE(m_main->gridModel()->rowCount(), 5);
    QVERIFY(m_main->grab().toImage().save(QDir::tempPath() + QStringLiteral("/quillbrook-filtered.png")));
    m_main->CloseTable();
    QCoreApplication::processEvents();
    QVERIFY(m_main->grab().toImage().save(QDir::tempPath() + QStringLiteral("/quillbrook-empty.png")));
}

// Creates the application and runs each private slot, with init() and cleanup() around every test
// and every data row.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
