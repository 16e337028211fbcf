// Second process of the counter test: takes COUNT numbers of NAME from the Consecutivos
// table of DATABASE (aliases read from ALIASFILE) and prints each on a line of its own.
//   qb_counter_taker ALIASFILE DATABASE NAME COUNT
#include "db/EDBEngineError.h"
#include "db/TSession.h"
#include "db/TakeCounter.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: qb_counter_taker ALIASFILE DATABASE NAME COUNT\n");
        return 2;
    }
    qb::Session().setAliasFile(args[1]);
    qb::Session().setPasswordPrompt({});
    try {
        for (int i = 0, n = args[4].toInt(); i < n; ++i)
            std::printf("%lld\n", static_cast<long long>(qb::TakeCounter(args[2], args[3])));
    } catch (const qb::EDBEngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
