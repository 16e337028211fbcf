// The application clock: the one source of "today" for date defaults (the input dialog's
// date entries). A replaceable instance, so a test can pin the date.
#pragma once

#include <QDate>
#include <memory>

namespace qb {

class TAppClock {
public:
    virtual ~TAppClock() = default;
    // The current local date (date part only).
    virtual QDate Today() const;
};

// The one instance, created on first use.
TAppClock& AppClock();
// Replaces the instance (nullptr restores the system clock). Not thread-safe: call it
// from the user-interface thread only, as everything else.
void setAppClock(std::unique_ptr<TAppClock> clock);

// Shorthand for AppClock().Today().
QDate Today();

} // namespace qb
