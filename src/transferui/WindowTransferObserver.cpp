// Progress in the status label, questions and notices in message boxes, Esc to cancel.
#include "transferui/WindowTransferObserver.h"

#include "dataops/CancellableRun.h"
#include "ui/DialogService.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace qb::transferui {

WindowTransferObserver::WindowTransferObserver(QWidget* window, QLabel* status) : m_window(window), m_status(status)
{
    // The filter is on the whole application, so input for every widget passes through
    // `eventFilter` while this observer lives.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowTransferObserver::WindowTransferObserver(QWidget* window, QLabel* status, CancellableRun* run,
                                               const QString& closeQuestion)
    : m_window(window), m_status(status), m_run(run), m_closeQuestion(closeQuestion)
{
    // Installed after the run's filter, so this one sees the window's close first.
    QCoreApplication::instance()->installEventFilter(this);
}

WindowTransferObserver::~WindowTransferObserver()
{
    // `m_status` is a QPointer, so a label already deleted is skipped.
    if (m_status) m_status->clear();
}

// Either Esc seen by this filter or a cancel requested through the run counts.
bool WindowTransferObserver::cancelled() { return m_cancel || (m_run && m_run->cancelRequested()); }

void WindowTransferObserver::cancel()
{
    m_cancel = true;
    // Passed on to the run so that `cancelled` and the run's own button agree.
    if (m_run) m_run->cancel();
}

void WindowTransferObserver::progress(qint64 lines)
{
    if (m_status) m_status->setText(QStringLiteral("%1 líneas procesadas").arg(lines));
    // Esc is a key event: let key presses through to the filter, other user input waits.
    if (m_run) m_run->poll();
    else QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WindowTransferObserver::eventFilter(QObject* watched, QEvent* event)
{
    // Under a run only a close of the watched window is handled here; every other event goes on to
    // the run's own filter.
    if (m_run) {
        // The run holds input back and takes Esc and its button; a close asks first.
        if (event->type() != QEvent::Close || watched != m_window.data()) return false;
        // Ignoring the close keeps the window open whatever is answered.
        event->ignore();
        // A close while a cancel is already pending is swallowed without asking again.
        if (m_run->cancelRequested()) return true;
        // The filter is off while the question is open, so a further close of the window meanwhile
        // does not start a second question.
        QCoreApplication::instance()->removeEventFilter(this);
        const bool stop = dialogs().messageBox(m_window, QMessageBox::Question, QStringLiteral("Confirmar"),
                                               m_closeQuestion, QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::No) == QMessageBox::Yes;
        QCoreApplication::instance()->installEventFilter(this);
        // Yes cancels through `closeWhenDone`; No leaves the run going and the window open.
        if (stop) m_run->closeWhenDone();
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        // Esc only sets the flag, which the run reads through `cancelled`; every key press, Esc
        // included, is swallowed.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_cancel = true;
        return true;
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease: case QEvent::Wheel: case QEvent::Shortcut: case QEvent::ShortcutOverride:
        return true;   // no other input while the run goes on
    default:
        // Paint, timer and other non-input events pass, so the status label keeps updating.
        return false;
    }
}

bool WindowTransferObserver::ask(const transfer::TransferQuestion& question)
{
    // Under a run the filter only touches closes, so it can stay installed during the question.
    if (m_run) return dialogs().messageBox(m_window, QMessageBox::Question, question.caption, question.text,
                                           QMessageBox::Yes | QMessageBox::No,
                                           question.defaultAnswer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
    // Without a run the filter would swallow the message box's clicks and keys, so it is taken out
    // for the question and put back.
    QCoreApplication::instance()->removeEventFilter(this);
    const bool yes = dialogs().messageBox(m_window, QMessageBox::Question, question.caption, question.text,
                                          QMessageBox::Yes | QMessageBox::No,
                                          question.defaultAnswer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
    QCoreApplication::instance()->installEventFilter(this);
    return yes;
}

void WindowTransferObserver::notice(const QString& text)
{
    if (m_run) {
        dialogs().showInfo(m_window, text);
        return;
    }
    // Taken out for the same reason as in `ask`, so the information box can be dismissed.
    QCoreApplication::instance()->removeEventFilter(this);
    dialogs().showInfo(m_window, text);
    QCoreApplication::instance()->installEventFilter(this);
}

} // namespace qb::transferui
