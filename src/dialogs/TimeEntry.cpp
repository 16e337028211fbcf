// T entries: a time edit "HH:mm:ss" starting at the default (h:m:s or h:m), or now.
#include "dialogs/EntryBuilders.h"

#include <QTimeEdit>

namespace qb {

BuiltControl BuildTimeEntry(const EntryBuild& b, InputEntry& e)
{
    auto* te = new QTimeEdit(b.box);
    te->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    QTime t = QTime::currentTime();
    const QString given = b.defaultValue.trimmed();
    if (!given.isEmpty()) {
        for (const char* fmt : {"H:m:s", "H:m"}) {
            const QTime parsed = QTime::fromString(given, QString::fromLatin1(fmt));
            if (parsed.isValid()) { t = parsed; break; }
        }
    }
    te->setTime(t);
    if (b.flat) te->setFrame(false);
    e.kind = InputKind::Time;
    return {te, te, true};
}

} // namespace qb
