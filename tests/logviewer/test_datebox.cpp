// The date boxes as the user types into them: dd/mm/yy over the prompt, a four-digit year,
// one Tab to leave, the arrow keys and the calendar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "logviewer/DateBox.h"
#include "widgets/MessageBoxes.h"

using namespace orv;

namespace {

// The table pins the century window: a two-digit year 00 to 29 reads as 20yy and 30 to 99 as 19yy,
// so "01/01/29" gives 2029 and "01/01/30" gives 1930. A four-digit year is taken as written.
// Underscores are the unfilled prompt: a one-digit day or month still reads ("2_/3_/24" is 2 March
// 2024), but a year not fully typed is refused, as are impossible days such as 29 February 2025.
TEST(DateBoxText, TypedTextsAndTheCenturyWindow) {
    struct Case {
        const char* typed;
        QDate date;  // invalid: refused
    };
    const Case cases[] = {
        {"02/12/25", QDate(2025, 12, 2)},   {"02/12/2025", QDate(2025, 12, 2)}, {"31/12/99", QDate(1999, 12, 31)},
        {"01/01/29", QDate(2029, 1, 1)},    {"01/01/30", QDate(1930, 1, 1)},    {"01/01/00", QDate(2000, 1, 1)},
        {"29/02/24", QDate(2024, 2, 29)},   {"01/01/1925", QDate(1925, 1, 1)},  {"2_/3_/24", QDate(2024, 3, 2)},
        {"29/02/25", {}},                   {"31/04/24", {}},                   {"00/01/24", {}},
        {"02/13/24", {}},                   {"02/12/__", {}},                   {"02/12/2_", {}},
        {"02/12/202_", {}},                 {"__/__/__", {}},                   {"02/12", {}},
        {"01/01/0099", {}},                 {"", {}},
    };
    for (const Case& c : cases) {
        // ReadTyped is called on the class with no widget, so these cases need no window or focus.
        const std::optional<QDate> read = DateBox::ReadTyped(QString::fromLatin1(c.typed));
        // An invalid expected date marks a refusal, and the ASSERT stops before an empty optional
        // is dereferenced.
        if (c.date.isValid()) {
            ASSERT_TRUE(read.has_value()) << c.typed;
            EXPECT_EQ(*read, c.date) << c.typed;
        } else {
            EXPECT_FALSE(read.has_value()) << c.typed;
        }
    }
}

// One message box the answerer was asked to show, kept so a test can check its text, style and
// title.
struct Shown {
    QString text;
    int style;
    QString title;
};

// A date box and a second control in a window of their own.
class DateBoxTest : public ::testing::Test {
protected:
    // Focus only takes effect in an active window, so the test waits for activation before moving
    // it. The focus is then parked on next_, so that the box's first focus is a fresh entry.
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle(QStringLiteral("Dates"));
        auto* layout = new QVBoxLayout(window_.get());
        box_ = new DateBox(window_.get());
        next_ = new QLineEdit(window_.get());
        layout->addWidget(box_);
        layout->addWidget(next_);
        box_->setDate(QDate(2024, 5, 6));
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        next_->setFocus(Qt::OtherFocusReason);
        // The answerer records each box and answers OK, so no modal dialog stops the run. TearDown
        // clears it before the window is destroyed, since the lambda captures this.
        MessageBoxes::SetAnswerer([this](const QString& text, int style, const QString& title) {
            shown_.push_back({text, style, title});
            return mb::IdOK;
        });
    }
    void TearDown() override {
        MessageBoxes::ClearAnswerer();
        window_.reset();
    }
    // Posted events are delivered before the queue is processed, so the work done when the box is
    // left has finished before a test looks.
    static void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Enters the box with Tab, selects all and types.
    void TypeAll(const QString& keys) {
        // Moving to next_ first makes the Tab focus a new entry into the box. Ctrl+A then selects
        // the whole typing form, so the keys replace it.
        next_->setFocus(Qt::OtherFocusReason);
        box_->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box_, keys);
    }
    void Tab() {
        // The Tab goes to whatever widget holds the focus, so a box that refused to be left
        // receives it again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
    }

    std::unique_ptr<QWidget> window_;
    DateBox* box_ = nullptr;
    QLineEdit* next_ = nullptr;
    std::vector<Shown> shown_;
};

// Unfocused, the box shows dd/MM/yyyy. Entered by Tab, it switches to the dd/mm/yy typing form
// with all of it selected. Delete leaves only the prompt.
TEST_F(DateBoxTest, ShowsTheDateWholeAndTakesItTypedOverThePrompt) {
    EXPECT_EQ(box_->text(), "06/05/2024");
    next_->setFocus(Qt::OtherFocusReason);
    box_->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box_->displayText(), "06/05/24");
    EXPECT_EQ(box_->selectedText(), "06/05/24");
    QTest::keyClick(box_, Qt::Key_Delete);
    EXPECT_EQ(box_->displayText(), "__/__/__");
    QTest::keyClicks(box_, "0212");
    EXPECT_EQ(box_->displayText(), "02/12/__");
    QTest::keyClicks(box_, "25");
    Tab();  // one Tab leaves the box
    EXPECT_TRUE(next_->hasFocus());
    EXPECT_EQ(box_->date(), QDate(2025, 12, 2));
    EXPECT_EQ(box_->text(), "02/12/2025");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(DateBoxTest, TwoAndFourDigitYears) {
    struct Case {
        const char* keys;
        QDate date;
    };
    // "2/3/24" shows that a slash typed after a single digit still reads as 2 March 2024.
    const Case cases[] = {
        {"311299", QDate(1999, 12, 31)},     {"010129", QDate(2029, 1, 1)},     {"010130", QDate(1930, 1, 1)},
        {"02/12/25", QDate(2025, 12, 2)},    {"02122025", QDate(2025, 12, 2)},  {"02/12/1925", QDate(1925, 12, 2)},
        {"2/3/24", QDate(2024, 3, 2)},
    };
    for (const Case& c : cases) {
        box_->setDate(QDate(2024, 5, 6));
        TypeAll(QString::fromLatin1(c.keys));
        Tab();
        EXPECT_TRUE(next_->hasFocus()) << c.keys;
        EXPECT_EQ(box_->date(), c.date) << c.keys;
        EXPECT_EQ(box_->text(), c.date.toString("dd/MM/yyyy")) << c.keys;
    }
    // A year outside the window is typed back with four digits, so leaving keeps it.
    box_->setDate(QDate(1925, 12, 2));
    box_->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box_->displayText(), "02/12/1925");
    Tab();
    EXPECT_EQ(box_->date(), QDate(1925, 12, 2));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(DateBoxTest, AClickThenDigitsOverwriteWhereTheCursorIs) {
    next_->setFocus(Qt::OtherFocusReason);
    // A click three pixels into the contents puts the cursor before the first digit. Digits then
    // overwrite in place: "07" replaces "06" and the rest stays.
    QTest::mouseClick(box_, Qt::LeftButton, {}, QPoint(box_->contentsRect().left() + 3, box_->height() / 2));
    ASSERT_TRUE(box_->hasFocus());
    ASSERT_EQ(box_->cursorPosition(), 0);
    QTest::keyClicks(box_, "07");
    EXPECT_EQ(box_->displayText(), "07/05/24");
    box_->setCursorPosition(3);
    QTest::keyClicks(box_, "11");
    EXPECT_EQ(box_->displayText(), "07/11/24");
    Tab();
    EXPECT_EQ(box_->date(), QDate(2024, 11, 7));
}

TEST_F(DateBoxTest, PartialAndImpossibleDatesAreRefusedWithTheMessage) {
    // No year, a one-digit year, 31 February, 29 February in the non-leap 2025, and day zero. Each
    // keeps the focus and the earlier date, and shows one warning titled with the window's title.
    for (const char* keys : {"0212", "02122", "310225", "290225", "00/01/24"}) {
        shown_.clear();
        TypeAll(QString::fromLatin1(keys));
        Tab();
        EXPECT_TRUE(box_->hasFocus()) << keys;
        EXPECT_FALSE(box_->HoldsDate()) << keys;
        EXPECT_EQ(box_->date(), QDate(2024, 5, 6)) << keys;
        ASSERT_EQ(shown_.size(), 1u) << keys;
        EXPECT_EQ(shown_[0].text, "Enter a valid date as dd/mm/yy.");
        EXPECT_EQ(shown_[0].style, mb::Warning);
        EXPECT_EQ(shown_[0].title, "Dates");
    }
    // The typing stays for the user to mend.
    EXPECT_EQ(box_->displayText(), "00/01/24");
    // Overwriting the "00" day with "01" makes the kept text a whole date, which is then accepted.
    box_->setCursorPosition(0);
    QTest::keyClicks(box_, "01");
    Tab();
    EXPECT_TRUE(next_->hasFocus());
    EXPECT_EQ(box_->date(), QDate(2024, 1, 1));
}

// Another window taking the focus does not leave the box: nothing is checked or refused, but
// a whole date shows in its written form meanwhile.
TEST_F(DateBoxTest, AnotherWindowTakingTheFocusShowsTheWrittenForm) {
    // The second case lacks its year, so its prompt stays and the date keeps its earlier value.
    struct Case { const char* keys; const char* shown; QDate date; };
    const Case cases[] = {
        {"311224", "31/12/2024", QDate(2024, 12, 31)},
        {"0112", "01/12/__", QDate(2024, 5, 6)},
    };
    for (const auto& c : cases) {
        box_->setDate(QDate(2024, 5, 6));
        TypeAll(QString::fromLatin1(c.keys));
        // A FocusOut with ActiveWindowFocusReason is sent straight to the box, as when another
        // window takes over, without moving the real focus.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(box_, &away);
        Settle();
        EXPECT_EQ(box_->displayText(), c.shown) << c.keys;
        EXPECT_EQ(box_->date(), c.date) << c.keys;
        EXPECT_TRUE(shown_.empty()) << c.keys;
    }
}

// Up on the day of 31 May gives 1 June and keeps the cursor where it was. Down on the month then
// gives 1 May, and Up on the year gives 2025.
TEST_F(DateBoxTest, ArrowKeysStepTheSectionAndTheCalendarDropsDown) {
    box_->setDate(QDate(2024, 5, 31));
    box_->setFocus(Qt::TabFocusReason);
    box_->setCursorPosition(1);
    QTest::keyClick(box_, Qt::Key_Up);  // the day
    EXPECT_EQ(box_->displayText(), "01/06/24");
    EXPECT_EQ(box_->cursorPosition(), 1);
    box_->setCursorPosition(4);
    QTest::keyClick(box_, Qt::Key_Down);  // the month
    EXPECT_EQ(box_->displayText(), "01/05/24");
    box_->setCursorPosition(7);
    QTest::keyClick(box_, Qt::Key_Up);  // the year
    EXPECT_EQ(box_->displayText(), "01/05/25");
    EXPECT_EQ(box_->date(), QDate(2025, 5, 1));

    // F4 drops the calendar down at the box's date, with weeks starting on Sunday.
    QTest::keyClick(box_, Qt::Key_F4);
    QCalendarWidget* calendar = box_->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 5, 1));
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
    // The calendar's days are a QTableView child. Right moves one day on, and Return picks it and
    // closes the popup, with the focus back in the box's typing form.
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(box_->date(), QDate(2025, 5, 2));
    EXPECT_TRUE(box_->hasFocus());
    EXPECT_EQ(box_->displayText(), "02/05/25");
}

}  // namespace
