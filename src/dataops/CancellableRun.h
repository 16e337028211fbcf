// CancellableRun: the user's side of one long statement or read. While a run lives, the
// queries it watches let window events through from their progress handlers (repaints, the
// cancel button, Esc, a dialog opened meanwhile), every other input is held back, and the
// wait cursor shows; the statement stops with "Consulta cancelada por el usuario" once the
// user, a window being closed or a termination signal asks. The engine's long reads during
// the run (opening a server table, building a filter or an order) tick it the same way and
// stop with "Lectura de la tabla cancelada por el usuario". Shared by every window that runs SQL.
#pragma once

#include "db/ReadProgress.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QAbstractButton;
class QWidget;

namespace qb {

class TQuery;

class CancellableRun : public QObject {
public:
    // `window`: Esc inside it cancels; `cancelButton` (may be nullptr) stays clickable;
    // `queries` get the progress handler for the run's lifetime (not owned; they must
    // outlive the run).
    CancellableRun(QWidget* window, QAbstractButton* cancelButton, std::vector<TQuery*> queries);
    ~CancellableRun() override;
    CancellableRun(const CancellableRun&) = delete;
    CancellableRun& operator=(const CancellableRun&) = delete;

    // Asks the statement to stop at its next progress call (also the queries' own Cancel).
    void cancel();
    bool cancelRequested() const { return m_cancel; }
    // What the queries' progress handler does, for walks over rows in code (every few
    // thousand rows): lets events through and answers whether to stop.
    bool poll() { return tick(); }
    // What a close event during the run does: cancel, and close the window once the run
    // has ended.
    void closeWhenDone();
    bool closeRequested() const { return m_closeWhenDone; }

    // True while any run is alive.
    static bool anyRunning();
    // Cancels every run alive (the program is ending: their windows close when they end).
    static void cancelAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool tick();

    QPointer<QWidget> m_window;
    QPointer<QAbstractButton> m_cancelButton;
    std::vector<TQuery*> m_queries;
    bool m_cancel = false;
    bool m_closeWhenDone = false;
    bool m_pumping = false;
    std::unique_ptr<ReadProgressScope> m_reads;   // the engine's long reads tick the run too
};

} // namespace qb
