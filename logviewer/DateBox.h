#pragma once
#include <QDate>
#include <QLineEdit>

#include <optional>

class QCalendarWidget;

namespace orv {

// A date box. It shows its date day first (dd/mm/yyyy); while it has the focus it takes typed
// input as dd/mm/yy over the prompt __/__/__ (a two-digit year 00-29 is 2000-2029, 30-99 is
// 1930-1999) or with a four-digit year. A calendar drops down from its button, F4 or Alt+Down
// (weeks from Sunday); Up and Down step the day, month or year under the cursor. One Tab leaves
// it. When the user leaves it (Tab, a click, a shortcut), a text that names no date is refused
// with a message, then checkRange is asked; the box keeps the focus when either refuses.
class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The box's date: the last whole date typed, chosen or set.
    QDate date() const { return date_; }
    void setDate(const QDate& date);
    // False while the box holds typed text that names no date.
    bool HoldsDate() const;

    // The date a typed text names: "dd/mm/yy" or "dd/mm/yyyy", prompt characters "_" ignored,
    // a day or month of one digit allowed. Nothing when the text is partial or no such day exists.
    static std::optional<QDate> ReadTyped(const QString& text);
    static QString RefusalMessage();

    QCalendarWidget* calendarWidget() const { return calendar_; }
    // Made ready for the user to correct: the caret at the first missing digit, or the whole
    // date selected.
    void SelectForCorrection();
    void ShowCalendar();

signals:
    void checkRange(bool& cancel);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The typing form of a date (two-digit year where the century window gives it back).
    void ShowForTyping(const QDate& date);
    // The display form of the box's date.
    void ShowForReading();
    void WidenYear();
    void StepSection(int steps);
    void KeepFocus(bool refused);

    QDate date_;
    bool typing_ = false;
    QCalendarWidget* calendar_ = nullptr;
};

}  // namespace orv
