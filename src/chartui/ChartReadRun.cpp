// ChartReadRun: events between slices of a read, Esc to cancel it.
#include "chartui/ChartReadRun.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace qb::charts {

ChartReadRun::ChartReadRun(QWidget* window)
    : m_window(window)
{
    // An application-wide filter sees events to every widget while the run lives. The override
    // cursor is undone in the destructor.
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

ChartReadRun::~ChartReadRun()
{
    QApplication::restoreOverrideCursor();
}

bool ChartReadRun::poll()
{
    if (!m_cancel) {
        // Input is held back only while poll() pumps events. The rollback clears the flag again
        // when processEvents returns.
        const QScopedValueRollback<bool> pumping(m_pumping, true);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return m_cancel;
}

bool ChartReadRun::eventFilter(QObject* watched, QEvent* event)
{
    // Closing the chart window is refused at any time, not only while pumping, and it cancels the
    // read.
    if (watched == m_window.data() && event->type() == QEvent::Close) {
        m_cancel = true; // the window stays until the read has ended
        event->ignore();
        return true;
    }
    if (!m_pumping) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Esc in any widget of the chart window cancels. Every other key press is swallowed while
        // pumping.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && widget && m_window && widget->window() == m_window)
            m_cancel = true;
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        // Other user input is dropped while pumping; paints, timers and the rest pass through.
        return true;
    default:
        return false;
    }
}

} // namespace qb::charts
