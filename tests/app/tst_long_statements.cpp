// Long statements typed in the main window: while one runs the window repaints, shows
// "Cancelar consulta" and the wait cursor and holds other input back; the button, Esc and
// closing the window stop it; a failed or cancelled "Consulta SQL" leaves no window behind;
// the statement typed comes back whole; the grid keeps its column widths. SIGTERM during a
// run ends the program (in a child process: this test executable started again in a child
// mode that wires the main window to the termination watcher as the program does), also
// when the statement cannot be interrupted.
#include "InputDialogScript.h"
#include "AppFixture.h"
#include "db/DataSetModel.h"
#include "util/IniFile.h"
#include "dialogs/MultiInputBox.h"
#include "ui/ScriptedDialogService.h"
#include "query/SQLView.h"
#include "app/SharedIni.h"
#include "app/Startup.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "query/TableAdm.h"
#include "db/TableDriver.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <memory>

using namespace qb;

namespace {

// T.DBF with 3000 rows: a join of it with itself has 9,000,000 pairs, three copies 27e9;
// far too many steps to end before a cancel.
void makeBigTable(const QString& dir)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(QStringLiteral("T.DBF"));
    t.CreateTable({{QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftBCD, 10, 2, false, {}}});
    t.Open();
    for (int k = 1; k <= 3000; ++k) t.Driver()->appendRecord(RecordValues{k, k * 1.5});
    t.Close();
}

const QString kSlowSelect = QStringLiteral("SELECT COUNT(*) FROM T.DBF a, T.DBF b, T.DBF c WHERE a.N + b.N + c.N > 10");
const QString kSlowUpdate = QStringLiteral(
    "UPDATE T.DBF SET N = 0 WHERE K IN (SELECT a.K FROM T.DBF a, T.DBF b, T.DBF c WHERE a.N + b.N + c.N < 0)");
const QString kCancelled = QStringLiteral("Consulta cancelada por el usuario");

// An SQLite alias LITE over a new database file in `home`, with the statements run in it;
// the session reads `home`'s aliases file until the caller forgets it.
void makeLiteAlias(const QString& home, const QStringList& statements)
{
    const QString file = home + QStringLiteral("/lite.sqlite");
    QFile aliases(home + QStringLiteral("/aliases.ini"));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    aliases.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(file).toUtf8());
    aliases.close();
    QFile(file).open(QIODevice::WriteOnly);
    Session().setAliasFile(aliases.fileName());
    TQuery q;
    q.setDatabaseName(QStringLiteral("LITE"));
    for (const QString& statement : statements) {
        q.SQL() = {statement};
        q.ExecSQL();
    }
}

int queryWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmTableAdm*>(w)) ++n;
    return n;
}

} // namespace

class TestLongStatements : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void runStoppedWhileTheWindowResponds_data();
    void runStoppedWhileTheWindowResponds();
    void consultaSqlLeavesNoWindowBehind_data();
    void consultaSqlLeavesNoWindowBehind();
    void queryWindowShownWhileItsStatementRuns();
    void typedStatementComesBackWhole();
    void gridKeepsItsColumnWidths();
    void openingAServerTableStopped_data();
    void openingAServerTableStopped();
    void sigtermDuringARunEndsTheProgram_data();
    void sigtermDuringARunEndsTheProgram();

private:
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;
};

void TestLongStatements::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
    test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 12);
    makeBigTable(m_data->path());
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
}

void TestLongStatements::cleanup()
{
    m_main.reset();
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    FreeSharedIni();
}

void TestLongStatements::runStoppedWhileTheWindowResponds_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("how");
    QTest::newRow("select, button") << kSlowSelect << "button";
    QTest::newRow("select, Esc") << kSlowSelect << "escape";
    QTest::newRow("select, close") << kSlowSelect << "close";
    QTest::newRow("update, button") << kSlowUpdate << "button";
    QTest::newRow("update, close") << kSlowUpdate << "close";
}

void TestLongStatements::runStoppedWhileTheWindowResponds()
{
    QFETCH(QString, statement);
    QFETCH(QString, how);
    const bool closing = how == QLatin1String("close");
    if (!closing) m_dialogs->answerButton(QMessageBox::Ok);
    bool sawRun = false;
    QTimer::singleShot(300, m_main.get(), [&] {
        sawRun = m_main->sqlRunning();
        QVERIFY(m_main->btnCancelSQL->isVisible());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Other input waits: this click would ask for a table file.
        QTest::mouseClick(m_main->sbtnLoadTableFromDirectory, Qt::LeftButton);
        if (how == QLatin1String("button")) QTest::mouseClick(m_main->btnCancelSQL, Qt::LeftButton);
        else if (how == QLatin1String("escape")) QTest::keyClick(m_main->dGrdTable, Qt::Key_Escape);
        else m_main->close();
    });
    QElapsedTimer clock;
    clock.start();
    m_main->RunSql(statement);
    QVERIFY(sawRun);
    QVERIFY2(clock.elapsed() < 10000, "the statement was not stopped");
    QVERIFY(!m_main->sqlRunning());
    QVERIFY(!m_main->btnCancelSQL->isVisible() || closing);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::OpenFile), 0);
    QVERIFY(m_main->TblTable->Active());   // the table closed around an update is back
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("12 Registros"));
    if (closing) {
        // No message: the window closes once the statement has stopped.
        QCOMPARE(m_dialogs->requests().size(), 0);
        QTRY_VERIFY(!m_main->isVisible());
    } else {
        QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
        QVERIFY(m_dialogs->lastRequest().text.contains(kCancelled));
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->sqlView() || !m_main->sqlView()->isVisible());
    }
}

void TestLongStatements::consultaSqlLeavesNoWindowBehind_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("cancelParameters");
    QTest::addColumn<bool>("windowExpected");
    QTest::newRow("engine error") << "SELECT NADA FROM CLIENTES" << false << false;
    QTest::newRow("parameters cancelled") << "SELECT * FROM CLIENTES WHERE CODIGO = &Código|3||e&" << true << false;
    QTest::newRow("parameters answered") << "SELECT * FROM CLIENTES WHERE CODIGO = &Código|3||e&" << false << true;
}

void TestLongStatements::consultaSqlLeavesNoWindowBehind()
{
    QFETCH(QString, statement);
    QFETCH(bool, cancelParameters);
    QFETCH(bool, windowExpected);
    if (!windowExpected && !cancelParameters) m_dialogs->answerButton(QMessageBox::Ok);
    const int before = queryWindows();
    onDialog([&](TdlgInputBox* dlg) {
        qobject_cast<QPlainTextEdit*>(dlg->control(0))->setPlainText(statement);
        dlg->okButton()->click();
        // The parameter dialog of the statement comes next.
        if (statement.contains(QLatin1Char('&')))
            onDialog([cancelParameters](TdlgInputBox* params) {
                if (!cancelParameters) params->okButton()->click();
            });
    });
    m_main->sbtnSQLQueryClick();
    QCoreApplication::processEvents();
    QCOMPARE(queryWindows(), before + (windowExpected ? 1 : 0));
    if (windowExpected) {
        QVERIFY(m_main->lastQueryWindow());
        QCOMPARE(m_main->lastQueryWindow()->QryData->RecordCount(), 1);
        delete m_main->lastQueryWindow();
    } else {
        QVERIFY(!m_main->lastQueryWindow());
    }
}

void TestLongStatements::queryWindowShownWhileItsStatementRuns()
{
    // A slow SELECT from "Consulta SQL" opens its query window at once; Esc there stops it,
    // and the cancelled window is not left behind.
    m_dialogs->answerButton(QMessageBox::Ok);
    bool visibleWhileRunning = false;
    onDialog([&](TdlgInputBox* dlg) {
        qobject_cast<QPlainTextEdit*>(dlg->control(0))->setPlainText(kSlowSelect);
        QTimer::singleShot(400, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* q = qobject_cast<TfrmTableAdm*>(w); q && q->Running()) {
                    visibleWhileRunning = q->isVisible() && q->btnCancelSQL->isEnabled();
                    QTest::keyClick(q, Qt::Key_Escape);
                }
        });
        dlg->okButton()->click();
    });
    const int before = queryWindows();
    m_main->sbtnSQLQueryClick();
    QVERIFY(visibleWhileRunning);
    QVERIFY(m_dialogs->lastRequest().text.contains(kCancelled));
    QCoreApplication::processEvents();
    QCOMPARE(queryWindows(), before);
}

void TestLongStatements::typedStatementComesBackWhole()
{
    // "]" ends a bracketed value of a definition line and "|" separates its fields: neither
    // may cut the statement the dialog proposes again.
    const QString typed = QStringLiteral("SELECT NOMBRE AS [Nombre completo], CODIGO FROM CLIENTES\nWHERE NOMBRE <> 'a|b'");
    m_main->SqlText = typed;
    QString proposed;
    onDialog([&](TdlgInputBox* dlg) { proposed = qobject_cast<QPlainTextEdit*>(dlg->control(0))->toPlainText(); });
    m_main->sbtnSQLQueryClick();
    QCOMPARE(proposed, typed);
    QCOMPARE(m_main->SqlText, typed);
}

void TestLongStatements::gridKeepsItsColumnWidths()
{
    m_main->dGrdTable->setColumnWidth(1, 222);
    m_dialogs->answerButton(QMessageBox::Ok);   // the failing statement's message
    for (const char* sql : {"UPDATE CLIENTES SET NOMBRE = NOMBRE WHERE CODIGO = 1", "SELECT * FROM CLIENTES",
                            "UPDATE CLIENTES SET NADA = 1"}) {
        m_main->RunSql(QString::fromLatin1(sql));
        QCOMPARE(m_main->dGrdTable->columnWidth(1), 222);
    }
}

void TestLongStatements::openingAServerTableStopped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "escape";
    QTest::newRow("button") << "button";
    QTest::newRow("close") << "close";
}

// Opening a table of a server alias that has no primary key lists its rows (it cannot be read
// in windows by key) under the same run as a statement: Esc, the button or closing the window
// stop the read, and the table that was open stays as it was.
void TestLongStatements::openingAServerTableStopped()
{
    QFETCH(QString, how);
    const bool closing = how == QLatin1String("close");
    makeLiteAlias(m_home->path(), {QStringLiteral("CREATE TABLE BIG (K INTEGER, N TEXT)"),
                                   QStringLiteral("INSERT INTO BIG WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                                  "x + 1 FROM c WHERE x < 50000) SELECT x, 'n' || x FROM c")});
    const auto forgetAliases = qScopeGuard([] { Session().setAliasFile(QString()); });

    if (!closing) m_dialogs->answerButton(QMessageBox::Ok);
    bool sawRun = false;
    QTimer::singleShot(0, m_main.get(), [&] {
        sawRun = m_main->sqlRunning();
        QVERIFY(m_main->btnCancelSQL->isVisible());
        if (how == QLatin1String("button")) QTest::mouseClick(m_main->btnCancelSQL, Qt::LeftButton);
        else if (how == QLatin1String("escape")) QTest::keyClick(m_main->dGrdTable, Qt::Key_Escape);
        else m_main->close();
    });
    QVERIFY(!m_main->OpenTable(QStringLiteral("BIG"), QStringLiteral("LITE")));
    QVERIFY(sawRun);
    QVERIFY(!m_main->sqlRunning());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(m_main->TblTable->Active());
    QCOMPARE(m_main->TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));
    QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("12 Registros"));
    if (closing) {
        QCOMPARE(m_dialogs->requests().size(), 0);
        QTRY_VERIFY(!m_main->isVisible());
    } else {
        QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
        QVERIFY(m_dialogs->lastRequest().text.contains(QStringLiteral("Lectura de la tabla cancelada por el usuario")));
        QVERIFY(!m_main->btnCancelSQL->isVisible());
        // Nothing stays cancelled: the same table opens afterwards.
        QVERIFY(m_main->OpenTable(QStringLiteral("BIG"), QStringLiteral("LITE")));
        QCOMPARE(m_main->TblTable->RecordCount(), 50000);
    }
}

void TestLongStatements::sigtermDuringARunEndsTheProgram_data()
{
    QTest::addColumn<bool>("serverAlias");
    // A folder statement stops at the signal: the program ends as usual, settings written.
    QTest::newRow("folder statement") << false;
    // A server statement cannot be interrupted here: the program still ends in time.
    QTest::newRow("uninterruptible") << true;
}

void TestLongStatements::sigtermDuringARunEndsTheProgram()
{
    QFETCH(bool, serverAlias);
    if (serverAlias) {
        makeLiteAlias(m_home->path(), {QStringLiteral("CREATE TABLE T (K INTEGER)"),
                                       QStringLiteral("INSERT INTO T WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                                      "x + 1 FROM c WHERE x < 3000) SELECT x FROM c")});
        Session().setAliasFile(QString());
    }
    const QString childHome = m_home->filePath(QStringLiteral("child"));
    QVERIFY(QDir().mkpath(childHome));
    if (serverAlias) QFile::copy(m_home->filePath(QStringLiteral("aliases.ini")), childHome + QStringLiteral("/aliases.ini"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QB_LONG_RUN_CHILD"), serverAlias ? QStringLiteral("LITE") : m_data->path());
    env.insert(QStringLiteral("QB_CHILD_TABLE"), m_data->filePath(QStringLiteral("CLIENTES.DBF")));
    env.insert(QStringLiteral("QUILLBROOK_HOME"), childHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
    QTest::qWait(700);
    QCOMPARE(child.state(), QProcess::Running);   // the statement is still running
    QElapsedTimer clock;
    clock.start();
    child.terminate();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    if (!serverAlias) {
        QCOMPARE(child.exitCode(), 0);
        const QStringList written = QDir(childHome).entryList({QStringLiteral("*.INI")});
        QCOMPARE(written.size(), 1);
        IniFile ini(childHome + QLatin1Char('/') + written.first());
        QCOMPARE(ini.readString("Quillbrook", "CurrDataPath", "?"), m_data->path());
        QVERIFY(ini.valueExists("frmMain", "Width"));
    } else {
        QVERIFY(child.exitCode() == 0 || child.exitCode() == TerminationWatcher::kDeadlineExitCode);
    }
}

// The child: the main window with the table, wired to SIGTERM as the program's entry wires
// it, running one long statement on the database named by QB_LONG_RUN_CHILD.
static int childMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    TerminationWatcher watcher;
    CreateSharedIni(programFile(QStringLiteral(".INI")));
    Session().setAliasFile(programFolder() + QStringLiteral("/aliases.ini"));
    int result = 0;
    {
        TfrmMain main;
        QObject::connect(&watcher, &TerminationWatcher::terminateRequested, &app, [&] {
            main.close();
            QCoreApplication::exit(0);
        });
        QObject::connect(&main, &TfrmMain::closed, &app, &QCoreApplication::quit);
        main.show();
        main.OpenTable(qEnvironmentVariable("QB_CHILD_TABLE"), QString());
        const QString database = qEnvironmentVariable("QB_LONG_RUN_CHILD");
        QTimer::singleShot(0, &main, [&] {
            main.QrySQLResult->setDatabaseName(database);
            std::puts("running");
            std::fflush(stdout);
            main.RunSql(database == QLatin1String("LITE")
                            ? QStringLiteral("SELECT COUNT(*) FROM T a, T b, T c WHERE a.K + b.K + c.K > 10")
                            : kSlowSelect);
        });
        result = app.exec();
    }
    FreeSharedIni();
    return result;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QB_LONG_RUN_CHILD")) return childMain(argc, argv);
    QApplication app(argc, argv);
    TestLongStatements test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_long_statements.moc"
