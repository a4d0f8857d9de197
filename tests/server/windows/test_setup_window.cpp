/*
 * Tests the setting checks and the mobile-client setup window by driving the window's real
 * widgets. The free test calls SettingRules directly on tables of port, address and mobile-number
 * inputs. The fixture writes a locations file, a company list and a settings file; Open then loads
 * them into a settings object and shows the window on it. Each window test finds controls by
 * object name, moves the focus with Leave, and records or answers message boxes through
 * BoxRecorder or a polling timer. It then checks the settings object, the saved file and what the
 * window shows.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <numeric>

#include "BoxRecorder.h"
#include "TestApp.h"
#include "platform/json/Json.h"
#include "server/windows/EditGrid.h"
#include "server/windows/SettingRules.h"
#include "server/windows/frmMobileClientSetup.h"
#include "tests/setup/SetupFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

// Expected texts are compared exactly, so a change to a message in the rules or the window must be
// copied here.
const char* kPortMessage = "Port must be numeric and length must be 4 or 5 digit.";
const char* kPortRange = "Port must be between 1 and 65535.";
const QString kConnectionQuestion = "You have changed connection parameter.\r\nIt will reset current connection if any.";
const QString kCloseQuestion = "You have not saved setting.\r\nReally you want to close exit.";
const QString kSetupTitle = "Orvandel Mobile Client Setup (1.0.0)";
// Compared with the title of boxes that are expected not to set their own title.
const QString kUntitled = "";  // the box falls back to the program's title

// kAlpha and kBeta lie under kMain, so their companies are listed while only Main is selected;
// Gamma's folder lies under kBranch.
const char* kMain = "D:\\Data\\Main";
const char* kBranch = "D:\\Data\\Branch";
const char* kAlpha = "D:\\Data\\Main\\ALPHA";
const char* kBeta = "D:\\Data\\Main\\BETA";

// Delivers posted events first and then processes pending ones, so queued focus-out handlers and
// editor commits have run before the next check.
void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

TEST(SettingRules, PortsAddressesAndMobileNumbers) {
    // A port of the right form out of the range is not called a wrong form.
    struct PortCase { const char* text; const char* error; };
    // Form and range are checked separately: "0123" has four digits and the value 123, so it
    // passes; "0000" has the right form but the value 0, so it gets the range message; "123" has
    // only three digits, so it gets the form message.
    const PortCase ports[] = {
        {"1175", ""}, {"65535", ""}, {"0123", ""}, {"00001", ""},
        {"99999", kPortRange}, {"65536", kPortRange}, {"0000", kPortRange}, {"00000", kPortRange},
        {"1E10", kPortMessage}, {"123", kPortMessage}, {"+117", kPortMessage}, {" 117", kPortMessage},
        {"", kPortMessage}, {"123456", kPortMessage}, {"12.5", kPortMessage},
    };
    // An empty string means the input passed; streaming the text names the failing case in the
    // output.
    for (const auto& c : ports) EXPECT_EQ(SettingRules::PortError(c.text), c.error) << c.text;

    struct IPCase { const char* text; const char* error; };
    // A blank inside a part, or an empty part as in "192..1.1", gives the numeric message; a wrong
    // count of parts gives the format message; a part above 255 gives the range message.
    const IPCase addresses[] = {
        {"192.168.1.200", ""},
        {"0.0.0.0", ""},
        {"192.168.1.256", "IP Address must between 0 to 255."},
        {"192.168.1", "IP Address must be in 999.999.999.999 format."},
        {"1.2.3.4.5", "IP Address must be in 999.999.999.999 format."},
        {"192.168. 1.1", "IP Address must be numeric and without any space character."},
        {"192.168.1 .1", "IP Address must be numeric and without any space character."},
        {"192.16 8.1.1", "IP Address must be numeric and without any space character."},
        {"192..1.1", "IP Address must be numeric and without any space character."},
        {"300.x.1.1", "IP Address must between 0 to 255."},  // stops at the first failing part
    };
    for (const auto& c : addresses) EXPECT_EQ(SettingRules::IPAddressError(c.text), c.error) << c.text;

    // A table with no mobile rows, as the expected message shows.
    XArray mobiles(0, -1, 0, 4);
    EXPECT_EQ(SettingRules::MobilesError(mobiles), "No Allowed Mobile Nos are found.");
    struct MobileCase { const char* number; bool ok; };
    // Blanks round a ten-digit number are allowed; an inner blank, nine digits, letters or an
    // empty cell are not.
    const MobileCase numbers[] = {
        {"9800000001", true}, {" 9800000001 ", true}, {"980000001", false}, {"98000 00001", false}, {"", false},
        {"98000000ab", false},
    };
    for (const auto& c : numbers) {
        // A one-row table holding the number in column 0, so each number is judged alone.
        XArray one(0, 0, 0, 4);
        one(0, 0) = c.number;
        EXPECT_EQ(SettingRules::MobilesError(one).empty(), c.ok) << c.number;
    }
}

class SetupWindowTest : public SetupFixture {
protected:
    void SetUp() override {
        // Every window test starts from two locations, three companies (two under Main, one under
        // Branch) and settings in static mode with remote port 3175.
        SetupFixture::SetUp();
        App();
        WriteLocations({kMain, kBranch});
        // Each company line is pipe-separated: name, two dates, an empty field, its location and
        // its database path; lines end with CRLF.
        WriteCompanyList(std::string("Alpha Traders|01/04/2024|31/03/2025||") + kMain + "|" + kAlpha +
                         "\\Orvandel.mdb\r\n" + "Beta Stores|01/04/2024|31/03/2025||" + kMain + "|" + kBeta +
                         "\\Orvandel.mdb\r\n" + "Gamma Agencies|01/04/2024|31/03/2025||" + kBranch + "|" + kBranch +
                         "\\GAMMA\\Orvandel.mdb\r\n");
        WriteSettings(true, "3175");
    }

    // Only the mode and the remote port vary. The doubled backslashes become single ones in the
    // JSON text read back. The first mobile's list holds Alpha in lower case and a ZETA folder
    // that no company list has; the second has a device ID, an empty list and the note "kept".
    void WriteSettings(bool staticIP, const std::string& remotePort) {
        // The first mobile may use Alpha and a company of a location that is not selected now.
        fs::WriteText(SettingsFile(),
                      std::string("{\"StaticIP\":") + (staticIP ? "true" : "false") +
                          ",\"LocalPort\":\"1175\",\"RemoteIP\":\"192.168.1.200\",\"RemotePort\":\"" + remotePort +
                          "\",\"DongleNo\":\"D-7\",\"CurrentYearOnly\":false,\"AutoStart\":false,\"BlockIPs\":\"\","
                          "\"Locations\":[\"D:\\\\Data\\\\Main\"],\"Mobiles\":["
                          "[\"9800000001\",\"\",[\"d:\\\\data\\\\main\\\\alpha\",\"E:\\\\Old\\\\ZETA\"],0,\"\"],"
                          "[\"9800000002\",\"IMEI-2\",[],0,\"kept\"]]}");
    }

    // The settings object as the server has it at start-up, and the window opened on it.
    void Open() {
        // A new settings object is made on each Open, so a test that reopens starts from what is
        // on disk.
        setup_ = MakeSetup();
        // The loads run in this order: locations, settings, then the company list; an ASSERT here
        // ends only this helper, so a failing load leaves window_ unset.
        ASSERT_TRUE(setup_->GetLocations());
        ASSERT_TRUE(setup_->GetSettings());
        ASSERT_TRUE(setup_->GetCompanyList());
        // The window is built on *setup_, so it must not outlive that object.
        window_ = std::make_unique<frmMobileClientSetup>(*setup_);
        window_->show();
        window_->activateWindow();
        // Focus changes only behave as for a user once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Controls are looked up by object name; a missing name gives null and the test crashes on
    // use.
    QLineEdit* Text(int i) { return window_->findChild<QLineEdit*>(QString("Text%1").arg(i)); }
    QCheckBox* Check(int i) { return window_->findChild<QCheckBox*>(QString("Check%1").arg(i)); }
    QPushButton* Command(int i) { return window_->findChild<QPushButton*>(QString("Command%1").arg(i)); }
    EditGrid* Grid(const char* name) { return window_->findChild<EditGrid*>(name); }

    // Moves the focus from one control to another as the Tab key does, and lets the move settle.
    void Leave(QWidget* from, QWidget* to) {
        // The source control first takes the focus, so the Tab move that follows gives it a real
        // focus-out.
        from->setFocus(Qt::OtherFocusReason);
        Settle();
        to->setFocus(Qt::TabFocusReason);
        Settle();
    }

    std::string SavedFile() { return fs::ReadText(SettingsFile()); }

    // window_ is declared after setup_, so at teardown the window is destroyed before the settings
    // object it refers to.
    std::unique_ptr<clsSetup> setup_;
    std::unique_ptr<frmMobileClientSetup> window_;
};

TEST_F(SetupWindowTest, ShowsTheSettingsAndEnablesByMode) {
    // An address with blanks around it is shown whole, as it was stored.
    std::string file = fs::ReadText(SettingsFile());
    file.replace(file.find("\"192.168.1.200\""), 15, "\" 192.168.001.200 \"");
    fs::WriteText(SettingsFile(), file);
    Open();
    EXPECT_EQ(window_->windowTitle(), kSetupTitle);
    EXPECT_TRUE(Check(0)->isChecked());
    EXPECT_EQ(Text(0)->text(), "1175");
    EXPECT_EQ(Text(1)->text(), " 192.168.001.200 ");
    EXPECT_EQ(Text(3)->text(), "D-7");
    EXPECT_EQ(Text(0)->maxLength(), 5);
    EXPECT_EQ(Text(2)->maxLength(), 5);
    EXPECT_TRUE(Text(0)->isEnabled());
    // In static mode the remote address and remote port are disabled, while the local port and the
    // next box stay enabled.
    EXPECT_FALSE(Text(1)->isEnabled());
    EXPECT_FALSE(Text(2)->isEnabled());
    EXPECT_TRUE(Text(3)->isEnabled());
    EXPECT_EQ(Check(2)->text(), "Auto Accept connection when Application Starts :");
    auto* mobiles = Grid("TDBGMobile")->model();
    EXPECT_EQ(mobiles->rowCount(), 3);  // two mobiles and the add-new row
    EXPECT_EQ(mobiles->headerData(1, Qt::Horizontal).toString(), "IMEI No. / Device ID");
    EXPECT_EQ(mobiles->data(mobiles->index(0, 0)).toString(), "9800000001");
    EXPECT_EQ(Grid("TDBGCompany")->model()->rowCount(), 2);  // the companies of the selected location
}

TEST_F(SetupWindowTest, LeavingABoxChecksItAndAsksAboutAConnectionChange) {
    // For each case: the mode, the index of the edited box, the typed text, the answers to give,
    // the box texts expected in order, whether the focus stays in the box, and whether
    // lSettingChanged should be set.
    struct Case {
        bool staticIP;
        int box;
        const char* text;
        std::vector<int> answers;
        QStringList boxes;
        bool keepsFocus;
        bool changed;
    };
    const QString port = kPortMessage;
    // For example, "1176" is a valid port that differs from the stored 1175, so the connection
    // question comes up; Cancel keeps the focus in the box and OK lets it go, but both mark a
    // change. " 1175" asks nothing and marks nothing. An invalid relay address warns first and
    // then still asks the question.
    const Case cases[] = {
        {true, 0, "123", {}, {port}, true, false},
        {true, 0, "99999", {}, {kPortRange}, true, false},
        {true, 0, "1E10", {}, {port}, true, false},
        {true, 0, " 1175", {}, {}, false, false},
        {true, 0, "1176", {mb::IdCancel}, {kConnectionQuestion}, true, true},
        {true, 0, "1176", {mb::IdOK}, {kConnectionQuestion}, false, true},
        {false, 1, "192.168.1.256", {mb::IdOK}, {"IP Address must between 0 to 255.", kConnectionQuestion}, true, true},
        {false, 1, "192.168.1", {mb::IdOK}, {"IP Address must be in 999.999.999.999 format.", kConnectionQuestion}, true, true},
        {false, 1, "192.168.1.200", {}, {}, false, false},
        {false, 2, "31", {mb::IdOK}, {port, kConnectionQuestion}, true, true},
        {true, 3, "any text", {}, {}, false, false},
        {true, 4, "10.0.0.", {}, {}, false, false},
    };
    for (const auto& c : cases) {
        // Each case rewrites the file and reopens, so no case sees another's edits.
        WriteSettings(c.staticIP, "3175");
        Open();
        BoxRecorder boxes;
        // The recorder answers boxes in this order; cases expecting no box give no answers.
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        Text(c.box)->setText(c.text);
        Leave(Text(c.box), Check(1));
        EXPECT_EQ(boxes.Texts(), c.boxes) << c.text;
        for (const auto& b : boxes.boxes) EXPECT_EQ(b.title, kUntitled) << c.text;
        if (!c.boxes.isEmpty()) {
            // The last box's style must be one number for the connection question and another for
            // a plain warning.
            EXPECT_EQ(boxes.boxes.back().style, c.changed ? 305 : 48) << c.text;
        }
        EXPECT_EQ(QApplication::focusWidget() == Text(c.box), c.keepsFocus) << c.text;
        EXPECT_EQ(setup_->lSettingChanged, c.changed) << c.text;
        EXPECT_EQ(Text(c.box)->text(), c.text);  // the box keeps the text as typed
        // The window must be destroyed before the next Open replaces setup_, since the window was
        // built on the old settings object.
        setup_->lSettingChanged = false;
        window_.reset();
    }
}

TEST_F(SetupWindowTest, TheWarningBoxTakingTheFocusDoesNotCheckTheBoxAgain) {
    Open();
    Text(0)->setText("12");
    QStringList shown;
    QTimer answerer;  // plays the user: OK on every box that comes up
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        // A real, unrecorded box is used here; the timer finds it every 20 ms as the active modal
        // widget and accepts it.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    answerer.start(20);
    Leave(Text(0), Text(3));
    // Waits up to twenty 20 ms steps for the window to be active again once the box has closed.
    for (int i = 0; i < 20 && QApplication::activeWindow() != window_.get(); ++i) QTest::qWait(20);
    Settle();
    // Exactly one warning: the focus moving into the box must not check Text0 a second time.
    EXPECT_EQ(shown, QStringList{kPortMessage});
    EXPECT_EQ(window_->focusWidget(), Text(0));
}

TEST_F(SetupWindowTest, AClickAfterAFailedBoxDoesNotHappen) {
    Open();
    BoxRecorder boxes;
    Text(0)->setText("1E10");
    Text(0)->setFocus();
    Settle();
    Command(1)->setFocus(Qt::MouseFocusReason);  // the press on "Save Settings" takes the focus
    // The press fails the port check on Text0; the click itself must then do nothing.
    QTest::mouseClick(Command(1), Qt::LeftButton);
    Settle();
    EXPECT_EQ(boxes.Texts(), QStringList{kPortMessage});
    EXPECT_TRUE(window_->isVisible());
    // The stored local port is still 1175, so nothing was copied or saved, and the focus is back
    // on the bad box.
    EXPECT_EQ(setup_->cLocalPort, "1175");
    EXPECT_EQ(window_->focusWidget(), Text(0));
}

TEST_F(SetupWindowTest, StaticAddressBoxCancelledShowsTheStoredModeAndTheCloseAsks) {
    Open();
    BoxRecorder boxes;
    // Cancel answers the connection question that clicking the static-address check box raises.
    boxes.Answer({mb::IdCancel});
    // After Cancel the box stays ticked and the controls keep the static layout, yet
    // lSettingChanged is set.
    QTest::mouseClick(Check(0), Qt::LeftButton);
    ASSERT_EQ(boxes.Texts(), QStringList{kConnectionQuestion});
    EXPECT_EQ(boxes.boxes[0].style, 305);
    EXPECT_TRUE(Check(0)->isChecked());
    EXPECT_TRUE(Text(0)->isEnabled());
    EXPECT_FALSE(Text(1)->isEnabled());
    EXPECT_EQ(Check(2)->text(), "Auto Accept connection when Application Starts :");
    EXPECT_TRUE(setup_->lSettingChanged);

    // Clear drops the boxes recorded so far, so the next checks see only new ones.
    boxes.Clear();
    boxes.Answer({mb::IdOK});
    QTest::mouseClick(Check(0), Qt::LeftButton);
    EXPECT_FALSE(Check(0)->isChecked());
    EXPECT_TRUE(Text(1)->isEnabled());
    EXPECT_EQ(Check(2)->text(), "Auto Login to Server when Application Starts :");

    boxes.Clear();
    // With a change not saved, closing asks; No keeps the window open.
    boxes.Answer({mb::IdNo});
    window_->close();
    EXPECT_TRUE(window_->isVisible());
    ASSERT_EQ(boxes.Texts(), QStringList{kCloseQuestion});
    EXPECT_EQ(boxes.boxes[0].style, 292);
    EXPECT_EQ(boxes.boxes[0].title, kSetupTitle);
    // Yes closes without saving, and the settings are read again from the file.
    boxes.Answer({mb::IdYes});
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(setup_->lStaticIP);  // read back from the file
    EXPECT_FALSE(setup_->lSettingChanged);
}

// Edits in boxes 3 and 4 alone do not set lSettingChanged, so closing asks nothing and the new
// dongle number is not copied.
TEST_F(SetupWindowTest, OnlyTheCheckBoxesAndGridsMarkAChange) {
    Open();
    BoxRecorder boxes;
    Text(3)->setText("D-8");
    // "10.1." is left in box 4 with no warning, since that box is not checked on leaving.
    Text(4)->setText("10.1.");
    Leave(Text(3), Text(4));
    Leave(Text(4), Check(1));
    window_->close();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(setup_->cDongleNo, "D-7");  // the change is lost
}

TEST_F(SetupWindowTest, SaveValidatesCopiesAndWrites) {
    // Relay mode with a stored three-character remote port: Save checks that box even though it
    // was never edited.
    WriteSettings(false, "317");
    Open();
    BoxRecorder boxes;
    const std::string before = SavedFile();
    QTest::mouseClick(Command(1), Qt::LeftButton);  // relay mode, untouched 3-character port
    EXPECT_EQ(boxes.Texts(), QStringList{kPortMessage});
    EXPECT_EQ(SavedFile(), before);
    EXPECT_TRUE(window_->isVisible());

    Text(2)->setText("3176");
    // Written straight into the mobiles table, so the check on Save sees a number with an inner
    // blank.
    setup_->xMobiles(1, 0) = "98000 0002";
    boxes.Clear();
    QTest::mouseClick(Command(1), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), QStringList{"Blank or Invalid Mobile No."});
    EXPECT_EQ(boxes.boxes[0].title, kSetupTitle);
    EXPECT_EQ(SavedFile(), before);
    EXPECT_EQ(setup_->cRemotePort, "3176");  // copied, not written

    setup_->xMobiles(1, 0) = "9800000002";
    Text(4)->setText("  10.0.0.9 ");
    boxes.Clear();
    QTest::mouseClick(Command(1), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(window_->isVisible());
    // The remote port changed from the stored value, so the connection flag is set, and a
    // successful save clears lSettingChanged.
    EXPECT_TRUE(setup_->lConnectionParemeterChanged);
    EXPECT_FALSE(setup_->lSettingChanged);
    JsonObject saved;
    saved.Load(SavedFile());
    EXPECT_EQ(saved.StringOf("RemotePort"), "3176");
    EXPECT_EQ(saved.StringOf("BlockIPs"), "10.0.0.9");
    EXPECT_EQ(events_.messages.back().text, "Settings saved successfully.");
}

TEST_F(SetupWindowTest, CancelAsksAndReadsTheFileAgain) {
    Open();
    BoxRecorder boxes;
    // Ticking a check box marks a change; the table edit after it is undone only if the settings
    // are read again.
    Check(1)->click();
    setup_->xMobiles(0, 0) = "9811111111";
    boxes.Answer({mb::IdNo});
    // No keeps the window open with the edits in place.
    Command(0)->click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Really you want to cancel settings."});
    EXPECT_EQ(boxes.boxes[0].style, 292);
    EXPECT_EQ(boxes.boxes[0].title, kUntitled);
    EXPECT_TRUE(window_->isVisible());
    boxes.Clear();
    boxes.Answer({mb::IdYes});
    // Yes closes with no second question, and the file is read again, so the first mobile's number
    // returns.
    Command(0)->click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Really you want to cancel settings."});  // no close question after
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(setup_->xMobiles(0, 0).ToText(), "9800000001");
    EXPECT_FALSE(setup_->lSettingChanged);
}

TEST_F(SetupWindowTest, MobilesGridEditsReachTheTableAndTheFile) {
    Open();
    BoxRecorder boxes;
    EditGrid* grid = Grid("TDBGMobile");
    auto* model = grid->model();
    // Typing into the add-new row adds a mobile.
    grid->setFocus();
    // Row 2 is the add-new row below the two stored mobiles.
    grid->setCurrentIndex(model->index(2, 0));
    grid->edit(model->index(2, 0));
    Settle();
    // The open editor has the focus, so it is found that way.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "9812345678");
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    // Return commits the number, which becomes a third mobile and marks a change.
    ASSERT_EQ(setup_->xMobiles.Count(1), 3);
    EXPECT_EQ(setup_->xMobiles(2, 0).ToText(), "9812345678");
    EXPECT_TRUE(setup_->lSettingChanged);
    // A new add-new row appears below the added mobile.
    EXPECT_EQ(model->rowCount(), 4);
    // Ticks column 3 of the new mobile; the file later holds -1 for it.
    model->setData(model->index(2, 3), Qt::Checked, Qt::CheckStateRole);

    // Ctrl+D asks; No and Ctrl+Shift+D change nothing.
    grid->setCurrentIndex(model->index(1, 0));
    boxes.Answer({mb::IdNo});
    // Ctrl+D on row 1 asks; No deletes nothing.
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(), QStringList{"Really you want to delete row."});
    EXPECT_EQ(boxes.boxes[0].title, kUntitled);
    // Ctrl+Shift+D shows no box and deletes nothing, so only one box is recorded.
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(setup_->xMobiles.Count(1), 3);
    boxes.Answer({mb::IdYes});
    // Yes deletes row 1, "9800000002", so the added mobile moves up to index 1.
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(setup_->xMobiles.Count(1), 2);
    EXPECT_EQ(setup_->xMobiles(1, 0).ToText(), "9812345678");

    Command(1)->click();
    EXPECT_FALSE(window_->isVisible());
    JsonObject saved;
    saved.Load(SavedFile());
    const JsonArray mobiles = saved.ArrayOf("Mobiles");
    ASSERT_EQ(mobiles.Size(), 2);
    EXPECT_EQ(mobiles.ArrayAt(1).StringAt(0), "9812345678");
    // The ticked column is saved as -1, and the empty device ID is saved as an empty string.
    EXPECT_EQ(mobiles.ArrayAt(1).IntAt(3), -1);
    EXPECT_EQ(mobiles.ArrayAt(1).StringAt(1), "");
}

// Ctrl+D asks also while a cell's editor is open (its number selected, as a second click on
// the cell opens it), and the editor keeps the number.
TEST_F(SetupWindowTest, CtrlDInAnOpenCellAsksAndKeepsTheNumber) {
    // For each answer: the mobile count and the first number expected afterwards.
    struct Case { int answer; int mobilesAfter; const char* firstAfter; };
    const Case cases[] = {{mb::IdNo, 2, "9800000001"}, {mb::IdYes, 1, "9800000002"}};
    for (const auto& c : cases) {
        Open();
        BoxRecorder boxes;
        EditGrid* grid = Grid("TDBGMobile");
        const QModelIndex first = grid->model()->index(0, 0);
        grid->setFocus();
        grid->setCurrentIndex(first);
        grid->edit(first);
        Settle();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Selects the whole number, as a second click on the cell does.
        editor->selectAll();
        boxes.Answer({c.answer});
        QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(boxes.Texts(), QStringList{"Really you want to delete row."});
        if (c.answer == mb::IdNo) {
            EXPECT_EQ(editor->text(), "9800000001");
            QTest::keyClick(editor, Qt::Key_Return);  // commits what the editor shows
        }
        Settle();
        ASSERT_EQ(setup_->xMobiles.Count(1), c.mobilesAfter);
        EXPECT_EQ(setup_->xMobiles(0, 0).ToText(), c.firstAfter);
        // Destroyed before the next Open replaces setup_, since the window was built on it.
        window_.reset();
    }
}

// A real question box takes the keyboard from an open cell, whose editor then writes its number
// back unchanged: that is no change, so closing the window asks nothing. The same for an
// editor opened on the add-new row and left empty: no blank mobile is added.
TEST_F(SetupWindowTest, AQuestionOverAnOpenCellChangesNothing) {
    // Row 0 is a stored mobile; row 2 is the add-new row.
    for (int row : {0, 2}) {
        Open();
        EditGrid* grid = Grid("TDBGMobile");
        const QModelIndex cell = grid->model()->index(row, 0);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        Settle();
        // QPointer turns null if the editor is destroyed while the box has the keyboard, so the
        // check in the timer never touches a freed widget.
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QString asked;
        bool editorLeft = false;
        QTimer answerer;  // plays the user: No once the box has the keyboard
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box is answered only once it holds the focus widget, which proves the keyboard
            // has left the cell.
            if (!box || !box->isAncestorOf(QApplication::focusWidget())) return;
            answerer.stop();
            asked = box->text();
            // Taken before the click, while the box is still up.
            editorLeft = !editor || !editor->isVisible();
            box->button(QMessageBox::No)->click();
        });
        answerer.start(10);
        QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(asked, "Really you want to delete row.");
        EXPECT_TRUE(editorLeft);  // the box did take the keyboard from the cell
        ASSERT_EQ(setup_->xMobiles.Count(1), 2);
        EXPECT_EQ(setup_->xMobiles(0, 0).ToText(), "9800000001");
        // Three rows, two mobiles and the add-new row, so the empty editor on row 2 added no blank
        // mobile.
        EXPECT_EQ(grid->model()->rowCount(), 3);
        EXPECT_FALSE(setup_->lSettingChanged) << row;

        BoxRecorder boxes;
        window_->close();
        EXPECT_TRUE(boxes.boxes.empty()) << row;
        EXPECT_FALSE(window_->isVisible());
        window_.reset();
    }
}

// Enter, either key, presses the button that has the focus, as Space does; in a text box it
// presses nothing.
TEST_F(SetupWindowTest, EnterPressesTheFocusedButton) {
    Open();
    BoxRecorder boxes;
    // Return in a text box presses no button, so no box appears.
    QTest::keyClick(Text(3), Qt::Key_Return);
    EXPECT_TRUE(boxes.boxes.empty());
    // Both Return and keypad Enter press Cancel; each question is answered No, so the window stays
    // open.
    for (auto [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}}) {
        boxes.Answer({mb::IdNo});
        Command(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Command(0), key, modifiers);
    }
    EXPECT_EQ(boxes.Texts(), (QStringList{"Really you want to cancel settings.", "Really you want to cancel settings."}));
    EXPECT_TRUE(window_->isVisible());
}

// The grid that has the keyboard, in a cell or in a cell's editor, shows it: a frame of the
// selection's colour round it.
TEST_F(SetupWindowTest, TheGridWithTheKeyboardShowsIt) {
    Open();
    EditGrid* mobiles = Grid("TDBGMobile");
    const QColor highlight = mobiles->palette().color(QPalette::Highlight);
    // The grid counts as framed only when the middle of its left edge and the middle of its top
    // edge both have the highlight colour.
    auto framed = [&] {
        const QImage shot = mobiles->grab().toImage();
        return shot.pixelColor(0, shot.height() / 2) == highlight && shot.pixelColor(shot.width() / 2, 0) == highlight;
    };
    EXPECT_FALSE(framed());
    Leave(Text(3), mobiles);
    EXPECT_TRUE(framed());
    // The editor takes the focus from the grid itself, yet the frame must stay.
    mobiles->edit(mobiles->currentIndex());
    Settle();
    ASSERT_NE(QApplication::focusWidget(), mobiles);
    EXPECT_TRUE(framed());
    Leave(QApplication::focusWidget(), Text(3));
    EXPECT_FALSE(framed());
}

// At the window's least size every heading is in sight and the companies' dates show whole.
TEST_F(SetupWindowTest, AtItsLeastSizeDatesShowWholeAndEveryHeadingIsInSight) {
    Open();
    // The window cannot go below its minimum size, so the request for 1 by 1 leaves it at that
    // minimum, as the ASSERT checks.
    window_->resize(1, 1);
    Settle();
    ASSERT_EQ(window_->size(), window_->minimumSize());
    for (const char* name : {"TDBGrid0", "TDBGCompany", "TDBGMobile"}) {
        EditGrid* grid = Grid(name);
        SCOPED_TRACE(name);
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
            // Each column is at least as wide as its heading's text.
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(heading))
                << heading.toStdString();
        }
        // A maximum of 0 means the grid has no horizontal scrolling.
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    }
    EditGrid* companies = Grid("TDBGCompany");
    // Columns 2 and 3 hold dates ten characters long; each column must be 8 pixels wider than the
    // text.
    for (int c : {2, 3}) {
        const QString date = companies->model()->index(0, c).data().toString();
        EXPECT_EQ(date.size(), 10);
        EXPECT_GE(companies->columnWidth(c), companies->fontMetrics().horizontalAdvance(date) + 8) << c;
    }
}

TEST_F(SetupWindowTest, CompaniesGridWritesOnlyChangedMarksAndKeepsUnlistedFolders) {
    Open();
    EditGrid* companies = Grid("TDBGCompany");
    EditGrid* mobiles = Grid("TDBGMobile");
    auto* marks = companies->model();
    // Lists the column-4 text of each ticked row; the expected values show that column holds the
    // company folder.
    const auto marked = [&] {
        QStringList m;
        for (int r = 0; r < marks->rowCount(); ++r)
            if (marks->data(marks->index(r, 0), Qt::CheckStateRole).toInt() == Qt::Checked)
                m << marks->data(marks->index(r, 4)).toString();
        return m;
    };
    // The first mobile's Alpha is marked although its letter case differs.
    EXPECT_EQ(marked(), QStringList{kAlpha});

    // Visiting the grid twice without a change writes nothing.
    for (int visit = 0; visit < 2; ++visit) {
        // Two visits with no tick leave the stored list exactly as it was, lower case and unlisted
        // ZETA folder included, and mark no change.
        Leave(mobiles, companies);
        Leave(companies, Text(3));
    }
    EXPECT_EQ(setup_->xMobiles(0, 2).ToText(), "d:\\data\\main\\alpha|E:\\Old\\ZETA");
    EXPECT_FALSE(setup_->lSettingChanged);
    EXPECT_EQ(marked(), QStringList{kAlpha});

    // Ticking Beta adds it; the company of the location not shown now stays allowed.
    Leave(Text(3), companies);
    // Ticks row 1, Beta.
    marks->setData(marks->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    Leave(companies, mobiles);
    // The list is rebuilt as the ticked folders in grid order, Alpha now in the grid's case,
    // followed by the unlisted ZETA folder.
    EXPECT_EQ(setup_->xMobiles(0, 2).ToText(), std::string(kAlpha) + "|" + kBeta + "|E:\\Old\\ZETA");
    EXPECT_TRUE(setup_->lSettingChanged);

    // The second mobile (all companies) shows no marks; its list stays empty after a visit.
    mobiles->setCurrentIndex(mobiles->model()->index(1, 0));
    EXPECT_TRUE(marked().isEmpty());
    Leave(mobiles, companies);
    Leave(companies, mobiles);
    // A visit without a tick leaves its list empty.
    EXPECT_EQ(setup_->xMobiles(1, 2).ToText(), "");
}

TEST_F(SetupWindowTest, LeavingTheLocationsGridListsTheirCompaniesWithTheMobilesMarks) {
    Open();
    EditGrid* locations = Grid("TDBGrid0");
    auto* model = locations->model();
    Leave(Text(3), locations);
    // Ticking Branch marks a change at once.
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);  // Branch as well
    EXPECT_TRUE(setup_->lSettingChanged);
    Leave(locations, Grid("TDBGCompany"));
    auto* companies = Grid("TDBGCompany")->model();
    // Gamma from Branch now joins Alpha and Beta.
    ASSERT_EQ(companies->rowCount(), 3);
    EXPECT_EQ(companies->data(companies->index(2, 1)).toString(), "Gamma Agencies");
    // Alpha, ticked for the first mobile, stays ticked; the new Gamma row starts unticked.
    EXPECT_EQ(companies->data(companies->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(companies->data(companies->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// The path columns take the room a larger window gains; the other columns keep their
// starting widths, and a cut path shows whole in its tip.
TEST_F(SetupWindowTest, PathColumnsGrowAndShowWholeInTheirTips) {
    Open();
    EditGrid* mobiles = Grid("TDBGMobile");
    EditGrid* locations = Grid("TDBGrid0");
    EditGrid* companies = Grid("TDBGCompany");
    auto widths = [](EditGrid* grid) {
        QList<int> w;
        for (int c = 0; c < grid->model()->columnCount(); ++c) w << grid->columnWidth(c);
        return w;
    };
    // At the start the path column fills the grid; nothing is cut at the other end.
    for (auto [grid, path] : {std::pair{mobiles, 2}, {locations, 1}, {companies, 4}}) {
        const QList<int> w = widths(grid);
        // The column widths add up exactly to the viewport's width, and the path column is at
        // least as wide as its heading.
        EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0), grid->viewport()->width()) << grid->objectName().toStdString();
        EXPECT_GE(w[path], grid->fontMetrics().horizontalAdvance(grid->model()->headerData(path, Qt::Horizontal).toString()));
    }
    const QList<int> before = widths(mobiles);
    const int viewportBefore = mobiles->viewport()->width();
    // The window grows by 300 pixels, but only the viewport's own growth is compared below.
    window_->resize(window_->width() + 300, window_->height());
    Settle();
    const QList<int> after = widths(mobiles);
    // For example, if the viewport grows by 300 pixels, column 2 must grow by those 300 while
    // columns 0, 1, 3 and 4 keep their widths.
    const int gained = mobiles->viewport()->width() - viewportBefore;
    ASSERT_GT(gained, 0);
    EXPECT_EQ(after[2], before[2] + gained);  // "Allowed Companies"
    for (int c : {0, 1, 3, 4}) EXPECT_EQ(after[c], before[c]) << c;
    // Shrinking back restores every starting width.
    window_->resize(window_->width() - 300, window_->height());
    Settle();
    EXPECT_EQ(widths(mobiles), before);

    // Two folders in a narrow cell: the tip shows both and the "|" between them.
    mobiles->setColumnWidth(2, 60);
    const QModelIndex cell = mobiles->model()->index(0, 2);
    const QRect rect = mobiles->visualRect(cell);
    QToolTip::hideText();
    // The tip is hidden first, so a tip seen afterwards can only come from the event below.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    // A tooltip help event at the cell's centre, as a hovering mouse would send.
    QHelpEvent help(QEvent::ToolTip, rect.center(), mobiles->viewport()->mapToGlobal(rect.center()));
    QCoreApplication::sendEvent(mobiles->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // The tip shows both stored folders as typed, with the "|" between them.
    EXPECT_EQ(QToolTip::text(), "d:\\data\\main\\alpha|E:\\Old\\ZETA");
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

namespace {

// Long folder paths, company names and lists at the window's default size: every heading stays
// in sight, nothing runs past a grid's edge, and each cell whose text is cut shows it whole as
// a tip.
TEST_F(SetupWindowTest, AtTheDefaultSizeEveryHeadingShowsAndCutCellsHaveTheirTips) {
    // The long location and folder names make the path and name cells too wide for their columns.
    const std::string location = "D:\\Accounts\\Orvandel4\\Company Data Folders\\Head Office\\Current Years";
    const std::string folder = location + "\\NORTHERN-REGION-WHOLESALE-DISTRIBUTORS-2024";
    WriteLocations({location, kBranch});
    WriteCompanyList("Northern Region Wholesale Distributors and Commission Agents Private Limited|01/04/2024|"
                     "31/03/2025||" + location + "|" + folder + "\\Orvandel.mdb\r\n" +
                     "Beta Stores|01/04/2024|31/03/2025||" + location + "|" + location + "\\BETA\\Orvandel.mdb\r\n");
    JsonObject settings;
    // The settings are built through the JSON object, so the paths need no hand escaping.
    settings.Load(R"({"StaticIP":true,"LocalPort":"1175","RemoteIP":"192.168.1.200","RemotePort":"3175",)"
                  R"("DongleNo":"D-7","CurrentYearOnly":false,"AutoStart":false,"BlockIPs":"","Locations":[],)"
                  R"("Mobiles":[]})");
    JsonArray locations = settings.ArrayOf("Locations");
    // Each add passes -1 as its index; the adds build the mobile as number, device ID, allowed
    // list, a 0 mark and a note, the same order as in WriteSettings.
    locations.AddStringAt(-1, location);
    JsonArray mobiles = settings.ArrayOf("Mobiles");
    mobiles.AddArrayAt(-1);
    JsonArray mobile = mobiles.ArrayAt(0);
    mobile.AddStringAt(-1, "9800000001");
    mobile.AddStringAt(-1, "IMEI-350000000000001");
    mobile.AddArrayAt(-1);
    JsonArray allowed = mobile.ArrayAt(2);
    allowed.AddStringAt(-1, folder);
    allowed.AddStringAt(-1, location + "\\BETA");
    mobile.AddIntAt(-1, 0);
    mobile.AddStringAt(-1, "Signed in from a device that is not the bound one, refused at 10:42 on 06/05/2024");
    fs::WriteText(SettingsFile(), settings.Emit());
    Open();
    // A freshly opened window is expected to be 980 by 680.
    ASSERT_EQ(window_->size(), QSize(980, 680));

    for (const char* name : {"TDBGrid0", "TDBGCompany", "TDBGMobile"}) {
        EditGrid* grid = Grid(name);
        SCOPED_TRACE(name);
        const int columns = grid->model()->columnCount();
        int total = 0, cut = 0;
        for (int c = 0; c < columns; ++c) {
            total += grid->columnWidth(c);
            const QString heading = grid->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(heading))
                << heading.toStdString();
        }
        // The columns fit within the viewport, so nothing runs past the grid's edge.
        EXPECT_LE(total, grid->viewport()->width());
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex cell = grid->model()->index(r, c);
                const QString text = cell.data().toString();
                // A cell counts as cut when its text plus 8 pixels is wider than its column; only
                // those cells must have a tip.
                if (text.isEmpty() || grid->fontMetrics().horizontalAdvance(text) + 8 <= grid->columnWidth(c)) continue;
                ++cut;
                const QRect rect = grid->visualRect(cell);
                QToolTip::hideText();
                ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
                QHelpEvent help(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
                QCoreApplication::sendEvent(grid->viewport(), &help);
                // The tip must appear and show the cell's whole text.
                ASSERT_TRUE(QToolTip::isVisible()) << text.toStdString();
                EXPECT_EQ(QToolTip::text(), text);
            }
        }
        EXPECT_GT(cut, 0);  // the long texts are cut, not run past the edge
    }
    QToolTip::hideText();
}

}  // namespace
