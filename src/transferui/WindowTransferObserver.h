// WindowTransferObserver: a transfer run watched from a window. Progress goes to a status
// label ("%d líneas procesadas", every 1000 lines) with the events run meanwhile (user input
// held back); notices and questions go through the dialog seam. Esc pressed on the window
// during the run cancels it. Under a CancellableRun of the window, the run's cancel button,
// Esc and input filter are used instead, and closing the window asks whether to cancel.
#pragma once

#include "transfer/TransferObserver.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

namespace qb { class CancellableRun; }

namespace qb::transferui {

class WindowTransferObserver : public QObject, public transfer::TransferObserver {
    Q_OBJECT
public:
    WindowTransferObserver(QWidget* window, QLabel* status);
    // Watched by `run` (created before this observer and outliving it). Closing `window`
    // during the run asks `closeQuestion` (Sí: the run is cancelled and the window closes
    // when it has ended; No: the run goes on).
    WindowTransferObserver(QWidget* window, QLabel* status, CancellableRun* run, const QString& closeQuestion);
    ~WindowTransferObserver() override;

    void progress(qint64 lines) override;
    bool cancelled() override;
    bool ask(const transfer::TransferQuestion& question) override;
    void notice(const QString& text) override;
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_status;
    CancellableRun* m_run = nullptr;
    QString m_closeQuestion;
    bool m_cancel = false;
};

} // namespace qb::transferui
