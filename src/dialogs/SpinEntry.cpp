// S entries: an integer spin box over Extra2..Extra3 (0..1000 when not integers), starting
// at the default (0 when not an integer).
#include "dialogs/EntryBuilders.h"
#include "dialogs/InputValueText.h"

#include <QSpinBox>

namespace qb {

BuiltControl BuildSpinEntry(const EntryBuild& b, InputEntry& e)
{
    auto* sp = new QSpinBox(b.box);
    int lo = 0, hi = 1000, v = 0;
    if (!InputToInt(b.line->extra[1], lo)) lo = 0;
    if (!InputToInt(b.line->extra[2], hi)) hi = 1000;
    sp->setRange(lo, hi);
    if (!InputToInt(b.defaultValue, v)) v = 0;
    sp->setValue(v);
    if (b.flat) sp->setFrame(false);
    e.kind = InputKind::Spin;
    return {sp, sp, true};
}

} // namespace qb
