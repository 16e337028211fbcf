// D entries: a masked date edit in the locale's day/month/year order, starting at today
// ("//": empty; an unreadable default: today), with a calendar drop-down.
#include "dialogs/EntryBuilders.h"
#include "dialogs/InputDateFormat.h"

#include "util/ApplicationClock.h"
#include "util/DateText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QStyle>

namespace qb {

BuiltControl BuildDateEntry(const EntryBuild& b, InputEntry& e)
{
    auto* ed = new QLineEdit(b.box);
    ed->setInputMask(InputDateMask());
    // The edit starts at today. "//" leaves it empty, and an unreadable default keeps today.
    QDate date = Today();
    if (b.defaultValue == QStringLiteral("//"))
        date = QDate();
    else if (!b.defaultValue.isEmpty()) {
        // The default is read in ShortDateFormat but shown in InputDateDisplayFormat.
        const QDate parsed = ParseDateText(b.defaultValue, ShortDateFormat());
        if (parsed.isValid())
            date = parsed;
    }
    ed->setText(date.isValid() ? FormatDateText(date, InputDateDisplayFormat()) : QString());
    QAction* pick = ed->addAction(b.dialog->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("Calendario"));
    QObject::connect(pick, &QAction::triggered, ed, [ed] {
        // The calendar is a child of the edit. Qt::Popup closes it on an outside click, and
        // WA_DeleteOnClose frees it whenever it closes, so each press creates a fresh one.
        auto* cal = new QCalendarWidget(ed);
        cal->setWindowFlags(Qt::Popup);
        cal->setAttribute(Qt::WA_DeleteOnClose);
        // Blank or unreadable text opens the calendar at today.
        const QDate cur = ParseDateText(ed->text(), InputDateDisplayFormat());
        cal->setSelectedDate(cur.isValid() ? cur : Today());
        QObject::connect(cal, &QCalendarWidget::clicked, ed, [ed, cal](QDate d) {
            ed->setText(FormatDateText(d, InputDateDisplayFormat()));
            cal->close();
        });
        // The calendar opens just below the edit's left edge.
        cal->move(ed->mapToGlobal(QPoint(0, ed->height())));
        cal->show();
    });
    if (b.flat) ed->setFrame(false);
    e.kind = InputKind::Date;
    // The edit is both the answering control and the placed widget, and the separate label stays
    // visible.
    return {ed, ed, true};
}

} // namespace qb
