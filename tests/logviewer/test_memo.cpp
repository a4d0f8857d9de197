#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTimer>

#include "ViewerFixture.h"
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

}  // namespace
