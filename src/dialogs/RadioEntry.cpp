// R entries: a group box carrying the caption with one radio button per item of Extra1;
// the default chooses an item by its text (any case) or by its 0-based number.
#include "dialogs/EntryBuilders.h"
#include "dialogs/InputValueText.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb {

BuiltControl BuildRadioEntry(const EntryBuild& b, InputEntry& e)
{
    auto* gb = new QGroupBox(b.labelText, b.box);
    auto* lay = new QVBoxLayout(gb);
    lay->setContentsMargins(8, 2, 8, 2);
    lay->setSpacing(0);
    const QStringList items = InputCommaItems(b.line->extra[0]);
    int chosen = -1;
    for (int k = 0; k < items.size(); ++k)
        if (items[k].compare(b.defaultValue, Qt::CaseInsensitive) == 0) { chosen = k; break; }
    int idx = 0;
    if (chosen < 0 && InputToInt(b.defaultValue, idx) && idx < items.size())
        chosen = idx;
    for (int k = 0; k < items.size(); ++k) {
        auto* rb = new QRadioButton(items[k], gb);
        rb->setChecked(k == chosen);
        lay->addWidget(rb);
        e.radios << rb;
    }
    // (items + 1) x 1.3 text heights, or what the style needs to show every button.
    gb->setFixedHeight(std::max(int((items.size() + 1) * b.fm.boundingRect('H').height() * 1.3 + 0.5),
                                gb->sizeHint().height()));
    if (b.flat) { QFont bold = gb->font(); bold.setBold(true); gb->setFont(bold); }
    e.kind = InputKind::Radio;
    return {gb, gb, false};
}

} // namespace qb
