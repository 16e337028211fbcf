// The program entry of quillbrook: splash window, application information, the shared
// settings file, the main window, the command line, the event loop and a shutdown that
// writes every window's settings (also on SIGTERM/SIGINT).
#include "app/QuillbrookApplication.h"
#include "app/SharedIni.h"
#include "db/TSession.h"
#include "ui/DialogService.h"
#include "app/Startup.h"
#include "app/TfrmMain.h"
#include "app/TfrmSplashBMP.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace qb;

int main(int argc, char** argv)
{
    // The application object must exist before any widget, the translation or the settings are set
    // up.
    QuillbrookApplication app(argc, argv);
    if (!installSpanishTranslation(app))
        std::fputs("quillbrook: no se encontró la traducción de Qt al español (qtbase_es.qm)\n", stderr);
    setProgramAppInfo();
    TerminationWatcher watcher;

    // The splash is shown before the settings file and the session are prepared, so it is visible
    // during that work.
    auto splash = std::make_unique<TfrmSplashBMP>();
    splash->showSplash();
    CreateSharedIni(programFile(QStringLiteral(".INI")));
    Session().setAliasFile(programFolder() + QStringLiteral("/aliases.ini"));
    Session().setPasswordPrompt([](const AliasDef& alias, QString& password) {
        // The prompt is parented to whatever window is active when a connection asks for a
        // password, not to a window fixed at start-up.
        return dialogs().passwordQuery(QApplication::activeWindow(), QStringLiteral("Conexión con %1").arg(alias.name),
                                       alias.user.isEmpty() ? QStringLiteral("Contraseña :")
                                                            : QStringLiteral("Contraseña de %1 :").arg(alias.user),
                                       password);
    });
    app.setApplicationName(QStringLiteral("Quillbrook"));

    int result = 0;
    {
        auto mainWindow = std::make_unique<TfrmMain>();
        mainWindow->BaseCaption = QStringLiteral("Quillbrook");
        mainWindow->setWindowTitle(mainWindow->BaseCaption);

        bool terminated = false;
        QEventLoop splashWait;
        // The terminated flag makes the code below skip show() and exec() when the signal arrives
        // during the splash wait. Quitting splashWait ends that wait early.
        QObject::connect(&watcher, &TerminationWatcher::terminateRequested, &app, [&] {
            terminated = true;
            splashWait.quit();
            mainWindow->close();
            // exit() also ends a modal dialog's loop, and works before exec() has started.
            QCoreApplication::exit(0);
        });
        // Closing the main window ends app.exec().
        QObject::connect(mainWindow.get(), &TfrmMain::closed, &app, &QCoreApplication::quit);

        const CommandLine commandLine = interpretCommandLine(app.arguments().mid(1));
        // Report-only and open-table starts skip the splash delay. Otherwise the splash waits
        // splashDelayMs while user input is excluded, so clicks cannot reach the windows
        // meanwhile.
        if (commandLine.kind == CommandLine::ReportOnly) {
            mainWindow->ReportOnly = true;
        } else if (commandLine.kind == CommandLine::OpenTable) {
            mainWindow->OpenTable(commandLine.tablePath, QString());
        } else {
            QTimer::singleShot(splashDelayMs(commandLine), &splashWait, &QEventLoop::quit);
            splashWait.exec(QEventLoop::ExcludeUserInputEvents);
        }
        // The splash is destroyed before the main window appears.
        splash.reset();
        if (!terminated) {
            mainWindow->show();
            result = app.exec();
        }
    }
    FreeSharedIni();
    return result;
}
