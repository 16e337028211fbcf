// Date cell editor with a calendar popup; see the header.
#include "ui/DateFieldEditor.h"

#include "db/FieldInput.h"
#include "db/GridText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace qb {

namespace {

QIcon calendarIcon()
{
    // A 16×16 transparent pixmap: a 13×12 framed page, a red band along its top and two rows of
    // three 2×2 dots at x 3, 7 and 11.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(180, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(3 + c * 4, 8 + r * 3, 2, 2);
    return QIcon(pm);
}

} // namespace

DateFieldEditor::DateFieldEditor(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("dateEditor"));
    // The hint shows the date pattern for the current locale.
    setPlaceholderText(gridDateHint(QLocale()));
    // The action sits inside the edit at its trailing end; a click opens the calendar.
    QAction* open = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("actCalendar"));
    open->setToolTip(QStringLiteral("Calendario (Alt+Abajo)"));
    connect(open, &QAction::triggered, this, &DateFieldEditor::showCalendar);
}

void DateFieldEditor::showCalendar()
{
    if (!m_calendar) {
        // A child of the editor, so the grid does not take the popup's focus for the end
        // of the edit.
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendarPopup"));
        // Qt::Popup makes the child a top-level popup that closes on a click outside it.
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
            // The chosen date is written in the grid's date pattern for the current locale.
            setText(QLocale().toString(date, gridDatePattern(QLocale())));
            m_calendar->hide();
            setFocus();
        });
        // A single click also counts as activation, so one click picks the date and closes the
        // popup.
        connect(m_calendar, &QCalendarWidget::clicked, m_calendar, &QCalendarWidget::activated);
    }
    const QDate typed = readTypedDate(text(), QLocale());
    // Empty or unreadable text opens the calendar on today.
    m_calendar->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    m_calendar->adjustSize();
    // The popup is top-level, so it is placed in global coordinates, just below the editor's
    // bottom-left corner.
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

void DateFieldEditor::keyPressEvent(QKeyEvent* event)
{
    // F4 or Alt+Down opens the calendar and the key is not passed on.
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    // Any other key is handled as a normal line edit.
    QLineEdit::keyPressEvent(event);
}

} // namespace qb
