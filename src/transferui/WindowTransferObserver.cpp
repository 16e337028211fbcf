// Progress in the status label, questions and notices in message boxes, Esc to cancel.
#include "transferui/WindowTransferObserver.h"

#include "ui/DialogService.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace qb::transferui {

WindowTransferObserver::WindowTransferObserver(QWidget* window, QLabel* status) : m_window(window), m_status(status)
{
    QCoreApplication::instance()->installEventFilter(this);
}

WindowTransferObserver::~WindowTransferObserver()
{
    if (m_status) m_status->clear();
}

void WindowTransferObserver::progress(qint64 lines)
{
    if (m_status) m_status->setText(QStringLiteral("%1 líneas procesadas").arg(lines));
    // Esc is a key event: let key presses through to the filter, other user input waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WindowTransferObserver::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) m_cancel = true;
        return true;
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease: case QEvent::Wheel: case QEvent::Shortcut: case QEvent::ShortcutOverride:
        return true;   // no other input while the run goes on
    default:
        return false;
    }
}

bool WindowTransferObserver::ask(const transfer::TransferQuestion& question)
{
    QCoreApplication::instance()->removeEventFilter(this);
    const bool yes = dialogs().messageBox(m_window, QMessageBox::Question, question.caption, question.text,
                                          QMessageBox::Yes | QMessageBox::No,
                                          question.defaultAnswer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
    QCoreApplication::instance()->installEventFilter(this);
    return yes;
}

void WindowTransferObserver::notice(const QString& text)
{
    QCoreApplication::instance()->removeEventFilter(this);
    dialogs().showInfo(m_window, text);
    QCoreApplication::instance()->installEventFilter(this);
}

} // namespace qb::transferui
