// M and X entries: a memo (M wraps its lines; X keeps them and opens the extended editor
// on Ctrl+E, whose sub-entries Extra1 lists or selects).
#include "dialogs/EntryBuilders.h"
#include "dialogs/InputValueText.h"

#include <QPlainTextEdit>

namespace qb {

BuiltControl BuildMemoEntry(const EntryBuild& b, InputEntry& e)
{
    const bool extended = b.line->type == 'X';
    auto* memo = new QPlainTextEdit(b.box);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(extended ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    memo->setPlainText(InputToMemo(b.defaultValue));
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(4 * b.fm.lineSpacing() + 10);
    if (b.flat) memo->setFrameShape(QFrame::NoFrame);
    if (extended) {
        e.sql = b.line->extra[0];
        memo->installEventFilter(b.dialog);
    }
    e.kind = InputKind::Memo;
    return {memo, memo, true};
}

} // namespace qb
