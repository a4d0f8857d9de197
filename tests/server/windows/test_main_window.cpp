/*
 * Tests the server program's main window: the start-up checks on folder, second instance and test
 * mode, the button captions in each mode, the event display and run log, and the ways the window
 * closes. MainWindowTest writes a served installation and, when a test asks, a hand-made settings
 * file; Start then builds the window on that program folder, loads it, shows it and waits for its
 * first activation. BoxRecorder answers every message box, so a test queues its answers before the
 * click that raises a box. The setup window is modal, so code that drives it is queued with a zero
 * timer before the click that opens it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "BoxRecorder.h"
#include "tests/server/ServerFixture.h"
#include "TestApp.h"
#include "tests/server/ServedInstallation.h"
#include "tests/server/TestHttp.h"
#include "platform/fs/Fs.h"
#include "server/windows/EventDisplay.h"
#include "server/ServerController.h"
#include "server/ServerEngine.h"
#include "server/windows/frmMobileClientSetup.h"
#include "server/windows/frmOrvandelMobileClient.h"
#include "setup/TextHelpers.h"

using namespace orv;
using namespace orv::test;

namespace {

// The caption the main window carries: the name with the application version that the test main
// sets.
const QString kMainTitle = "Orvandel Mobile Client (1.0.0)";

// An installation whose program folder may be named otherwise, with the INI file's download
// address pointing at a loopback web server.
class MainWindowTest : public ServedInstallation {
protected:
    void SetUp() override {
        ServedInstallation::SetUp();
        App();
        WriteServedInstallation();
    }

    // The JSON is built by plain concatenation, so imei must not contain quotes or backslashes. It
    // lists one mobile, 9800000001, bound to imei; the empty default leaves it unbound, which the
    // login test relies on. LocalPort is "0", so tests take the actual port from the engine's
    // ListeningPort.
    void WriteSettings(bool staticIP, bool autoStart, const std::string& imei = "") {
        fs::WriteText(SettingsFile(), std::string("{\"StaticIP\":") + (staticIP ? "true" : "false") +
                                          ",\"LocalPort\":\"0\",\"RemoteIP\":\"127.0.0.1\",\"RemotePort\":\"3175\","
                                          "\"DongleNo\":\"D\",\"CurrentYearOnly\":false,\"AutoStart\":" +
                                          (autoStart ? "true" : "false") +
                                          ",\"BlockIPs\":\"\",\"Locations\":[],"
                                          "\"Mobiles\":[[\"9800000001\",\"" + imei + "\",[],0,\"\"]]}");
    }

    // Loads and shows the window and waits for its first activation to end.
    void Start(const QStringList& arguments = {}) {
        window_ = std::make_unique<frmOrvandelMobileClient>(QString::fromStdString(program_), arguments, clock_);
        ASSERT_TRUE(window_->Load());
        window_->show();
        // Either the activation ended or the window hid itself after refusing to start; RunUntil
        // failing otherwise fails the test here.
        ASSERT_TRUE(RunUntil([&] { return window_->Controller().lActivated || !window_->isVisible(); }));
    }

    // Indexes 0 to 3 are the buttons cmdCommand0 to cmdCommand3; the tests use 0 to exit, 1 to
    // start or log in, 2 to stop or log out, 3 to open the setup window.
    QPushButton* Button(int i) { return window_->findChild<QPushButton*>(QString("cmdCommand%1").arg(i)); }
    EventDisplay* Display() { return window_->findChild<EventDisplay*>("Text0"); }
    // The path is empty when no settings were loaded, so RunLog is only meaningful after
    // WriteSettings.
    std::string RunLog() { return fs::ReadText(window_->Controller().Setup().LogFilePathName()); }

    // Declared before window_, so it is destroyed after the window: boxes raised while the window
    // is torn down are still answered.
    BoxRecorder boxes_;
    std::unique_ptr<frmOrvandelMobileClient> window_;
};

}  // namespace

// The folder name is matched without regard to case, but a trailing "2" is refused. The
// second-instance check wins over the folder check, as the third case shows. Test mode turns on
// for "/testmode" or any argument that contains TESTMODE.
TEST_F(MainWindowTest, StartUpRefusesASecondInstanceAndAWrongFolder) {
    struct Case {
        const char* folder;
        bool otherInstance;
        QStringList arguments;
        QString box;
        QString title;
        bool testMode;
    };
    const Case cases[] = {
        {"KESTROVALE/OrvandelMobileClient2", false, {}, "Application must be in KESTROVALE\\OrvandelMobileClient Folder.", "", false},
        {"Kestrovale/orvandelmobileclient", true, {}, "Orvandel Mobile Client is already running.", "Orvandel Mobile Client", false},
        {"KESTROVALE/OrvandelMobileClient2", true, {}, "Orvandel Mobile Client is already running.", "Orvandel Mobile Client", false},
        {"Kestrovale/orvandelmobileclient", false, {"/testmode"}, "", "", true},
        {"KESTROVALE/OrvandelMobileClient", false, {"-x", "a/TESTMODEb"}, "", "", true},
        {"KESTROVALE/OrvandelMobileClient", false, {}, "", "", false},
    };
    for (const auto& c : cases) {
        const QString folder = dir_.path() + "/" + c.folder;
        fs::CreateFolder(folder.toStdString());
        // Lives for one case only, so a lock taken in one case is gone by the next.
        ProgramGuard other;
        if (c.otherInstance) {
            ASSERT_TRUE(other.TryLockSingleInstance(folder, "OrvandelMobileClient"));
        }
        boxes_.Clear();
        // A fresh window per case, never shown; only Load and its boxes are checked.
        frmOrvandelMobileClient window(folder, c.arguments, clock_);
        EXPECT_EQ(window.Load(), c.box.isEmpty()) << c.folder;
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes_.boxes.empty());
            EXPECT_EQ(window.lTestingMode(), c.testMode) << c.folder;
            continue;
        }
        EXPECT_EQ(window.ExitCode(), 1);
        ASSERT_EQ(boxes_.boxes.size(), 1u) << c.folder;
        EXPECT_EQ(boxes_.boxes[0].text, c.box);
        EXPECT_EQ(boxes_.boxes[0].style, 48);
        EXPECT_EQ(boxes_.boxes[0].title, c.title);
    }
}

// No settings file: Load still succeeds, the box reports the missing file, and only Exit and
// Settings stay usable.
TEST_F(MainWindowTest, WithoutASettingsFileTheStartAndStopButtonsStayDisabled) {
    Start();
    EXPECT_EQ(window_->windowTitle(), kMainTitle);
    ASSERT_FALSE(boxes_.boxes.empty());
    EXPECT_EQ(boxes_.boxes[0].text, "OrvandelMobileClientSettings.json file not found.");
    EXPECT_EQ(boxes_.boxes[0].title, kMainTitle);  // the settings object's messages carry the main caption
    EXPECT_FALSE(Button(1)->isEnabled());
    EXPECT_FALSE(Button(2)->isEnabled());
    EXPECT_TRUE(Button(0)->isEnabled());
    EXPECT_TRUE(Button(3)->isEnabled());
    EXPECT_EQ(Button(1)->text(), "Login to Server");
    EXPECT_EQ(window_->Controller().Setup().LogFilePathName(), "");
}

// With StaticIP on and AutoStart off the buttons read as accepting controls, yet nothing listens
// until Start Accepting is pressed.
TEST_F(MainWindowTest, CaptionsAndTipsFollowTheModeAlsoAfterTheSetupWindow) {
    WriteSettings(true, false);
    Start();
    EXPECT_TRUE(Button(1)->isEnabled());
    EXPECT_TRUE(Button(2)->isEnabled());
    EXPECT_EQ(Button(1)->text(), "Start Accepting");
    EXPECT_EQ(Button(1)->toolTip(), "Click to Start Accepting incoming connection.");
    EXPECT_EQ(Button(2)->text(), "Stop Accepting");
    EXPECT_EQ(Button(2)->toolTip(), "Click to Stop Accepting incoming connection.");
    EXPECT_EQ(Button(0)->toolTip(), "Click to Exit from Application.");
    EXPECT_EQ(Button(3)->toolTip(), "Click to Change Setting.");
    EXPECT_EQ(Display()->toolTip(), "Display Progress of communication with server for mobiles.");
    EXPECT_FALSE(window_->Controller().Engine().IsListening());

    // The user turns direct mode off in the setup window and saves.
    QTimer::singleShot(0, [&] {
        // Runs inside the modal loop of the setup window opened by the click below; the queued OK
        // answers the box that saving raises.
        auto* setup = qobject_cast<frmMobileClientSetup*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        boxes_.Answer({mb::IdOK});
        setup->findChild<QCheckBox*>("Check0")->click();
        setup->findChild<QPushButton*>("Command1")->click();
    });
    Button(3)->click();
    // The click returns only once the setup window has closed, so the captions read here are those
    // after the save.
    EXPECT_EQ(Button(1)->text(), "Login to Server");
    EXPECT_EQ(Button(1)->toolTip(), "Click to Login to Server.");
    EXPECT_EQ(Button(2)->text(), "Logout from Server");
    EXPECT_EQ(Button(2)->toolTip(), "Click to Logout from Server.");
    EXPECT_FALSE(window_->Controller().Setup().lStaticIP);
}

TEST_F(MainWindowTest, TheDisplayKeepsTheLastLinesAndTheRunLogAll) {
    WriteSettings(true, false);
    Start();
    const QString before = Display()->Lines();
    ASSERT_TRUE(before.isEmpty());
    for (int i = 0; i < 150; ++i) window_->Controller().Engine().DisplayEvent("Line " + std::to_string(i));
    QStringList lines = Display()->Lines().split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");  // every line ends with a line break
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.front(), "Line 49");
    EXPECT_EQ(lines.back(), "Line 149");
    // An empty event still adds a line, which the display shows as an extra break and the run log
    // as an empty text after its separator.
    window_->Controller().Engine().DisplayEvent("");
    EXPECT_TRUE(Display()->Lines().endsWith("Line 149\r\n\r\n"));
    const std::string log = RunLog();
    EXPECT_NE(log.find("|Line 0\r\n"), std::string::npos);
    EXPECT_NE(log.find("|Line 149\r\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 3), "|\r\n");  // the empty line reached the run log too
}

// Lines are laid out in batches, not one layout per line, and not at all while the window is
// minimised or hidden; a line from outside is cut in the display and the run log alike.
TEST_F(MainWindowTest, TheDisplayLaysOutInBatchesAndOnlyWhenSeen) {
    WriteSettings(true, false);
    Start();
    ServerEngine& engine = window_->Controller().Engine();
    auto shown = [&] { return Display()->toPlainText(); };
    // Lines are kept at once but laid out later, so plain text stays empty until the loop runs.
    engine.DisplayEvent("First");
    engine.DisplayEvent("Second");
    EXPECT_EQ(shown(), "");  // nothing laid out inside the handler that wrote the lines
    ASSERT_TRUE(RunUntil([&] { return shown() == "First\nSecond\n"; }));

    window_->showMinimized();
    RunFor(50);
    // While minimised, Lines keeps up but the widget text does not change; once shown again, the
    // widget holds the same 101 kept lines, hence 101 line breaks.
    for (int i = 0; i < 300; ++i) engine.DisplayEvent("While minimised " + std::to_string(i));
    RunFor(3 * EventDisplay::kLayoutMs);
    EXPECT_FALSE(shown().contains("While minimised"));
    EXPECT_TRUE(Display()->Lines().endsWith("While minimised 299\r\n"));
    window_->showNormal();
    ASSERT_TRUE(RunUntil([&] { return shown().endsWith("While minimised 299\n"); }));
    EXPECT_EQ(shown().count('\n'), 101);

    window_->hide();
    engine.DisplayEvent("While hidden");
    RunFor(3 * EventDisplay::kLayoutMs);
    EXPECT_FALSE(shown().contains("While hidden"));
    window_->show();
    ASSERT_TRUE(RunUntil([&] { return shown().endsWith("While hidden\n"); }));

    // A sign-in with a mobile number of five million digits.
    const std::string huge(5'000'000, '9');
    // 37 characters of prefix, five million digits and a 27-character suffix make 5000064
    // characters; the cut marker reports that full original length.
    engine.DisplayEvent("Login Request Received for Mobile No." + huge + " Client Index : 1 IMEI No.X");
    // Lines ends with a break, so the last section is empty and section -2 is the newest line.
    const QString last = Display()->Lines().section("\r\n", -2, -2);
    EXPECT_LE(last.size(), static_cast<qsizetype>(kLogLineMax));
    EXPECT_TRUE(last.endsWith(" ...[cut, 5000064 characters]")) << last.right(60).toStdString();
    const std::string log = RunLog();
    EXPECT_LT(log.size(), 200'000u);
    EXPECT_NE(log.find(" ...[cut, 5000064 characters]\r\n"), std::string::npos);
}

// Enter, either key, presses the button that has the focus, as Space does.
TEST_F(MainWindowTest, EnterPressesTheFocusedButton) {
    WriteSettings(true, false);
    Start();
    boxes_.Clear();
    const QString question = "Exiting from Application will close all active connection.\r\nReally you want to continue.";
    // Each key press raises the exit question once and the queued No keeps the window open; two
    // questions prove that both keys pressed the button.
    for (auto [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}}) {
        boxes_.Answer({mb::IdNo});
        Button(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Button(0), key, modifiers);
    }
    EXPECT_EQ(boxes_.Texts(), (QStringList{question, question}));
    EXPECT_TRUE(window_->isVisible());
}

// The display that shows its newest line goes on showing it after the window is resized.
TEST_F(MainWindowTest, TheDisplayKeepsItsNewestLineInSightWhenTheWindowIsResized) {
    WriteSettings(true, false);
    Start();
    for (int i = 0; i < 150; ++i) window_->Controller().Engine().DisplayEvent("Line " + std::to_string(i));
    ASSERT_TRUE(RunUntil([&] { return Display()->toPlainText().endsWith("Line 149\n"); }));
    QScrollBar* bar = Display()->verticalScrollBar();
    const QSize size = window_->size();
    // Smaller, back to the original, then taller: after each resize the scroll bar must still sit
    // at its maximum.
    for (const QSize& to : {QSize(size.width() - 200, size.height() - 200), size, QSize(size.width(), size.height() + 150)}) {
        window_->resize(to);
        RunFor(50);
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum()) << to.height();
    }
}

// A text of several lines counts each of its line breaks, and one line at most goes per text;
// what is shown is what is kept.
TEST(EventDisplayLines, ATextOfSeveralLinesCountsEachOfItsBreaks) {
    // A bare EventDisplay, with no window or engine around it.
    EventDisplay display;
    for (int i = 0; i < 100; ++i) display.DisplayEvent("L" + std::to_string(i));
    display.DisplayEvent("A\r\nB\r\n");  // three line breaks with its own
    display.DisplayEvent("C\rD");          // a carriage return alone breaks no line
    QStringList lines = display.Lines().split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");
    // Trimming lags the texts: at most one old line goes per text, so a text of several breaks
    // leaves more than the usual count kept for a while.
    ASSERT_EQ(lines.size(), 103);
    EXPECT_EQ(lines.front(), "L1");
    EXPECT_EQ(lines.mid(99), (QStringList{"A", "B", "", "C\rD"}));
    display.DisplayEvent("E");
    EXPECT_TRUE(display.Lines().startsWith("L2\r\n"));
    EXPECT_TRUE(display.Lines().endsWith("\r\nC\rD\r\nE\r\n"));

    // Shown only now, so the layout covers everything kept, carriage returns included.
    display.show();
    ASSERT_TRUE(RunUntil([&] { return display.toPlainText().endsWith("E\n"); }));
    QPlainTextEdit same;  // as the text edit reads a carriage return alone
    same.setPlainText(QString(display.Lines()).replace("\r\n", "\n"));
    EXPECT_EQ(display.toPlainText(), same.toPlainText());
}

TEST_F(MainWindowTest, ExitAsksThenStopsAndClosesWithTheReasonLine) {
    WriteSettings(true, true);
    Start();
    ASSERT_TRUE(window_->Controller().Engine().IsListening());
    // No leaves the window shown and listening; the question carries no title.
    boxes_.Answer({mb::IdNo});
    Button(0)->click();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(boxes_.boxes.back().text, "Exiting from Application will close all active connection.\r\nReally you want to continue.");
    EXPECT_EQ(boxes_.boxes.back().title, "");
    // Yes stops accepting, hides the window and logs the unload reason of a close from code.
    boxes_.Answer({mb::IdYes});
    Button(0)->click();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Controller().Engine().IsListening());
    const std::string log = RunLog();
    EXPECT_NE(log.find("|Stop Accepting Connection for mobile clients."), std::string::npos);
    EXPECT_NE(log.find("|Form is unloading by method : The Unload statement is invoked from code.\r\n"),
              std::string::npos);
}

TEST_F(MainWindowTest, CloseSavesAChangedIMEIBindingAndLogsTheReason) {
    WriteSettings(true, true);
    Start();
    // A sign-in binds the device of a mobile that had none.
    TestClient client;
    // A real login over loopback; the mobile had no IMEI, so the sign-in binds IMEI-77.
    ASSERT_TRUE(client.Connect(window_->Controller().Engine().ListeningPort()));
    client.Send("{\"Action\":\"Login\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-77\"}<EOF>");
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(window_->Controller().Setup().xMobiles(0, 1).ToText(), "IMEI-77");
    // The binding is written again at close while it is marked unsaved.
    fs::WriteText(SettingsFile(), fs::ReadText(SettingsFile()) + " ");
    const std::string written = fs::ReadText(SettingsFile());
    window_->Controller().Setup().lSettingChanged = true;
    boxes_.Clear();
    // Reason 3 is logged as the Task Manager closing the application; with the setting marked
    // changed, the IMEI notice comes first and the settings are saved again.
    window_->CloseFor(3);
    ASSERT_TRUE(RunUntil([&] { return !window_->isVisible(); }));
    ASSERT_GE(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Mobile IMEI No. has changed.\r\nIt will save setting again.");
    EXPECT_EQ(boxes_.boxes[0].style, 64);
    EXPECT_EQ(boxes_.boxes[0].title, kMainTitle);
    EXPECT_NE(fs::ReadText(SettingsFile()), written);
    EXPECT_NE(fs::ReadText(SettingsFile()).find("IMEI-77"), std::string::npos);
    EXPECT_NE(RunLog().find("|Form is unloading by method : The Microsoft Windows Task Manager is closing the "
                            "application.\r\n"),
              std::string::npos);
}

TEST_F(MainWindowTest, EndingTheProcessWithTheSetupWindowOpenDropsItsUnsavedEdits) {
    WriteSettings(true, false);
    Start();
    const std::string written = fs::ReadText(SettingsFile());
    boxes_.Clear();
    // The close arrives while the modal setup window is open with an unsaved edit: no question and
    // no notice appear, the file stays as written, and CurrentYearOnly keeps its saved false.
    QTimer::singleShot(0, [&] {
        auto* setup = qobject_cast<frmMobileClientSetup*>(QApplication::activeModalWidget());
        ASSERT_NE(setup, nullptr);
        setup->findChild<QCheckBox*>("Check1")->click();  // an unsaved change
        ASSERT_TRUE(window_->Controller().Setup().lSettingChanged);
        window_->CloseFor(3);
    });
    Button(3)->click();
    ASSERT_TRUE(RunUntil([&] { return !window_->isVisible(); }));
    EXPECT_TRUE(boxes_.boxes.empty());  // neither the close question nor the saving notice
    EXPECT_EQ(fs::ReadText(SettingsFile()), written);
    EXPECT_FALSE(window_->Controller().Setup().lCurrentYearOnly);
    EXPECT_NE(RunLog().find("|Form is unloading by method : The Microsoft Windows Task Manager is closing the "
                            "application.\r\n"),
              std::string::npos);
}
