#pragma once
#include <QDateEdit>

namespace orv {

// A date box: the date day first (dd/mm/yyyy), typed the same way or chosen from a calendar
// that drops down, weeks from Sunday. When the user moves the focus elsewhere (Tab, a click,
// a shortcut) it asks checkRange, and keeps the focus when the answer cancels.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

signals:
    void checkRange(bool& cancel);

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace orv
