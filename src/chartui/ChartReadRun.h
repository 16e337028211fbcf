// The user's side of one series read: while it lives, the wait cursor shows; between slices
// poll() lets window events run (repaints, timers) while the user's input is held back,
// except Esc in the chart window, which cancels the read (and never closes the window).
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qb::charts {

class ChartReadRun : public QObject {
public:
    explicit ChartReadRun(QWidget* window);
    ~ChartReadRun() override;
    ChartReadRun(const ChartReadRun&) = delete;
    ChartReadRun& operator=(const ChartReadRun&) = delete;

    // Lets pending events run; answers true once the user asked to stop.
    bool poll();
    bool cancelled() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_cancel = false;
    bool m_pumping = false;
};

} // namespace qb::charts
