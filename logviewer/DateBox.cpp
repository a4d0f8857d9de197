#include "DateBox.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace orv {

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    // Week-day names as the business reads them: Sun, Mon, ...
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    setLocale(english);
    QCalendarWidget* calendar = calendarWidget();
    calendar->setLocale(english);
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(true);
}

void DateBox::focusOutEvent(QFocusEvent* event) {
    QDateEdit::focusOutEvent(event);  // takes the typed text in first
    // Only the user leaves the box: the calendar drop-down, another program or our own
    // return of the focus do not count.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        break;
    default:
        return;
    }
    bool cancel = false;
    emit checkRange(cancel);
    if (!cancel) return;
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

}  // namespace orv
