// Headings (C and every letter that is not an entry): a bold caption centred over the box,
// or beside the previous entry in the flat layout, on a row 1.5 text lines high.
#include "dialogs/EntryBuilders.h"

#include <QLabel>

namespace qb {

void BuildHeadingEntry(const EntryBuild& b, InputEntry& e, QLabel* label, const QString& text, int left, int top)
{
    e.kind = InputKind::Heading;
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    const int h = QFontMetrics(bold).height();
    label->setObjectName(QStringLiteral("Ctrl_%1").arg(b.index));
    if (!b.flat) {
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(10, top + int(0.4 * h), b.box->width() - 20, h);
        // The row below keeps 1.5 lines from the top of the heading row.
        label->setProperty("rowBottom", top + int(1.5 * h + 0.5));
    } else {
        label->setGeometry(left, top, std::max(QFontMetrics(bold).horizontalAdvance(e.caption) + 4, 20), int(1.5 * h + 0.5));
    }
    label->setFixedHeight(label->height());
    if (!b.flat) {
        // A transparent spacer keeps the row height of 1.5 lines for the next row.
        auto* spacer = new QWidget(b.box);
        spacer->setProperty("tag", -1);
        spacer->setGeometry(10, top, 1, int(1.5 * h + 0.5));
        e.frame = spacer;
    }
    e.ctrl = label;
}

} // namespace qb
