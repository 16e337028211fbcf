// Commands of the main and query windows as a new user meets them: every enabled action and
// button does something visible (commands not built yet are disabled), "Usar Indice"
// follows a USER_SORT order, the record count follows the rows shown after a refused
// filter, the alias dialog tells tables of the same base name apart and opens the one
// chosen without moving the data folder, help shows in the program's own window, and the
// main window's first size and its remembered size and position.
#include "AppFixture.h"
#include "db/DataSetModel.h"
#include "util/IniFile.h"
#include "dialogs/MultiInputBox.h"
#include "ui/QtDialogService.h"
#include "ui/ScriptedDialogService.h"
#include "app/SharedIni.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"
#include "db/TQuery.h"
#include "util/TScripFile.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "query/TableAdm.h"
#include "app/TfrmHelp.h"
#include "app/TfrmMain.h"
#include "app/TfrmOpenDBTable.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

using namespace qb;

namespace {

// What a command can visibly change: questions asked, windows shown, the caption and status
// texts, the current record, the table's state and the data sources' signals.
struct Footprint {
    // Number of questions the scripted dialog service had recorded when the snapshot was taken, so
    // a command that only asks something still differs from its before state.
    int requests = 0;
    // One "objectName/windowTitle" entry per visible top-level window, sorted so that the order
    // topLevelWidgets() returns them in cannot make two equal snapshots compare unequal.
    QStringList windows;
    // Caption, both status panels, whether the table is open, its current row, and the auto-load
    // and edit-mode checks, joined with '|' into one string so a single comparison covers them
    // all.
    QString text;
    // The defaulted operator compares the three members one by one, which is what the before/after
    // check in the main-window test relies on.
    bool operator==(const Footprint&) const = default;
};

// Collects every leaf action reachable from the window's menu bars and from the QMenu objects that
// are its direct children, walking into submenus; separators and submenu-owning actions are left
// out because triggering them runs no command.
QList<QAction*> allActions(QWidget* root)
{
    QList<QAction*> out;
    // Held in a std::function so the lambda can call itself for nested submenus.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) walk(a->menu());
            else out << a;
        }
    };
    // A menu bar's own actions only open their menus, so only those menus are walked, never the
    // bar actions themselves.
    for (QMenuBar* bar : root->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu()) walk(a->menu());
    // Only QMenu objects that are direct children of root are walked here, on top of those reached
    // through the menu bars.
    for (QMenu* popup : root->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) walk(popup);
    return out;
}

// Buttons a user can click (check boxes are switches, a grid's corner button selects).
QList<QAbstractButton*> commandButtons(QWidget* root)
{
    QList<QAbstractButton*> out;
    // Check boxes are skipped, as are buttons whose parent is an item view such as the grid's
    // corner button; isVisibleTo(root) keeps only buttons that would show with root, even before
    // root itself is shown.
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QAbstractItemView*>(b->parentWidget()) && b->isVisibleTo(root))
            out << b;
    return out;
}

// Rejects every modal dialog that comes up while `command` runs; true when one did.
bool runRejectingDialogs(const std::function<void()>& command)
{
    // Set from inside the timer's slot, which runs while the command is still executing.
    bool sawDialog = false;
    QTimer poll;
    // A modal dialog runs its own event loop, so this timer keeps firing inside it every 20 ms and
    // can dismiss it, which lets the blocked command return.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            sawDialog = true;
            // A QDialog is rejected so it returns as if the user cancelled; any other modal widget
            // is simply closed.
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
        }
    });
    // Started before the command because the command may block inside a dialog's exec() until the
    // timer rejects it.
    poll.start();
    command();
    // Flushes events the command posted so the after-snapshot sees their effect; the local timer
    // stops when it goes out of scope.
    QCoreApplication::processEvents();
    return sawDialog;
}

} // namespace

// Exercises the main window and the query window through their menus, buttons and dialogs, each
// test slot starting from the fresh folders and settings built in init().
class TestMainCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyEnabledCommandOfTheMainWindowDoesSomething();
    void everyEnabledCommandOfTheQueryWindowDoesSomething();
    void usarIndiceFollowsAUserSortOrder();
    void countFollowsTheRowsShownAfterARefusedFilter_data();
    void countFollowsTheRowsShownAfterARefusedFilter();
    void aliasDialogTellsTablesApartAndKeepsTheDataFolder();
    void helpShowsInItsOwnWindow();
    void mainWindowSizeAndPosition();
    void printerSetupSaysAceptar();

private:
    // Snapshot of what a command on the main window can visibly change, compared before and after
    // each command.
    Footprint footprint(TfrmMain& w) const;
    // Full path of a table file inside this test's data folder.
    QString table(const QString& name) const { return m_data->filePath(name); }

    // Per-test temporary folders: m_home is published as QUILLBROOK_HOME and holds the settings,
    // m_data holds the tables; replacing the pointers in init() removes the previous test's
    // folders.
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    // The scripted dialog service that records every question and hands out queued answers; its
    // request list drives the footprints and its problems() are checked in cleanup().
    std::unique_ptr<ScriptedDialogService> m_dialogs;
};

void TestMainCommands::init()
{
    // The home folder is created first because the environment variable and the settings file
    // below both point into it.
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    // Set before the settings file is created or any window reads it.
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    // Shared settings live in the fresh home folder, so no test inherits window positions or
    // options from another.
    CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
    // Twelve records: the filter test expects "12 Registros" back, and the command tests put the
    // cursor on record 6 so it has records on both sides.
    test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 12);
    m_dialogs = std::make_unique<ScriptedDialogService>();
}

void TestMainCommands::cleanup()
{
    // Any problem the scripted service collected during the test, for example a question it was
    // not prepared to answer, fails the test with all of them listed one per line.
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    // The alias test points the session at a file in its own home folder; clearing it keeps that
    // alias from reaching the next test.
    Session().setAliasFile(QString());
    // Pairs with CreateSharedIni() in init().
    FreeSharedIni();
}

Footprint TestMainCommands::footprint(TfrmMain& w) const
{
    Footprint f;
    // Only the count is kept; the requests themselves are cleared after each command.
    f.requests = int(m_dialogs->requests().size());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) f.windows << top->objectName() + QLatin1Char('/') + top->windowTitle();
    // Sorted so the comparison ignores the order of the top-level widget list.
    f.windows.sort();
    // The current row is left empty when the table is closed, so closing the table still changes
    // the string through the active flag.
    f.text = w.windowTitle() + QLatin1Char('|') + w.statusPanel(0)->text() + QLatin1Char('|')
             + w.statusPanel(1)->text() + QLatin1Char('|') + QString::number(w.TblTable->Active())
             + QLatin1Char('|') + (w.TblTable->Active() ? QString::number(w.TblTable->currentRow()) : QString())
             + QLatin1Char('|') + QString::number(w.mnuAutoLoad->isChecked()) + QLatin1Char('|')
             + QString::number(w.chkEditData->isChecked());
    return f;
}

void TestMainCommands::everyEnabledCommandOfTheMainWindowDoesSomething()
{
    TfrmMain w;
    // Stubbed to report success without opening anything, so commands that open a link count as
    // having acted without starting a browser.
    w.setUrlOpener([](const QUrl&) { return true; });
    QList<QObject*> commands;
    for (QAction* a : allActions(&w)) commands << a;
    for (QAbstractButton* b : commandButtons(&w)) commands << b;
    // A floor on the collected commands, so a window whose menus were not found cannot pass with
    // an almost empty loop.
    QVERIFY(commands.size() > 40);
    QStringList idle;
    int tried = 0;
    for (QObject* command : commands) {
        // Every command meets an open table in edit mode, its cursor in the middle.
        w.show();
        // A previous command may have closed the table, so it is reopened before the next command
        // is tried.
        if (!w.TblTable->Active()) QVERIFY(w.OpenTable(table(QStringLiteral("CLIENTES.DBF")), QString()));
        w.chkEditData->setChecked(true);
        // Record 6 of 12 sits in the middle, so moving to the first, previous, next or last record
        // each changes the current row.
        w.TblTable->setRecNo(6);
        auto* action = qobject_cast<QAction*>(command);
        auto* button = qobject_cast<QAbstractButton*>(command);
        const bool enabled = action ? action->isEnabled() && action->isVisible()
                                    : button->isEnabled() && button->isVisible();
        // Disabled or hidden commands are not tried; the check below only asks that the enabled
        // ones act.
        if (!enabled) continue;
        ++tried;
        // New spies for each command, so signals from earlier commands are not counted.
        QSignalSpy data(w.DSTable, &TDataSource::dataChanged);
        QSignalSpy record(w.DSTable, &TDataSource::recordChanged);
        const Footprint before = footprint(w);
        const bool dialog = runRejectingDialogs([&] {
            if (action) action->trigger();
            else button->click();
        });
        const Footprint after = footprint(w);
        // A command counts as idle only if no dialog came up, the snapshot is unchanged and the
        // data source sent neither signal.
        if (!dialog && before == after && data.isEmpty() && record.isEmpty())
            idle << (action ? action->text() : QString::fromLatin1(button->metaObject()->className()) + QLatin1Char(' ') + button->objectName() + QLatin1Char(' ') + button->toolTip() + button->text());
        // Forgets this command's questions and any answers left over, so the next command starts
        // from an empty record.
        m_dialogs->clear();
        // A help window left open would make the next help command change nothing visible and be
        // reported as idle.
        if (TfrmHelp* help = w.helpWindow()) help->close();
    }
    // A second floor: more than ten commands must really have been tried, not just collected.
    QVERIFY(tried > 10);
    QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("enabled and doing nothing: ") + idle.join(QStringLiteral(", "))));
}

void TestMainCommands::everyEnabledCommandOfTheQueryWindowDoesSomething()
{
    // The query window takes its saved queries from a file in the home folder.
    TScripFile script(m_home->filePath(QStringLiteral("quillbrook.rpt")));
    TfrmTableAdm w(nullptr, nullptr);
    w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(), &script,
                      QStringLiteral("Consultas"), 0);
    // The query is run once so the grid has rows before any command is tried.
    w.sbtnExecSQLClick();
    QVERIFY(w.QryData->Active());
    QList<QObject*> commands;
    for (QAction* a : allActions(&w)) commands << a;
    for (QAbstractButton* b : commandButtons(&w)) commands << b;
    QStringList idle;
    for (QObject* command : commands) {
        // A command may have closed the query; it is run again so every command sees open data.
        if (!w.QryData->Active()) w.sbtnExecSQLClick();
        // Record 6 of the twelve rows, so navigation commands have somewhere to move.
        w.QryData->setRecNo(6);
        auto* action = qobject_cast<QAction*>(command);
        auto* button = qobject_cast<QAbstractButton*>(command);
        // Buttons are judged by isVisibleTo(&w), that is whether they would show as part of the
        // query window.
        const bool enabled = action ? action->isEnabled() && action->isVisible()
                                    : button->isEnabled() && button->isVisibleTo(&w);
        if (!enabled) continue;
        QSignalSpy data(w.DSQryData, &TDataSource::dataChanged);
        QSignalSpy record(w.DSQryData, &TDataSource::recordChanged);
        const int requests = int(m_dialogs->requests().size());
        const QString caption = w.lblGridCaption->text();
        const bool dialog = runRejectingDialogs([&] {
            if (action) action->trigger();
            else button->click();
        });
        // The query window test has no footprint: a command counts as idle when no dialog came up,
        // neither data-source signal fired, no question was recorded and the grid caption is
        // unchanged.
        if (!dialog && data.isEmpty() && record.isEmpty() && requests == m_dialogs->requests().size()
            && caption == w.lblGridCaption->text())
            idle << (action ? action->text() : QString::fromLatin1(button->metaObject()->className()) + QLatin1Char(' ') + button->objectName() + QLatin1Char(' ') + button->toolTip() + button->text());
        m_dialogs->clear();
    }
    QVERIFY2(idle.isEmpty(), qPrintable(QStringLiteral("enabled and doing nothing: ") + idle.join(QStringLiteral(", "))));
}

void TestMainCommands::usarIndiceFollowsAUserSortOrder()
{
    // A second table of five records that will carry the user sort index.
    test::makeTable(m_data->path(), QStringLiteral("ORDENADA.DBF"), 5);
    {
        TTable t;
        t.setDatabaseName(m_data->path());
        t.setTableName(QStringLiteral("ORDENADA.DBF"));
        // The check below finds 5 in the first row and the comment there says descending, so this
        // index orders CODIGO from high to low.
        t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("CODIGO")}, true);
    }
    TfrmMain w;
    QVERIFY(w.OpenTable(table(QStringLiteral("CLIENTES.DBF")), QString()));
    // CLIENTES has no USER_SORT index, so the check that uses it stays disabled.
    QVERIFY(!w.chkSetUserSort->isEnabled());
    QVERIFY(w.OpenTable(table(QStringLiteral("ORDENADA.DBF")), QString()));
    QVERIFY(w.chkSetUserSort->isEnabled());
    QVERIFY(!w.chkSetUserSort->isChecked());
    w.chkSetUserSort->setChecked(true);
    QCOMPARE(w.TblTable->IndexName(), QStringLiteral("USER_SORT"));
    // Codes 1 to 5 in descending order put 5 in the first row.
    QCOMPARE(w.gridModel()->index(0, 0).data().toInt(), 5);   // descending
    w.chkSetUserSort->setChecked(false);
    // Unchecking leaves the user sort, and code 1 is first again.
    QCOMPARE(w.gridModel()->index(0, 0).data().toInt(), 1);
}

void TestMainCommands::countFollowsTheRowsShownAfterARefusedFilter_data()
{
    // Filter texts the table refuses: an unfinished comparison, an unknown field and a text
    // compared with a number.
    QTest::addColumn<QString>("refused");
    QTest::newRow("unfinished") << "CODIGO <= ";
    QTest::newRow("unknown field") << "NADA = 1";
    QTest::newRow("text against number") << "CODIGO = 'x'";
}

void TestMainCommands::countFollowsTheRowsShownAfterARefusedFilter()
{
    QFETCH(QString, refused);
    TfrmMain w;
    w.show();
    QVERIFY(w.OpenTable(table(QStringLiteral("CLIENTES.DBF")), QString()));
    // A valid filter first: CODIGO <= 5 shows codes 1 to 5 of the twelve, hence "5 Registros".
    m_dialogs->answerInput(QStringLiteral("CODIGO <= 5"));
    w.FiltrodeUsuario1Click();
    QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("5 Registros"));
    // The refused filter text, then Ok for the error box that reports it.
    m_dialogs->answerInput(refused);
    m_dialogs->answerButton(QMessageBox::Ok);
    w.FiltrodeUsuario1Click();
    // The refusal is reported in a critical message box.
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    // After a refusal the grid shows all twelve rows again, not the five of the earlier filter.
    QCOMPARE(w.gridModel()->rowCount(), 12);
    QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("12 Registros"));
    // The filter check is off, matching the unfiltered grid and count.
    QVERIFY(!w.chkSetFilter->isChecked());
}

void TestMainCommands::aliasDialogTellsTablesApartAndKeepsTheDataFolder()
{
    // A second folder, reached only through the alias defined below.
    QTemporaryDir aliasFolder;
    // Seven records here and three in the Paradox table below, so the record count shows which
    // CLIENTES table was opened.
    test::makeTable(aliasFolder.path(), QStringLiteral("CLIENTES.DBF"), 7);
    test::makeTable(aliasFolder.path(), QStringLiteral("PROVEEDORES.DBF"), 2);
    {
        // The same base name as a Paradox table with other records.
        TTable dbf;
        dbf.setDatabaseName(aliasFolder.path());
        dbf.setTableName(QStringLiteral("CLIENTES.DBF"));
        TTable px;
        px.setDatabaseName(aliasFolder.path());
        px.setTableName(QStringLiteral("CLIENTES.DB"));
        // The DBF of the same name is open while the Paradox table is created and filled.
        dbf.Open();
        // A Paradox table with one integer field CODIGO.
        px.CreateTable({{QStringLiteral("CODIGO"), ftInteger, 0, 0, false, {}}});
        px.Open();
        // Three records, codes 1 to 3.
        for (int k = 1; k <= 3; ++k) {
            px.Append();
            px.Fields(0)->setAsInteger(k);
            px.Post();
        }
    }
    // Names that share a base name with another entry keep their extension, as the three
    // CLIENTES/clientes entries show, while PROVEEDORES.DBF, which has no twin, is listed without
    // it.
    QCOMPARE(TfrmOpenDBTable::ListedTableNames({"CLIENTES.DB", "CLIENTES.DBF", "clientes.txt", "PROVEEDORES.DBF"}),
             (QStringList{"CLIENTES.DB", "CLIENTES.DBF", "clientes.txt", "PROVEEDORES"}));
    QFile aliases(m_home->filePath(QStringLiteral("aliases.ini")));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    // One alias DATOS of type FOLDER whose path is the alias folder, written with CRLF line ends.
    aliases.write(QStringLiteral("[DATOS]\r\nType=FOLDER\r\nPath=%1\r\n").arg(aliasFolder.path()).toUtf8());
    aliases.close();
    // The session reads aliases from this file; cleanup() clears it.
    Session().setAliasFile(aliases.fileName());

    TfrmMain w;
    QVERIFY(w.OpenTable(table(QStringLiteral("CLIENTES.DBF")), QString()));
    // Opening a file from a folder sets DataPath to that folder; the last check shows the alias
    // opening leaves it there.
    QCOMPARE(w.DataPath, m_data->path());
    QStringList listed;
    // The table dialog is modal and sbtnLoadTableFromDataBaseClick() does not return until it
    // closes, so this runs inside the dialog's event loop.
    QTimer::singleShot(0, &w, [&] {
        auto* dlg = w.findChild<TfrmOpenDBTable*>();
        QVERIFY(dlg);
        // Refills the table list for the alias chosen in the combo.
        dlg->cboAliasNameChange();
        for (int i = 0; i < dlg->lbxTableNames->count(); ++i) listed << dlg->lbxTableNames->item(i)->text();
        QVERIFY(dlg->grab().save(QDir::tempPath() + QStringLiteral("/quillbrook-alias.png")));
        const auto found = dlg->lbxTableNames->findItems(QStringLiteral("CLIENTES.DB"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // A double-click on the item opens that table and closes the dialog, which lets the click
        // handler below return.
        emit dlg->lbxTableNames->itemDoubleClicked(found.first());
    });
    w.sbtnLoadTableFromDataBaseClick();
    // clientes.txt is not listed in the dialog, and the two CLIENTES tables are told apart by
    // their extensions.
    QCOMPARE(listed, (QStringList{"CLIENTES.DB", "CLIENTES.DBF", "PROVEEDORES"}));
    // The table is named by its alias, not by the folder path.
    QCOMPARE(w.TblTable->DatabaseName(), QStringLiteral("DATOS"));
    QCOMPARE(w.TblTable->TableName(), QStringLiteral("CLIENTES.DB"));
    // Three records: the Paradox table was opened, not the seven-record DBF of the same base name.
    QCOMPARE(w.TblTable->RecordCount(), 3);
    // The table dialog still starts in the folder of the last file opened from a folder.
    QCOMPARE(w.DataPath, m_data->path());
}

void TestMainCommands::helpShowsInItsOwnWindow()
{
    QList<QUrl> opened;
    // What the stubbed URL opener reports; set to false later to play a missing browser.
    bool browserThere = true;
    TfrmMain w;
    w.setUrlOpener([&](const QUrl& url) {
        opened << url;
        return browserThere;
    });
    const QString folder = TfrmMain::helpFolder();
    // Emptied first so only the two pages written here are in the help folder.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // The tutorial links to the reference page by a relative name.
    QVERIFY(test::writeFile(folder + QStringLiteral("/sql-tutorial.html"),
                            "<html><head><title>Tutorial SQL</title></head><body><h1>Consultas</h1>"
                            "<a href=\"sql-reference.html\">Referencia</a></body></html>"));
    QVERIFY(test::writeFile(folder + QStringLiteral("/sql-reference.html"),
                            "<html><head><title>Referencia SQL</title></head><body>SELECT</body></html>"));
    // The SQL help command shows the tutorial in the program's own help window.
    w.mnuSQLHelp->trigger();
    TfrmHelp* help = w.helpWindow();
    QVERIFY(help && help->isVisible());
    QVERIFY(opened.isEmpty());   // no browser needed
    // The window title comes from the page's HTML title.
    QCOMPARE(help->windowTitle(), QStringLiteral("Tutorial SQL"));
    QVERIFY(help->txtHelp->toPlainText().contains(QStringLiteral("Consultas")));
    // Emitting the signal plays a click on the link; the page name is relative to the help folder.
    emit help->txtHelp->anchorClicked(QUrl(QStringLiteral("sql-reference.html")));
    QVERIFY(help->txtHelp->toPlainText().contains(QStringLiteral("SELECT")));
    w.LocalSQL1->trigger();
    // The second help command reuses the window already open instead of opening another.
    QCOMPARE(w.helpWindow(), help);
    QCOMPARE(help->windowTitle(), QStringLiteral("Referencia SQL"));

    // Opening in a browser passes the current page as a local file URL, here the reference page.
    help->btnOpenInBrowser->click();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/sql-reference.html"))});
    browserThere = false;
    // Ok for the message box that follows when the opener reports failure.
    m_dialogs->answerButton(QMessageBox::Ok);
    help->btnOpenInBrowser->click();
    QVERIFY(m_dialogs->lastRequest().text.contains(QStringLiteral("navegador")));
    // The failed browser launch leaves the help window shown.
    QVERIFY(help->isVisible());   // the document stays readable here
    QDir(folder).removeRecursively();
    // The program's own tutorial, as the user sees it.
    help->showDocument(QStringLiteral(QB_TEST_SOURCE_DIR "/../docs/help/sql-tutorial.html"));
    QVERIFY(help->txtHelp->toPlainText().contains(QStringLiteral("SELECT")));
    QVERIFY(help->grab().save(QDir::tempPath() + QStringLiteral("/quillbrook-help.png")));
}

void TestMainCommands::mainWindowSizeAndPosition()
{
    // The available area of the primary screen, which excludes areas such as task bars.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TfrmMain w;   // no saved settings
        // With no saved settings the window takes three quarters of the area in each direction,
        // allowing 2 pixels for rounding.
        QVERIFY(qAbs(w.width() - area.width() * 3 / 4) <= 2);
        QVERIFY(qAbs(w.height() - area.height() * 3 / 4) <= 2);
        // Centred horizontally, within 20 pixels to allow for the frame.
        QVERIFY(qAbs(w.frameGeometry().center().x() - area.center().x()) <= 20);
        w.move(area.left() + 10, area.top() + 20);
        // Leaving the block destroys this window, and the next block shows these values were
        // remembered.
        w.resize(area.width() / 2, area.height() / 2);
    }
    {
        TfrmMain w;   // what the last run left
        // The saved position and size come back exactly.
        QCOMPARE(w.pos(), QPoint(area.left() + 10, area.top() + 20));
        QCOMPARE(w.size(), QSize(area.width() / 2, area.height() / 2));
    }
    // A position saved on a screen that is no longer there comes back on this one.
    SharedIni()->writeInteger(QStringLiteral("frmMain"), QStringLiteral("Left"), -258);
    SharedIni()->writeInteger(QStringLiteral("frmMain"), QStringLiteral("Top"), area.bottom() + 500);
    TfrmMain w;
    // The window is moved so its frame starts and ends inside the available area.
    QVERIFY(area.contains(w.frameGeometry().topLeft()));
    QVERIFY(w.frameGeometry().bottom() <= area.bottom());
}

void TestMainCommands::printerSetupSaysAceptar()
{
    // "Impresora..." sets the printer up: its button accepts, it does not print.
    QtDialogService real;
    QPrinter printer;
    QString okText, title;
    // Runs inside the print dialog's modal loop, 50 ms after the setup call starts.
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        title = dlg->windowTitle();
        // The Ok button is searched for in every button box of the dialog.
        for (QDialogButtonBox* box : dlg->findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) okText = ok->text();
        // Rejecting makes printerSetup() return false, checked just below.
        dlg->reject();
    });
    QVERIFY(!real.printerSetup(nullptr, printer));
    // The accept button reads "Aceptar" and the title "Configurar impresora", the words of a setup
    // dialog rather than a print dialog.
    QCOMPARE(okText, QStringLiteral("Aceptar"));
    QCOMPARE(title, QStringLiteral("Configurar impresora"));
}

// Builds a QApplication and runs every private slot of the class, with init() and cleanup() around
// each.
QTEST_MAIN(TestMainCommands)
#include "tst_main_commands.moc"
