#include "DateBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>

#include "widgets/MessageBoxes.h"

namespace orv {

namespace {

const QString kShortMask = QStringLiteral("99/99/99;_");
const QString kLongMask = QStringLiteral("99/99/9999;_");
constexpr int kYearStart = 6;  // where the year begins in the typing form

// The century window of two-digit years.
int FullYear(int twoDigits) { return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits; }

QIcon DropDownArrow(const QWidget* box) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(box);
    option.rect = QRect(3, 4, 10, 8);
    box->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, box);
    return QIcon(pixmap);
}

}  // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
    calendar_ = new QCalendarWidget(this);
    calendar_->setWindowFlags(Qt::Popup);
    // Week-day names as the business reads them: Sun, Mon, ...
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    calendar_->setLocale(english);
    calendar_->setFirstDayOfWeek(Qt::Sunday);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(true);
    calendar_->hide();
    auto choose = [this](const QDate& date) {
        calendar_->hide();
        setDate(date);
        activateWindow();
        setFocus(Qt::PopupFocusReason);
    };
    connect(calendar_, &QCalendarWidget::clicked, this, choose);
    connect(calendar_, &QCalendarWidget::activated, this, choose);

    QAction* dropDown = addAction(DropDownArrow(this), QLineEdit::TrailingPosition);
    connect(dropDown, &QAction::triggered, this, &DateBox::ShowCalendar);
}

void DateBox::setDate(const QDate& date) {
    date_ = date;
    if (typing_)
        ShowForTyping(date);
    else
        ShowForReading();
}

bool DateBox::HoldsDate() const { return !typing_ || ReadTyped(displayText()).has_value(); }

std::optional<QDate> DateBox::ReadTyped(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3) return std::nullopt;
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString digits = QString(parts[i]).remove(QLatin1Char('_')).trimmed();
        bool ok = !digits.isEmpty();
        for (const QChar c : digits) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool rightLength = i < 2 ? digits.size() <= 2 : (digits.size() == 2 || digits.size() == 4);
        if (!ok || !rightLength) return std::nullopt;
        values[i] = digits.toInt();
        if (i == 2 && digits.size() == 2) values[i] = FullYear(values[i]);
    }
    // Dates begin in the year 100.
    const QDate date(values[2], values[1], values[0]);
    if (!date.isValid() || values[2] < 100) return std::nullopt;
    return date;
}

QString DateBox::RefusalMessage() { return QStringLiteral("Enter a valid date as dd/mm/yy."); }

void DateBox::ShowCalendar() {
    const std::optional<QDate> typed = typing_ ? ReadTyped(displayText()) : std::nullopt;
    const QDate shown = typed ? *typed : date_;
    if (shown.isValid()) calendar_->setSelectedDate(shown);
    calendar_->adjustSize();
    QPoint at = mapToGlobal(rect().bottomLeft());
    if (QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + calendar_->height() > room.bottom()) at.setY(mapToGlobal(rect().topLeft()).y() - calendar_->height());
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - calendar_->width())));
    }
    calendar_->move(at);
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateBox::ShowForTyping(const QDate& date) {
    typing_ = true;
    const bool twoDigits = !date.isValid() || (date.year() >= 1930 && date.year() <= 2029);
    setInputMask(twoDigits ? kShortMask : kLongMask);
    setText(date.isValid() ? date.toString(twoDigits ? QStringLiteral("dd/MM/yy") : QStringLiteral("dd/MM/yyyy"))
                           : QString());
}

void DateBox::ShowForReading() {
    typing_ = false;
    setInputMask(QString());
    setText(date_.isValid() ? date_.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

// A third digit typed after a two-digit year: the year takes four digits.
void DateBox::WidenYear() {
    const QString typed = displayText();
    setInputMask(kLongMask);
    clear();
    // Setting the digits one by one keeps each where it was typed, prompt characters and all.
    for (int i = 0; i < typed.size(); ++i) {
        if (!typed[i].isDigit()) continue;
        setSelection(i, 1);
        insert(QString(typed[i]));
    }
    setCursorPosition(typed.size());
}

void DateBox::StepSection(int steps) {
    const std::optional<QDate> typed = ReadTyped(displayText());
    const QDate from = typed ? *typed : date_;
    if (!from.isValid()) return;
    const int at = cursorPosition();
    const QDate to = at < 3 ? from.addDays(steps) : at < kYearStart ? from.addMonths(steps) : from.addYears(steps);
    if (!to.isValid() || to.year() < 100) return;
    date_ = to;
    ShowForTyping(to);
    setCursorPosition(at);
}

void DateBox::focusInEvent(QFocusEvent* event) {
    if (!typing_) ShowForTyping(date_);
    QLineEdit::focusInEvent(event);
    // Entering by the keyboard selects the whole date, so typing replaces it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        selectAll();
}

void DateBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && modifiers == Qt::AltModifier)) {
        ShowCalendar();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        StepSection(key == Qt::Key_Up ? 1 : -1);
        return;
    }
    const bool digit = event->text().size() == 1 && event->text()[0].isDigit();
    if (digit && inputMask() == kShortMask && cursorPosition() == 8 && !hasSelectedText()) WidenYear();
    QLineEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The calendar drop-down keeps the typing as it is: the focus comes back with the choice.
    if (reason == Qt::PopupFocusReason) return;
    const std::optional<QDate> typed = ReadTyped(displayText());
    if (reason == Qt::ActiveWindowFocusReason) {
        // Another window (a message, another program) takes the focus: the box is not left, so
        // nothing is checked, but a whole date shows in its written form meanwhile.
        if (typed) {
            date_ = *typed;
            ShowForReading();
        }
        return;
    }
    const bool byUser = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                        reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    if (!typed) {
        // Only the user is told; a focus moved by the program leaves the typing for later.
        if (byUser) KeepFocus(true);
        return;
    }
    date_ = *typed;
    ShowForReading();
    if (!byUser) return;
    bool cancel = false;
    emit checkRange(cancel);
    if (cancel) KeepFocus(false);
}

// After the move has settled, the focus comes back; a text that names no date is refused
// with its message first.
void DateBox::KeepFocus(bool refused) {
    QTimer::singleShot(0, this, [this, refused] {
        if (refused) MessageBoxes::Show(window(), RefusalMessage(), mb::Warning, window()->windowTitle());
        setFocus(Qt::OtherFocusReason);
        SelectForCorrection();
    });
}

// Typing then adds what is missing, or replaces a whole date that was refused.
void DateBox::SelectForCorrection() {
    const qsizetype missing = displayText().indexOf(QLatin1Char('_'));
    if (missing < 0) {
        selectAll();
        return;
    }
    deselect();
    setCursorPosition(static_cast<int>(missing));
}

}  // namespace orv
