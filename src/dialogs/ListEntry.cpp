// L entries: a pick list (Extra3 = 0; editable when Extra2 is not 0) or a list box of
// Extra3 rows (multi-select when Extra2 is not 0). Items come from Extra1, a comma list or
// a SELECT run on the data set; a SELECT holding "&" depends on earlier answers and is
// filled when the list is entered. Extra4 is the value column of the items.
#include "dialogs/EntryBuilders.h"
#include "dialogs/InputListQuery.h"
#include "dialogs/InputValueText.h"

#include "util/TextTokens.h"

#include <QComboBox>
#include <QListWidget>

namespace qb {

namespace {

QComboBox* pickList(const EntryBuild& b, const InputEntry& e, const QStringList& items, bool editable, bool fromQuery)
{
    auto* cb = new QComboBox(b.box);
    cb->setEditable(editable);
    cb->addItems(items);
    cb->setCurrentIndex(-1);
    if (fromQuery) {
        for (int k = 0; k < items.size(); ++k)
            if (items[k].compare(b.defaultValue, Qt::CaseInsensitive) == 0) { cb->setCurrentIndex(k); break; }
    } else if (!e.dependent) {
        if (cb->isEditable())
            cb->setEditText(b.defaultValue);
        else
            cb->setCurrentIndex(cb->findText(b.defaultValue, Qt::MatchFixedString));
    } else if (cb->isEditable()) {
        cb->setEditText(b.defaultValue);
    }
    if (b.flat) cb->setFrame(false);
    return cb;
}

QListWidget* listBox(const EntryBuild& b, const QStringList& items, bool multi, int box)
{
    auto* lb = new QListWidget(b.box);
    lb->addItems(items);
    lb->setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    const int rows = std::clamp(box > 1 ? box : int(items.size()), 3, 8);
    lb->setFixedHeight(rows * (b.fm.height() + 2) + 6);
    if (b.flat) lb->setFrameShape(QFrame::NoFrame);
    return lb;
}

} // namespace

BuiltControl BuildListEntry(const EntryBuild& b, InputEntry& e)
{
    const QString& source = b.line->extra[0];
    int multi = 0, box = 0, column = 0;
    InputToInt(b.line->extra[1], multi);
    InputToInt(b.line->extra[2], box);
    if (!InputToInt(b.line->extra[3], column) || column < 0) column = 0;
    e.valueColumn = column;
    QStringList items;
    bool fromQuery = false;
    if (InputIsSelect(source)) {
        e.sql = source;
        if (source.contains('&'))
            e.dependent = true;
        else if (b.dataset) {
            items = InputQueryLines(b.dataset, source, b.dialog);
            fromQuery = true;
        }
    } else {
        items = InputCommaItems(source);
    }
    QWidget* ctrl = nullptr;
    if (box != 0) {
        ctrl = listBox(b, items, multi != 0, box);
        e.kind = InputKind::ListBox;
    } else {
        ctrl = pickList(b, e, items, multi != 0, fromQuery);
        e.kind = InputKind::Combo;
    }
    if (column > 0) {
        for (int k = 0; k < items.size(); ++k) {
            if (DelimitedField(column - 1, items[k], ':').trimmed() == b.defaultValue.trimmed()) {
                if (auto* cb = qobject_cast<QComboBox*>(ctrl)) cb->setCurrentIndex(k);
                if (auto* lb = qobject_cast<QListWidget*>(ctrl)) lb->item(k)->setSelected(true);
                break;
            }
        }
    }
    if (e.dependent) {
        ctrl->installEventFilter(b.dialog);
        ctrl->setProperty("defaultValue", b.defaultValue);
    }
    return {ctrl, ctrl, true};
}

} // namespace qb
