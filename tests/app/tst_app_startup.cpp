// Start-up of the program: the command line, where settings live, the Spanish standard
// buttons, the application information, the splash window, and the real executable ended
// by SIGTERM (in the event loop, during the splash, under an error box) writing its settings.
#include "AppFixture.h"
#include "util/AppInfo.h"
#include "util/IniFile.h"
#include "app/SharedIni.h"
#include "app/Startup.h"
#include "app/TfrmSplashBMP.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace qb;

class TestAppStartup : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void programFolder_data();
    void programFolder();
    void appInfoDefaultsThenProgramValues();
    void splashShowsVersionUnderPicture();
    void spanishStandardButtons();
    void sigtermReachesEventLoop();
    void programEndsCleanlyOnSigterm_data();
    void programEndsCleanlyOnSigterm();
};

void TestAppStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("delay");
    // Without a parameter the splash window waits 3000 ms; every row with a parameter expects 0.
    QTest::newRow("none") << QStringList() << int(CommandLine::None) << QString() << 3000;
    // An empty first parameter counts as no parameter.
    QTest::newRow("empty first") << QStringList{QString()} << int(CommandLine::None) << QString() << 3000;
    QTest::newRow("/REP") << QStringList{"/REP"} << int(CommandLine::ReportOnly) << QString() << 0;
    QTest::newRow("/rep lower") << QStringList{"/rep"} << int(CommandLine::ReportOnly) << QString() << 0;
    // /REP is matched without regard to case, and later parameters are ignored.
    QTest::newRow("/Rep mixed, more") << QStringList{"/Rep", "x.dbf"} << int(CommandLine::ReportOnly) << QString() << 0;
    // Only the first parameter decides, so /REP in second place does not make a report-only run.
    QTest::newRow("/REP second ignored") << QStringList{"/data/CLIENTES.DBF", "/REP"} << int(CommandLine::OpenTable)
                                         << "/data/CLIENTES.DBF" << 0;
    // The whole parameter must be /REP; a path that merely starts with it opens a table.
    QTest::newRow("slash path not /REP") << QStringList{"/REPORTES.DBF"} << int(CommandLine::OpenTable)
                                         << "/REPORTES.DBF" << 0;
    // A relative path is kept as given.
    QTest::newRow("relative") << QStringList{"samples/clientes.dbf"} << int(CommandLine::OpenTable)
                              << "samples/clientes.dbf" << 0;
}

void TestAppStartup::commandLine()
{
    QFETCH(QStringList, parameters);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(int, delay);
    const CommandLine cl = interpretCommandLine(parameters);
    QCOMPARE(int(cl.kind), kind);
    QCOMPARE(cl.tablePath, path);
    QCOMPARE(splashDelayMs(cl), delay);
}

void TestAppStartup::programFolder_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected");
    // An override wins over every other input and loses its trailing slash.
    QTest::newRow("override wins") << true << "/tmp/qbhome/" << "/x" << "/tmp/qbhome";
    QTest::newRow("beside executable") << true << "" << "/x" << "/opt/qb/bin";
    // With the executable folder not writable, the XDG folder plus "quillbrook" is used; when that
    // is empty the home folder's .config stands in.
    QTest::newRow("config folder") << false << "" << "/cfg" << "/cfg/quillbrook";
    QTest::newRow("default config") << false << "" << "" << "/home/ana/.config/quillbrook";
}

void TestAppStartup::programFolder()
{
    QFETCH(bool, writable);
    QFETCH(QString, override);
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    QCOMPARE(chooseProgramFolder("/opt/qb/bin", writable, override, xdg, "/home/ana"), expected);
}

void TestAppStartup::appInfoDefaultsThenProgramValues()
{
    // The defaults are read before setProgramAppInfo; QtTest runs slots in declaration order, and
    // the two earlier slots never call it.
    QCOMPARE(AppInfo().Version, QStringLiteral("1.00"));
    QCOMPARE(AppInfo().ReleaseDate, QDate(2009, 6, 13));
    // The default name is the test executable's.
    QCOMPARE(AppInfo().AppName, QStringLiteral("tst_app_startup"));
    setProgramAppInfo();
    QCOMPARE(AppInfo().AppName, QStringLiteral("Quillbrook"));
    QCOMPARE(AppInfo().Version, QStringLiteral("3.77"));
    QCOMPARE(AppInfo().ReleaseDate, QDate(2010, 8, 1));
}

void TestAppStartup::splashShowsVersionUnderPicture()
{
    setProgramAppInfo();
    TfrmSplashBMP splash;
    splash.showSplash();
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.lblVerInfo->text(), QStringLiteral("Version 3.77"));
    QCOMPARE(splash.lblVerInfoBk->text(), QStringLiteral("Version 3.77"));
    const QSize picture = splash.imgSplash->pixmap().size();
    // The window is exactly the picture with one label height below it.
    QCOMPARE(splash.width(), picture.width());
    QCOMPARE(splash.height(), picture.height() + splash.lblVerInfo->height());
    // The background label sits one pixel right and down from the front label.
    QCOMPARE(splash.lblVerInfoBk->pos(), splash.lblVerInfo->pos() + QPoint(1, 1));
    QVERIFY(splash.lblVerInfo->font().bold());
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The saved screenshot must succeed, but nothing compares its pixels.
    QVERIFY(splash.grab().save(QDir::tempPath() + QStringLiteral("/quillbrook-splash.png")));
}

void TestAppStartup::spanishStandardButtons()
{
    QVERIFY(installSpanishTranslation(*qApp));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The '&' markers are removed so the texts compare the same whether or not the translation
    // marks an accelerator.
    auto text = [&](QMessageBox::StandardButton b) { return box.button(b)->text().remove(QLatin1Char('&')); };
    QCOMPARE(text(QMessageBox::Yes), QStringLiteral("Sí"));
    QCOMPARE(text(QMessageBox::No), QStringLiteral("No"));
    QCOMPARE(text(QMessageBox::Cancel), QStringLiteral("Cancelar"));
}

void TestAppStartup::sigtermReachesEventLoop()
{
    TerminationWatcher watcher;
    QVERIFY(watcher.isInstalled());
    QSignalSpy spy(&watcher, &TerminationWatcher::terminateRequested);
    ::raise(SIGTERM);
    // QTRY_COMPARE keeps the event loop running while it waits, so the emission may come after
    // raise returns.
    QTRY_COMPARE(spy.count(), 1);
    // The signal's argument is the signal number.
    QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
}

void TestAppStartup::programEndsCleanlyOnSigterm_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("dataFolderExpected");
    // A table on the command line: open, then SIGTERM in the event loop.
    QTest::newRow("table") << "CLIENTES.DBF" << 3000 << true;
    // No parameter: SIGTERM during the three seconds of the splash window.
    QTest::newRow("splash") << "" << 2000 << false;
    // A table that cannot be opened: SIGTERM while its error message is up.
    QTest::newRow("error box") << "FALTA.DBF" << 3000 << false;
}

void TestAppStartup::programEndsCleanlyOnSigterm()
{
    QFETCH(QString, parameter);
    QFETCH(int, waitMs);
    QFETCH(bool, dataFolderExpected);
    // One folder serves as the settings home and one holds the table; both are removed when the
    // test ends.
    QTemporaryDir home, data;
    test::makeTable(data.path(), QStringLiteral("CLIENTES.DBF"), 5);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLBROOK_HOME"), home.path());
    // The offscreen platform lets the executable run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // The program's error output appears in the test log.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The "splash" row passes no argument at all; the other rows pass an absolute path inside the
    // data folder, "FALTA.DBF" being a file that does not exist.
    program.start(QStringLiteral(QB_APP_PATH),
                  parameter.isEmpty() ? QStringList() : QStringList{data.path() + QLatin1Char('/') + parameter});
    QVERIFY(program.waitForStarted());
    // Long enough for the program to install its SIGTERM handler and reach the stage named
    // by the row, also on a loaded machine.
    QTest::qWait(waitMs);
    // The program must still be running when the signal is sent, or the stage named by the row was
    // never reached.
    QCOMPARE(program.state(), QProcess::Running);
    // On Unix QProcess::terminate sends SIGTERM.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    // A normal exit with code 0 shows the signal led to an orderly shutdown rather than to death
    // by signal.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // First run: the section "Quillbrook" with both keys, in the settings file's format.
    const QString iniPath = home.path() + QStringLiteral("/quillbrook.INI");
    IniFile ini(iniPath);
    // CurrDataPath holds the data folder only when the table opened; the splash and error-box rows
    // leave "./".
    QCOMPARE(ini.readString("Quillbrook", "CurrDataPath", "?"),
             dataFolderExpected ? data.path() : QStringLiteral("./"));
    // The key must exist even though its value is empty.
    QVERIFY(ini.valueExists("Quillbrook", "CurrReportTemplate"));
    QCOMPARE(ini.readString("Quillbrook", "CurrReportTemplate", "?"), QString());
    QFile raw(iniPath);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The raw bytes begin with the section header and a CR LF line end.
    QVERIFY(raw.readAll().startsWith("[Quillbrook]\r\n"));
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
