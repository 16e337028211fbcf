// What a failed QB_EXPECT does, by build: stop at it (debug) or warn and recover (release).
#include "db/Expect.h"

#include <QtDebug>

namespace qb {

void expectFailed(const char* condition, const char* file, int line)
{
#ifdef QT_NO_DEBUG
    qWarning("Estado inesperado (%s) en %s:%d: se continúa", condition, file, line);
#else
    qt_assert(condition, file, line);
#endif
}

} // namespace qb
