// Start-up of the program: the command line, where settings live, the Spanish standard
// buttons, the application information, and the real executable ended by SIGTERM writing
// its settings (first run) after opening a table given on the command line.
#include "AppFixture.h"
#include "AppInfo.h"
#include "IniFile.h"
#include "SharedIni.h"
#include "Startup.h"
#include "TfrmSplashBMP.h"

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
    void programOpensTableAndWritesSettingsOnSigterm();
    void firstRunWithoutTableWritesDefaults();
};

void TestAppStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("delay");
    QTest::newRow("none") << QStringList() << int(CommandLine::None) << QString() << 3000;
    QTest::newRow("empty first") << QStringList{QString()} << int(CommandLine::None) << QString() << 3000;
    QTest::newRow("/REP") << QStringList{"/REP"} << int(CommandLine::ReportOnly) << QString() << 0;
    QTest::newRow("/rep lower") << QStringList{"/rep"} << int(CommandLine::ReportOnly) << QString() << 0;
    QTest::newRow("/Rep mixed, more") << QStringList{"/Rep", "x.dbf"} << int(CommandLine::ReportOnly) << QString() << 0;
    QTest::newRow("/REP second ignored") << QStringList{"/data/CLIENTES.DBF", "/REP"} << int(CommandLine::OpenTable)
                                         << "/data/CLIENTES.DBF" << 0;
    QTest::newRow("slash path not /REP") << QStringList{"/REPORTES.DBF"} << int(CommandLine::OpenTable)
                                         << "/REPORTES.DBF" << 0;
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
    QTest::newRow("override wins") << true << "/tmp/qbhome/" << "/x" << "/tmp/qbhome";
    QTest::newRow("beside executable") << true << "" << "/x" << "/opt/qb/bin";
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
    QCOMPARE(AppInfo().Version, QStringLiteral("1.00"));
    QCOMPARE(AppInfo().ReleaseDate, QDate(2009, 6, 13));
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
    QCOMPARE(splash.width(), picture.width());
    QCOMPARE(splash.height(), picture.height() + splash.lblVerInfo->height());
    QCOMPARE(splash.lblVerInfoBk->pos(), splash.lblVerInfo->pos() + QPoint(1, 1));
    QVERIFY(splash.lblVerInfo->font().bold());
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
}

void TestAppStartup::spanishStandardButtons()
{
    QVERIFY(installSpanishTranslation(*qApp));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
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
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
}

void TestAppStartup::programOpensTableAndWritesSettingsOnSigterm()
{
    QTemporaryDir home, data;
    test::makeTable(data.path(), QStringLiteral("CLIENTES.DBF"), 5);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLBROOK_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QB_APP_PATH), {data.path() + QStringLiteral("/CLIENTES.DBF")});
    QVERIFY(program.waitForStarted());
    QTest::qWait(1500);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    IniFile ini(home.path() + QStringLiteral("/quillbrook.INI"));
    QCOMPARE(ini.readString("Quillbrook", "CurrDataPath", "?"), data.path());
    QVERIFY(ini.valueExists("Quillbrook", "CurrReportTemplate"));
    QCOMPARE(ini.readString("Quillbrook", "CurrReportTemplate", "?"), QString());
}

void TestAppStartup::firstRunWithoutTableWritesDefaults()
{
    // No parameter: the splash stays three seconds; SIGTERM during that wait still ends the
    // program cleanly with its settings written.
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLBROOK_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QB_APP_PATH), {});
    QVERIFY(program.waitForStarted());
    QTest::qWait(1000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QString iniPath = home.path() + QStringLiteral("/quillbrook.INI");
    QVERIFY(QFileInfo::exists(iniPath));
    IniFile ini(iniPath);
    QCOMPARE(ini.readString("Quillbrook", "CurrDataPath", "?"), QStringLiteral("./"));
    QVERIFY(ini.valueExists("Quillbrook", "CurrReportTemplate"));
    QFile raw(iniPath);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(raw.readAll().contains("[Quillbrook]\r\n"));
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
