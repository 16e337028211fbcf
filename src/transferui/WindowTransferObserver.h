// WindowTransferObserver: a transfer run watched from a window. Progress goes to a status
// label ("%d líneas procesadas", every 1000 lines) with the events run meanwhile (user input
// held back); notices and questions go through the dialog seam. Esc pressed on the window
// during the run cancels it.
#pragma once

#include "transfer/TransferObserver.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

namespace qb::transferui {

class WindowTransferObserver : public QObject, public transfer::TransferObserver {
    Q_OBJECT
public:
    WindowTransferObserver(QWidget* window, QLabel* status);
    ~WindowTransferObserver() override;

    void progress(qint64 lines) override;
    bool cancelled() override { return m_cancel; }
    bool ask(const transfer::TransferQuestion& question) override;
    void notice(const QString& text) override;
    void cancel() { m_cancel = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_status;
    bool m_cancel = false;
};

} // namespace qb::transferui
