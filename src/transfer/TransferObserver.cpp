// Default behaviour of TransferObserver: silent, never cancels, default answers.
#include "transfer/TransferObserver.h"

namespace qb::transfer {

void TransferObserver::progress(qint64) {}
bool TransferObserver::cancelled() { return false; }
bool TransferObserver::ask(const TransferQuestion &question) { return question.defaultAnswer; }
void TransferObserver::notice(const QString &) {}

TransferObserver &silentObserver()
{
    static TransferObserver observer;
    return observer;
}

} // namespace qb::transfer
