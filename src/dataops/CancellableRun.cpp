// The run of a long statement as the user sees it: progress handlers that pump events,
// the input filter, Esc, the close of the window deferred until the statement has stopped.
#include "dataops/CancellableRun.h"

#include "db/TQuery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace qb {

namespace {

std::vector<CancellableRun*>& liveRuns()
{
    static std::vector<CancellableRun*> runs;
    return runs;
}

// Input events held back from the windows while a statement runs.
bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

CancellableRun::CancellableRun(QWidget* window, QAbstractButton* cancelButton, std::vector<TQuery*> queries)
    : m_window(window), m_cancelButton(cancelButton), m_queries(std::move(queries))
{
    liveRuns().push_back(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (TQuery* q : m_queries) q->setProgressHandler([this] { return tick(); });
    m_reads = std::make_unique<ReadProgressScope>([this] { return tick(); });
    qApp->installEventFilter(this);
}

CancellableRun::~CancellableRun()
{
    qApp->removeEventFilter(this);
    m_reads.reset();
    for (TQuery* q : m_queries) q->setProgressHandler({});
    QApplication::restoreOverrideCursor();
    auto& runs = liveRuns();
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
    if (m_closeWhenDone && m_window) {
        QPointer<QWidget> window = m_window;
        QTimer::singleShot(0, window, [window] {
            if (window) window->close();
        });
    }
}

void CancellableRun::cancel()
{
    m_cancel = true;
    for (TQuery* q : m_queries) q->Cancel();
}

void CancellableRun::closeWhenDone()
{
    m_closeWhenDone = true;
    cancel();
}

bool CancellableRun::anyRunning() { return !liveRuns().empty(); }

void CancellableRun::cancelAll()
{
    const std::vector<CancellableRun*> runs = liveRuns();
    for (CancellableRun* run : runs) run->closeWhenDone();
}

// The queries' progress handler: lets pending events through (repaints, the cancel button,
// Esc, a termination signal; other input is held back by the filter) and answers whether
// the statement is to stop.
bool CancellableRun::tick()
{
    if (!m_cancel) {
        const QScopedValueRollback<bool> pumping(m_pumping, true);
        try {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } catch (...) {
            m_cancel = true; // nothing may unwind through the engine's statement
        }
    }
    return m_cancel;
}

// While the run pumps events, the user's input reaches only the cancel button and a modal
// dialog opened meanwhile; Esc in the run's window cancels (and so never closes anything);
// any other input, to this window or another, is dropped. Closing the run's window cancels
// the statement; the window closes once the run has ended.
bool CancellableRun::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_window.data()) {
        closeWhenDone();
        event->ignore();
        return true;
    }
    if (!m_pumping || !isUserInput(event)) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return event->type() == QEvent::Shortcut; // window-level delivery goes on to the widget
    if (m_cancelButton && (widget == m_cancelButton || m_cancelButton->isAncestorOf(widget))) return false;
    // A dialog another part of the program opened meanwhile (a timer's message) must be
    // answerable, or neither it nor the statement could ever end.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window && widget->window() == modal)
        return false;
    if (event->type() == QEvent::KeyPress && m_window && widget->window() == m_window
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        cancel();
    // An accepted ShortcutOverride keeps the key from triggering a shortcut.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
}

} // namespace qb
