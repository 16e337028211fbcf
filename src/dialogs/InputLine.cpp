// Reading a definition line of the input dialog: the eight fields, the type letter and the
// label's suffix. Qt Core and the text tokens only, so that it can be checked on its own.
#include "dialogs/InputLine.h"

#include "util/TextTokens.h"

namespace qb {

QStringList SplitInputLine(const QString& line)
{
    QStringList fields;
    QString rest = line;
    for (int f = 0; f < 8; ++f) {
        QString value;
        const int firstNonBlank = [&] {
            for (int i = 0; i < rest.size(); ++i)
                if (rest[i] != ' ')
                    return i;
            return -1;
        }();
        const int close = rest.indexOf(']');
        if (rest.size() >= 3 && firstNonBlank >= 0 && rest[firstNonBlank] == '[' && close > firstNonBlank) {
            value = rest.mid(firstNonBlank + 1, close - firstNonBlank - 1);
            const int bar = rest.indexOf('|', close);
            rest = bar < 0 ? QString() : rest.mid(bar + 1);
        } else {
            value = TakeToken(rest, QStringLiteral("|"));
        }
        fields << value;
    }
    return fields;
}

bool InputLine::isEntry() const { return QStringLiteral("EMXBDTSLRGF").contains(type); }

InputLine ParseInputLine(const QString& line)
{
    const QStringList f = SplitInputLine(line);
    InputLine d;
    d.label = f[0];
    d.defaultValue = f[1];
    d.hint = f[2];
    const QString type = f[3].trimmed().toUpper();
    d.type = type.isEmpty() ? QChar('E') : type.at(0);
    for (int k = 0; k < 4; ++k)
        d.extra[k] = f[4 + k];
    const int sx = d.label.indexOf(QStringLiteral("%x"));
    if (sx >= 0 && (sx == 0 || d.label[sx - 1] != '%')) {
        d.suffix = d.label.mid(sx + 2);
        d.label = d.label.left(sx);
    }
    return d;
}

} // namespace qb
