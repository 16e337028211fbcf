// "Can't happen" checks of the engine. QB_EXPECT(cond) is true when the assumption holds;
// when it does not, a debug build stops there (as Q_ASSERT) and a release build writes a
// warning and answers false, so the caller takes its recovery branch:
//     if (!QB_EXPECT(row >= 0)) return -1;
#pragma once

#include <QtGlobal>

namespace qb {

// Reports a broken assumption: aborts in debug builds, warns in release builds.
void expectFailed(const char* condition, const char* file, int line);

} // namespace qb

#define QB_EXPECT(cond) (Q_LIKELY(cond) ? true : (qb::expectFailed(#cond, __FILE__, __LINE__), false))
