// Cell editor of date fields: free typing of the date in the locale's order with a four-digit
// year (no sections that roll over), and a calendar popup as a help (the button at the right
// or Alt+Down/F4). The text is read by parseFieldInput when the cell is accepted.
#pragma once

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>

namespace qb {

class DateFieldEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit DateFieldEditor(QWidget* parent = nullptr);

    // Opens the calendar on the typed date (today when the text is no date).
    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QCalendarWidget> m_calendar;
};

} // namespace qb
