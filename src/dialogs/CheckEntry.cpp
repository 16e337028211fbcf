// B entries: a check box carrying the caption; checked unless the default is empty, "0"
// or "FALSE" (any case).
#include "dialogs/EntryBuilders.h"

#include <QCheckBox>

namespace qb {

BuiltControl BuildCheckEntry(const EntryBuild& b, InputEntry& e)
{
    auto* chk = new QCheckBox(b.labelText, b.box);
    const QString d = b.defaultValue.trimmed().toUpper();
    chk->setChecked(!(d.isEmpty() || QStringLiteral("0,FALSE").contains(d)));
    if (b.flat) { QFont bold = chk->font(); bold.setBold(true); chk->setFont(bold); }
    e.kind = InputKind::Check;
    return {chk, chk, false};
}

} // namespace qb
