// Start-up pieces of the program entry: the command line, the Spanish Qt translation, the
// application information values and a clean exit on SIGTERM/SIGINT (the windows are closed
// through the event loop, so every window writes its settings).
#pragma once

#include <QObject>
#include <QStringList>

class QCoreApplication;
class QSocketNotifier;

namespace qb {

// The command line: only the first parameter counts. "/REP" in any letter case asks for the
// report-only mode; any other non-empty parameter is a table file path.
struct CommandLine {
    enum Kind { None, ReportOnly, OpenTable };
    Kind kind = None;
    QString tablePath;
};
CommandLine interpretCommandLine(const QStringList& parameters);

// How long the splash window stays up: three seconds without a parameter, none with one.
int splashDelayMs(const CommandLine& commandLine);

// Sets AppInfo to the program's own values ("Quillbrook", "3.77", 1 August 2010).
void setProgramAppInfo();

// Loads Qt's own Spanish translation (qtbase_es) so standard buttons read "Sí", "No",
// "Cancelar". False when the translation file is not installed.
bool installSpanishTranslation(QCoreApplication& app);

// Turns SIGTERM and SIGINT into the signal terminateRequested() on the event loop, through
// a self-pipe watched by a QSocketNotifier. One instance per process. The first signal also
// sets a deadline: when the program has not ended kExitDeadlineMs later (the event loop
// cannot run: a statement that ignores cancelling holds it), the process leaves at once
// with kDeadlineExitCode.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kExitDeadlineMs = 1500;
    static constexpr int kDeadlineExitCode = 143;
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminateRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace qb
