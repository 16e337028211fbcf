// The date layout of the input dialog's date entries; see InputDateFormat.h.
#include "dialogs/InputDateFormat.h"

#include "util/DateText.h"

#include <QStringList>

namespace qb {

// Lower-casing lets "MM/dd/yy" and "mm/DD/yyyy" give the same order. Only the first d, m and y
// count, so "dd.MM.yyyy" gives "dmy".
QString InputDateDisplayFormat()
{
    const QString shortFmt = ShortDateFormat().toLower();
    QString order;
    for (QChar c : shortFmt)
        if ((c == 'd' || c == 'm' || c == 'y') && !order.contains(c))
            order += c;
    // A short format that lacks one of the three letters falls back to day, month, year.
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    QStringList parts;
    for (QChar c : order)
        parts << (c == 'd' ? QStringLiteral("dd") : c == 'm' ? QStringLiteral("mm") : QStringLiteral("yyyy"));
    return parts.join('/');
}

QString InputDateMask()
{
    const QChar sep = DateSeparator();
    QString out;
    for (QChar c : InputDateDisplayFormat())
        out += c == '/' ? QString('\\') + sep : QString('9');
    return out + QStringLiteral(";_");
}

} // namespace qb
