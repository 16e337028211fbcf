// The system clock behind TAppClock and the replaceable shared instance.
#include "util/ApplicationClock.h"

namespace qb {

namespace {

std::unique_ptr<TAppClock>& slot()
{
    static std::unique_ptr<TAppClock> clock = std::make_unique<TAppClock>();
    return clock;
}

} // namespace

QDate TAppClock::Today() const { return QDate::currentDate(); }

TAppClock& AppClock() { return *slot(); }

void setAppClock(std::unique_ptr<TAppClock> clock)
{
    slot() = clock ? std::move(clock) : std::make_unique<TAppClock>();
}

QDate Today() { return AppClock().Today(); }

} // namespace qb
