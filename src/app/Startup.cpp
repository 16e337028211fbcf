// Command line, translation, application information and the SIGTERM/SIGINT self-pipe.
#include "app/Startup.h"

#include "util/AppInfo.h"
#include "db/StatementCancel.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace qb {

// Example: {} or {""} give None, {"/rep"} gives ReportOnly, {"data/x.db", "/REP"} gives OpenTable
// with "data/x.db", since only the first parameter is read.
CommandLine interpretCommandLine(const QStringList& parameters)
{
    CommandLine result;
    if (parameters.isEmpty() || parameters.constFirst().isEmpty()) return result;
    const QString first = parameters.constFirst();
    if (first.toUpper() == QLatin1String("/REP")) {
        result.kind = CommandLine::ReportOnly;
    } else {
        result.kind = CommandLine::OpenTable;
        result.tablePath = first;
    }
    return result;
}

int splashDelayMs(const CommandLine& commandLine) { return commandLine.kind == CommandLine::None ? 3000 : 0; }

void setProgramAppInfo()
{
    AppInfo().AppName = QStringLiteral("Quillbrook");
    AppInfo().Version = QStringLiteral("3.77");
    AppInfo().ReleaseDate = QDate(2010, 8, 1);
}

// The translator is parented to the application, so it is freed with it; on a failed load it is
// deleted at once and false returned.
bool installSpanishTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

namespace {

// Both ends of the socket pair: the signal handler writes to index 0, the notifier reads index 1;
// -1 means no watcher is installed.
int g_signalPipe[2] = {-1, -1};
// Set by the first signal so later signals do not restart the deadline timer.
volatile sig_atomic_t g_deadlineArmed = 0;

// The last word when the program cannot end in time (a statement that ignores cancelling
// keeps the event loop from running): leave at once.
extern "C" void onExitDeadline(int)
{
    ::_exit(TerminationWatcher::kDeadlineExitCode);
}

// Runs in signal context: it cancels statements, arms the one-shot real-time timer once, e.g. 1500
// ms as 1 s plus 500000 us, then passes the signal on through the socket pair.
extern "C" void onTerminationSignal(int signalNumber)
{
    // Statements stop at their next progress check even when the event loop cannot run.
    cancelAllStatements();
    if (!g_deadlineArmed) {
        g_deadlineArmed = 1;
        struct itimerval deadline = {};
        deadline.it_value.tv_sec = TerminationWatcher::kExitDeadlineMs / 1000;
        deadline.it_value.tv_usec = (TerminationWatcher::kExitDeadlineMs % 1000) * 1000;
        ::setitimer(ITIMER_REAL, &deadline, nullptr);
    }
    // The signal number travels as one byte; the write end is non-blocking, so a full socket drops
    // the byte instead of blocking inside the handler.
    const char byte = char(signalNumber);
    if (g_signalPipe[0] >= 0) {
        const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
        (void)written;
    }
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject* parent)
    : QObject(parent)
{
    // A second instance installs nothing; its m_notifier stays null and isInstalled() is false.
    if (g_signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    ::fcntl(g_signalPipe[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::readSignal);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // SIGALRM from the deadline timer ends the process through onExitDeadline.
    struct sigaction deadline = {};
    deadline.sa_handler = onExitDeadline;
    sigemptyset(&deadline.sa_mask);
    ::sigaction(SIGALRM, &deadline, nullptr);
}

// Only the instance that installed the handlers undoes them: defaults for SIGTERM, SIGINT and
// SIGALRM, timer stopped, the pair closed and reset to -1.
TerminationWatcher::~TerminationWatcher()
{
    if (!m_notifier) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    struct itimerval off = {};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &action, nullptr);
    g_deadlineArmed = 0;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void TerminationWatcher::readSignal()
{
    char byte = 0;
    // The byte read back is the signal number written by onTerminationSignal.
    if (::read(g_signalPipe[1], &byte, 1) == 1) emit terminateRequested(int(byte));
}

} // namespace qb
