#include <QFontMetrics>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "ViewerFixture.h"
#include "logviewer/LongTextView.h"
#include "logviewer/frmMemo.h"

using namespace orv;
using namespace orv::test;

namespace {

// The window as it stands while it is open.
struct Seen {
    QString caption, text;
    int width = 0;
};

Seen ShowMemo(const QString& text, const QString& caption) {
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget());
        ASSERT_NE(memo, nullptr);
        seen = {memo->windowTitle(), memo->txtMemo()->toPlainText(), memo->width()};
        memo->close();
    });
    frmMemo::GetMemo(nullptr, text, caption);
    return seen;
}

TEST(frmMemo, CaptionWidensTheWindowOnlyWhenItNeedsTo) {
    const int design = frmMemo().width();
    const Seen plain = ShowMemo("", "Request and Response Text");
    EXPECT_EQ(plain.caption, "Request and Response Text");
    EXPECT_EQ(plain.text, "");
    EXPECT_EQ(plain.width, design);

    const QString wide(200, 'W');
    const Seen widened = ShowMemo("x", wide);
    QFont tahoma(QStringLiteral("Tahoma"), 9);
    EXPECT_EQ(widened.width, static_cast<int>(1.4 * QFontMetrics(tahoma).horizontalAdvance(wide)));
}

// The text scrolls sideways as far as its widest line in characters, not in bytes: a line of
// more bytes but fewer characters, before or after the widest, does not widen it, and a
// character beyond 16 bits takes two columns.
TEST(LongTextView, ScrollsAsFarAsTheWidestLineInCharacters) {
    const QString euro = QString::fromUtf8("\u20ac"), smile = QString::fromUtf8("\U0001F600");
    const struct {
        QString text;
        int columns;
    } cases[] = {
        {euro.repeated(200) + "\n" + QString(250, 'a'), 250},
        {QString(250, 'a') + "\n" + euro.repeated(200), 250},
        {QString(250, 'a') + "\n" + euro.repeated(260) + "\n", 260},
        {QString(250, 'a') + "\n" + smile.repeated(150), 300},
    };
    auto widthOf = [](const QString& text) {
        LongTextView view;
        view.resize(400, 300);
        view.setPlainText(text);
        return view.horizontalScrollBar()->maximum();
    };
    for (const auto& c : cases) EXPECT_EQ(widthOf(c.text), widthOf(QString(c.columns, 'x'))) << c.columns;
}

// Every line reads as written, its line break left out, however many lines come before it,
// for texts ending with and without a line break; and a selection made with the keyboard
// upwards from the end over a few hundred lines holds exactly those lines.
TEST(LongTextView, EveryLineAndASelectionOverManyLines) {
    QString many;
    for (int i = 0; i < 300; ++i)
        many += (i % 9 == 0 ? QString() : QStringLiteral("line %1 ").arg(i) + QString(i % 13, QLatin1Char('x'))) +
                (i % 5 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("a\n"), QStringLiteral("a\r\nb"), many,
                             many + QStringLiteral("end")};
    for (const QString& text : texts) {
        LongTextView view;
        view.resize(400, 300);
        view.setPlainText(text);
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(view.LineCount(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            ASSERT_EQ(view.Line(i), line) << i;
        }
    }
    LongTextView view;
    view.resize(400, 300);
    view.setPlainText(many + QStringLiteral("end"));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    constexpr int kUp = 200;
    for (int i = 0; i < kUp; ++i) QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    const QStringList lines = (many + QStringLiteral("end")).split(QLatin1Char('\n'));
    EXPECT_EQ(view.SelectedText(), lines.mid(lines.size() - 1 - kUp).join(QLatin1Char('\n')));
}

// An answer of a quarter of a million lines is there whole: every line, the last one in sight
// at the end of the scroll, and all of it selected and copied.
TEST(frmMemo, ALongAnswerIsThereWhole) {
    QString text = QStringLiteral("Request : \n=========\n{\n  \"Action\": \"AccountLedger\",\n  \"Note\": \"") +
                   QString::fromUtf8("\u20b9 \u00e9t\u00e9 \U0001F600") + QStringLiteral("\"\n}\n\nResponse : \n==========\n{\n");
    constexpr int kEntries = 50000;
    for (int i = 0; i < kEntries; ++i)
        text += QStringLiteral("    {\n      \"VNo\": \"CR/%1\",\n      \"Dr\": %2.50\n    },\n").arg(i).arg(i % 9000);
    text += QStringLiteral("  ]\n}");
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;

    QString shown, copied, lastInSight;
    int lineCount = 0;
    QTimer::singleShot(0, [&] {
        auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget());
        ASSERT_NE(memo, nullptr);
        LongTextView* view = memo->txtMemo();
        shown = view->toPlainText();
        lineCount = view->LineCount();
        // The text has the keyboard as the window opens.
        EXPECT_TRUE(QTest::qWaitForWindowActive(memo));
        EXPECT_EQ(QApplication::focusWidget(), view);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QScrollBar* bar = view->verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
        const int inSight = view->viewport()->height() / view->fontMetrics().lineSpacing();
        lastInSight = view->Line(bar->value() + inSight - 1);
        view->repaint();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
        memo->close();
    });
    frmMemo::GetMemo(nullptr, text, QStringLiteral("Request and Response Text"));
    EXPECT_TRUE(shown == text);
    EXPECT_EQ(lineCount, lines);
    EXPECT_EQ(lastInSight, "}");
    EXPECT_TRUE(copied == text);
}

}  // namespace
