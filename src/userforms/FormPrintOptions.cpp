// Reading the number boxes of the form printing options.
#include "userforms/FormPrintOptions.h"

namespace qb {

int formPrintNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace qb
