// Long reads of the engine outside SQL statements (reading a server table's keys when it
// opens, building a table's filter and order) ask every few thousand rows whether to stop.
// A window that lets the user cancel installs a ReadProgressScope around the read; the
// process-wide statement cancel (a termination signal) stops reads too. A stopped read
// raises EDBEngineError with readCancelledText() and leaves nothing half opened.
#pragma once

#include <QString>
#include <functional>

namespace qb {

class ReadProgressScope {
public:
    // `tick` lets events through and answers true when the read is to stop.
    explicit ReadProgressScope(std::function<bool()> tick);
    ~ReadProgressScope();
    ReadProgressScope(const ReadProgressScope&) = delete;
    ReadProgressScope& operator=(const ReadProgressScope&) = delete;

private:
    std::function<bool()> m_tick;
    ReadProgressScope* m_outer;
    friend bool readStopRequested();
};

// Rows between two questions.
constexpr int kReadProgressRows = 4096;

// True when the innermost scope's tick (or the process-wide cancel) says stop. A call made
// while that tick is running (an event it lets through reads a table) does not tick again.
bool readStopRequested();
// Raises the cancel error when readStopRequested().
void throwIfReadStopped();
QString readCancelledText();

} // namespace qb
