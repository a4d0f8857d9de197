#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "ViewerFixture.h"
#include "logviewer/DateRangeCheck.h"
#include "demo/Installation.h"
#include "logviewer/LongTextView.h"
#include "logviewer/frmMemo.h"
#include "widgets/Twips.h"

using namespace orv;
using namespace orv::test;

namespace {

const QDate kToday(2024, 5, 6);

// ---- Start-up ----

TEST_F(ViewerFixture, StartsWithAndWithoutTheRequestLogDatabase) {
    struct Case {
        const char* name;
        bool database, templateFile, settings;
        bool starts;
        std::vector<std::pair<QString, int>> boxes;
    };
    const Case cases[] = {
        {"copied from the template", false, true, true, true, {}},
        {"already there", true, false, true, true, {}},
        {"no settings file", true, true, false, true, {{"OrvandelMobileClientSettings.json file not found.", 48}}},
        {"no template either", false, false, true, false, {{"Error LogData.mdb not found in System Folder.", 48}}},
    };
    const std::string database = program_ + "/Data/LogData.mdb";
    const std::string templateFile = program_ + "/system/LogData.mdb";
    const std::string settings = fs::ReadBytes(SettingsFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(program_ + "/Data");
        std::filesystem::remove(templateFile);
        std::filesystem::remove(SettingsFile());
        WriteLogTemplate();
        if (c.database) {
            fs::CreateFolder(program_ + "/Data");
            fs::CopyFile(templateFile, database);
        }
        if (!c.templateFile) std::filesystem::remove(templateFile);
        if (c.settings) fs::WriteText(SettingsFile(), settings);
        boxes_.clear();

        EXPECT_EQ(Start(), c.starts);
        ASSERT_EQ(boxes_.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(boxes_[i].text, c.boxes[i].first);
            EXPECT_EQ(boxes_[i].style, c.boxes[i].second);
            EXPECT_EQ(boxes_[i].title, "Orvandel Mobile Log (1.0.0)");
        }
        EXPECT_EQ(form_->IsUnloaded(), !c.starts);
        EXPECT_EQ(fs::FileExists(database), c.starts);
        if (!c.starts) continue;
        // The viewer reads the server's settings file (with its server-only members) and leaves it as it is.
        if (c.settings) {
            EXPECT_EQ(fs::ReadBytes(SettingsFile()), settings);
        }
        EXPECT_EQ(form_->TDBDate(0)->date(), kToday);
        EXPECT_EQ(form_->TDBDate(1)->date(), kToday);
        EXPECT_EQ(Model()->rowCount(), 0);
        EXPECT_EQ(Arrow(), std::make_pair(0, QString("asc")));
        form_->Form_Activate();  // a later activation changes nothing
        EXPECT_EQ(form_->windowTitle(), "Orvandel Mobile Log (1.0.0)");
        EXPECT_FALSE(fs::FolderExists(program_ + "/LogFiles"));  // the viewer writes no run log
    }
}

// The program as it is installed: the demo installation's folders, its settings file written
// for the server, the request-log template delivered with the program.
TEST(ViewerOnTheDemo, StartsAndShowsWhatTheServerLogged) {
    QTemporaryDir dir;
    demo::DemoOptions options;
    options.today = DateSerial(2024, 5, 6);
    const demo::InstallationInfo demo = demo::WriteInstallation(dir.path().toStdString(), options);
    auto clock = std::make_shared<ManualClock>(MakeDate({2024, 5, 6, 10, 0, 0}));
    std::vector<Box> boxes;
    MessageBoxes::SetAnswerer([&](const QString& text, int style, const QString& title) {
        boxes.push_back({text, style, title});
        return mb::IdOK;
    });

    frmOrvandelMobileLog form(demo.programFolder, clock);
    ASSERT_TRUE(form.Form_Load());
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.lActivated);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::FileExists(demo.programFolder + "/Data/LogData.mdb"));

    clsSetup server(demo.programFolder, clsSetup::Build::Server, clock);
    const std::string mobile = demo.mobiles.front().mobileNo;
    const std::int32_t id =
        server.InsertRequest("127.0.0.1", R"({"Action":"CompanyList","MobileNo":")" + mobile + R"("}<EOF>)");
    server.UpdateRequest(id, R"({"Action":"CompanyList","Status":1,"Message":"Success"}<EOF>)");
    QTest::mouseClick(form.cmdCommand(1), Qt::LeftButton);
    ASSERT_EQ(form.GridModel()->rowCount(), 1);
    EXPECT_EQ(form.GridModel()->index(0, 3).data().toString(), QString::fromStdString(mobile));
    EXPECT_EQ(form.GridModel()->index(0, 7).data().toString(), "2024-05-06 10:00:00");
    MessageBoxes::ClearAnswerer();
}

TEST_F(ViewerFixture, RefusesASecondInstanceAndAForeignFolder) {
    ASSERT_TRUE(Start());
    frmOrvandelMobileLog second(program_, clock_);
    EXPECT_FALSE(second.Form_Load());
    EXPECT_TRUE(second.IsUnloaded());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Orvandel Mobile Log is already running.");
    EXPECT_EQ(boxes_[0].style, 48);
    EXPECT_EQ(boxes_[0].title, "Orvandel Mobile Log");
    QTest::mouseClick(form_->cmdCommand(0), Qt::LeftButton);  // "Exit"
    EXPECT_TRUE(form_->IsUnloaded());
    EXPECT_EQ(form_->Setup(), nullptr);

    // The last two folders count, in any letter case and with this platform's separator.
    struct Case { const char* folder; bool ok; };
    const Case cases[] = {
        {"kestrovale/orvandelmobileclient", true},
        {"XKESTROVALE/OrvandelMobileClient", false},
        {"KESTROVALE/OrvandelMobileClient/bin", false},
    };
    for (const auto& c : cases) {
        boxes_.clear();
        const std::string folder = dir_.path().toStdString() + "/other/" + c.folder;
        fs::CreateFolder(folder);
        frmOrvandelMobileLog form(folder, clock_);
        EXPECT_EQ(form.Form_Load(), c.ok) << c.folder;
        if (c.ok) continue;
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Application must be in KESTROVALE\\OrvandelMobileClient Folder.");
        EXPECT_EQ(boxes_[0].style, 48);
        EXPECT_EQ(boxes_[0].title, "OrvandelMobileLog");
    }
}

// ---- Loading, sorting, filtering ----

class LoadedViewer : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        Store({2024, 5, 4, 23, 59, 59}, "Before", "98001", R"({"Status":1})");
        Store({2024, 5, 5, 0, 0, 0}, "Login", "98002", nullptr);
        Store({2024, 5, 5, 9, 30, 0}, "DashBoard", "97003", R"({"Status":1})");
        Store({2024, 5, 6, 12, 0, 0}, "AccountLedger", "98004", R"({"Status":0})");
        Store({2024, 5, 6, 13, 0, 0}, "login", "97005", nullptr);
        ASSERT_TRUE(Start());
        SetRange(QDate(2024, 5, 5), kToday);
        GetLogData();
    }
};

TEST_F(LoadedViewer, ARangeOfDaysNewestFirst) {
    EXPECT_EQ(Shown(2), (QStringList{"login", "AccountLedger", "DashBoard", "Login"}));
    EXPECT_EQ(Shown(1).front(), "2024-05-06 13:00:00");
    EXPECT_EQ(Shown(7)[1], "2024-05-06 12:00:00");
    EXPECT_EQ(Shown(7)[0], "");
    EXPECT_EQ(Shown(8), QStringList(4, "Click Button"));
    EXPECT_EQ(Arrow(), std::make_pair(1, QString("desc")));
    EXPECT_TRUE(boxes_.empty());

    // One day only; the filter bar is emptied before every load. The wait cursor shows while
    // the log is read, and goes with the load.
    TypeFilter(2, "dash");
    SetRange(QDate(2024, 5, 5), QDate(2024, 5, 5));
    std::optional<Qt::CursorShape> whileReading;
    QObject::connect(form_->Setup(), &clsSetup::RebindGrid, form_.get(), [&] {
        if (const QCursor* cursor = QGuiApplication::overrideCursor()) whileReading = cursor->shape();
    });
    GetLogData();
    EXPECT_EQ(whileReading, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Bar()->FilterText(2), "");
    EXPECT_FALSE(form_->tmrTimer()->isActive());
    EXPECT_EQ(Shown(2), (QStringList{"DashBoard", "Login"}));
}

TEST_F(LoadedViewer, HeadingClicksSortAndMoveTheArrow) {
    // A heading with the arrow has room for it beside its caption.
    const int growth = SortImages::HeadingGrowth(form_.get());
    EXPECT_EQ(growth, TwipsToPixels(423, form_.get()));
    const int base1 = Bar()->sectionSize(1) - growth;
    const int base3 = Bar()->sectionSize(3);
    // A mobile number and an address show whole in the font at hand.
    EXPECT_GE(base3, Grid()->fontMetrics().horizontalAdvance("9876500001"));
    EXPECT_GE(Bar()->sectionSize(6), Grid()->fontMetrics().horizontalAdvance("255.255.255.255"));
    ClickHeading(1);  // the sorted column again: the other direction, the width stays
    EXPECT_EQ(Arrow(), std::make_pair(1, QString("asc")));
    EXPECT_EQ(Shown(2), (QStringList{"Login", "DashBoard", "AccountLedger", "login"}));
    EXPECT_EQ(Bar()->sectionSize(1), base1 + growth);
    ClickHeading(1);
    EXPECT_EQ(Arrow(), std::make_pair(1, QString("desc")));
    EXPECT_EQ(Bar()->sectionSize(1), base1 + growth);

    ClickHeading(3);  // another column keeps the direction; the old one narrows back
    EXPECT_EQ(Arrow(), std::make_pair(3, QString("desc")));
    EXPECT_EQ(Shown(3), (QStringList{"98004", "98002", "97005", "97003"}));
    EXPECT_EQ(Bar()->sectionSize(1), base1);
    EXPECT_EQ(Bar()->sectionSize(3), base3 + growth);
    EXPECT_EQ(Grid()->currentIndex().column(), 3);

    ClickHeading(8);  // the button column does not sort
    EXPECT_EQ(Arrow(), std::make_pair(3, QString("desc")));
    EXPECT_EQ(Shown(3), (QStringList{"98004", "98002", "97005", "97003"}));
    EXPECT_EQ(form_->Setup()->nSortColumnNo, 3);
    EXPECT_TRUE(boxes_.empty());
}

// A heading click and a filter each show the wait cursor while the rows are sorted or looked
// at, and it goes with the work.
TEST_F(LoadedViewer, SortingAndFilteringShowTheWaitCursor) {
    std::vector<std::optional<Qt::CursorShape>> whileWorking;
    QObject::connect(form_->Setup(), &clsSetup::RebindGrid, form_.get(), [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        whileWorking.push_back(cursor ? std::optional(cursor->shape()) : std::nullopt);
    });
    ClickHeading(3);
    TypeFilter(2, "log");
    AwaitFilter();
    EXPECT_EQ(whileWorking, (std::vector<std::optional<Qt::CursorShape>>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Shown(2), (QStringList{"Login", "login"}));
}

// The grid shows that it has the keyboard, in its rows or in a box of its filter bar, as the
// setup window's grids do: a frame of the selection's colour round it.
TEST_F(LoadedViewer, TheGridWithTheKeyboardShowsIt) {
    const QColor highlight = Grid()->palette().color(QPalette::Highlight);
    auto framed = [&] {
        const QImage shot = Grid()->grab().toImage();
        return shot.pixelColor(0, shot.height() / 2) == highlight && shot.pixelColor(shot.width() / 2, 0) == highlight;
    };
    struct Case { QWidget* focus; bool framed; };
    const Case cases[] = {
        {form_->TDBDate(0), false}, {Grid(), true}, {Bar()->FilterBox(2), true}, {form_->cmdCommand(1), false}};
    for (const auto& c : cases) {
        c.focus->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(framed(), c.framed) << c.focus->metaObject()->className();
    }
}

TEST_F(LoadedViewer, FilterAppliesAfterThePause) {
    TypeFilter(2, "LOG");
    // Nothing happens while typing goes on.
    EXPECT_TRUE(form_->tmrTimer()->isActive());
    EXPECT_EQ(Model()->rowCount(), 4);
    AwaitFilter();
    EXPECT_FALSE(form_->tmrTimer()->isActive());
    EXPECT_EQ(Shown(2), (QStringList{"login", "Login"}));
    EXPECT_EQ(Bar()->FocusedFilterColumn(), 2);  // typing goes on in the same cell

    TypeFilter(3, "97");  // every column's text must match in its own column
    AwaitFilter();
    EXPECT_EQ(Shown(2), (QStringList{"login"}));
    EXPECT_EQ(Bar()->FilterText(2), "LOG");

    TypeFilter(3, "");
    TypeFilter(2, "");
    AwaitFilter();
    EXPECT_EQ(Shown(2), (QStringList{"login", "AccountLedger", "DashBoard", "Login"}));
    EXPECT_EQ(Arrow(), std::make_pair(1, QString("desc")));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LoadedViewer, BarsInAFilterTextNeverReachPastTheLastColumn) {
    // "|" separates column texts: the rest is matched against the following columns, and texts
    // beyond the last column are dropped instead of failing half-way.
    TypeFilter(6, "97003|2024|click|x|y|z");
    AwaitFilter();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Shown(2), (QStringList{"DashBoard"}));
    const clsSetup* setup = form_->Setup();
    EXPECT_EQ(setup->xLogData.Count(1) + setup->xFilteredLogData.Count(1), 4);

    TypeFilter(6, "");
    AwaitFilter();
    EXPECT_EQ(Model()->rowCount(), 4);
    EXPECT_EQ(setup->xFilteredLogData.Count(1), 0);
}

TEST_F(LoadedViewer, TextWindowForAnAnsweredAndAnUnansweredRequest) {
    struct Case { int row; const char* request; const char* answer; };
    const Case cases[] = {
        {1, "\"Action\": \"AccountLedger\"", "Response : \n==========\n{\n  \"Status\": 0\n}"},
        {0, "\"Action\": \"login\"", "Response : \n==========\n"},
    };
    for (const auto& c : cases) {
        QString caption, text;
        bool readOnly = false, bold = true, tabStop = true, focused = false, busy = true, active = false, keyboard = false;
        QTimer watch;  // until the window is open
        watch.start(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget());
            if (!memo) return;
            watch.stop();
            focused = memo->focusWidget() == memo->txtMemo();  // the keys reach the text at once
            // The first window opened after the load as every later one: the active window,
            // with the keyboard in its text.
            active = QTest::qWaitFor([&] { return QApplication::activeWindow() == memo; }, 10000);
            keyboard = QApplication::focusWidget() == memo->txtMemo();
            busy = QGuiApplication::overrideCursor() != nullptr;  // the window waits for the user
            caption = memo->windowTitle();
            text = memo->txtMemo()->toPlainText();
            readOnly = memo->txtMemo()->isReadOnly();
            bold = memo->txtMemo()->font().bold();
            tabStop = memo->txtMemo()->focusPolicy() & Qt::TabFocus;
            memo->close();
        });
        const QModelIndex button = Model()->index(c.row, 8);
        Grid()->scrollTo(button);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(button).center());
        EXPECT_EQ(caption, "Request and Response Text");
        EXPECT_TRUE(text.startsWith("Request : \n=========\n{")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.request)) << text.toStdString();
        EXPECT_TRUE(text.contains("\"Password\": \"")) << text.toStdString();
        EXPECT_FALSE(text.contains("\"pw\""));
        EXPECT_TRUE(text.endsWith(c.answer)) << text.toStdString();
        // The component's text, its carriage returns closed up: the same bytes.
        std::string stored = form_->Setup()->GetRequestAndResponse(Model()->index(c.row, 0).data().toInt());
        stored.erase(std::remove(stored.begin(), stored.end(), '\r'), stored.end());
        EXPECT_EQ(text.toStdString(), stored);
        EXPECT_TRUE(readOnly);
        EXPECT_FALSE(bold);
        EXPECT_FALSE(tabStop);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(active) << c.row;
        EXPECT_TRUE(keyboard) << c.row;
        EXPECT_FALSE(busy);
        EXPECT_EQ(Grid()->currentIndex().row(), c.row);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LoadedViewer, AFailureToReadTheLogIsShown) {
    std::filesystem::remove(form_->Setup()->cLogDatabaseFilePathName);
    fs::WriteText(form_->Setup()->cLogDatabaseFilePathName, "not a database");
    GetLogData();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.startsWith("Error while getting LogData. Error No.")) << boxes_[0].text.toStdString();
    EXPECT_EQ(boxes_[0].style, 16);
    EXPECT_EQ(boxes_[0].title, "Orvandel Mobile Log (1.0.0)");
    EXPECT_EQ(Model()->rowCount(), 0);
}

// ---- Date boxes ----

TEST(DateRangeCheck, RefusesFutureAndCrossedDates) {
    struct Case { int box; QDate start, last; bool cancel; };
    const QDate today = kToday, yesterday = kToday.addDays(-1), tomorrow = kToday.addDays(1);
    const Case cases[] = {
        {0, today, today, false},       {1, today, today, false},      {0, yesterday, today, false},
        {0, tomorrow, tomorrow, true},  {1, yesterday, tomorrow, true}, {0, today, yesterday, true},
        {1, today, yesterday, true},
    };
    for (const auto& c : cases) {
        bool cancel = false;
        DateRangeCheck::CheckRange(c.box, c.start, c.last, today, cancel);
        EXPECT_EQ(cancel, c.cancel) << c.box << " " << c.start.toString().toStdString();
    }
    bool cancel = true;
    DateRangeCheck::CheckRange(2, tomorrow, yesterday, today, cancel);
    EXPECT_TRUE(cancel);  // another index leaves it as it came
}

TEST_F(LoadedViewer, ARefusedDateKeepsTheFocusAndLoadsNothing) {
    DateBox* start = form_->TDBDate(0);
    start->setDate(kToday.addDays(1));
    start->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(start, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(start->hasFocus());

    // The button can be clicked all the same: it checks the range itself.
    GetLogData();
    QCoreApplication::processEvents();
    EXPECT_EQ(Model()->rowCount(), 4);  // still the rows of the last load
    EXPECT_TRUE(start->hasFocus());

    start->setDate(QDate(2024, 5, 6));
    GetLogData();
    EXPECT_EQ(Shown(2), (QStringList{"login", "AccountLedger"}));
}

TEST_F(LoadedViewer, TypedDatesChooseTheRange) {
    DateBox* start = form_->TDBDate(0);
    DateBox* last = form_->TDBDate(1);
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(start, "040524");
    QTest::keyClick(start, Qt::Key_Tab);  // straight on to the last date
    QCoreApplication::processEvents();
    ASSERT_TRUE(last->hasFocus());
    QTest::keyClicks(last, "05/05/2024");
    QTest::keyClick(last, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->cmdCommand(1)->hasFocus());
    EXPECT_EQ(start->date(), QDate(2024, 5, 4));
    EXPECT_EQ(last->date(), QDate(2024, 5, 5));
    GetLogData();
    EXPECT_EQ(Shown(2), (QStringList{"DashBoard", "Login", "Before"}));
    EXPECT_TRUE(boxes_.empty());
}

// At the window's least size the grid still shows rows under its headings and filter bar, and
// the commands their whole captions.
TEST_F(LoadedViewer, AtItsLeastSizeTheGridShowsRows) {
    form_->resize(1, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(form_->size(), form_->minimumSize());
    const int rows = Grid()->viewport()->height() / Grid()->rowHeight(0);
    EXPECT_GE(rows, 2);
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = form_->cmdCommand(i);
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

// The keyboard alone: Tab walks the controls in their order and on out of the grid (the
// filter bar's cells before its rows), an incomplete date is refused as it is left, and Enter
// presses the button that has the focus.
TEST_F(LoadedViewer, TheKeyboardReachesEveryControlAndEnterPresses) {
    DateBox* start = form_->TDBDate(0);
    DateBox* last = form_->TDBDate(1);
    QList<QWidget*> expected = {last, form_->cmdCommand(1), form_->cmdCommand(2)};
    for (int c = 0; c < 8; ++c) expected << Bar()->FilterBox(c);  // not the button column's
    expected << Grid() << form_->cmdCommand(0) << start;
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(start->displayText(), "05/05/24");  // typing form while it has the focus
    EXPECT_EQ(last->displayText(), "06/05/2024");  // the written form once left

    // An incomplete date is refused as soon as it is left, and the focus stays.
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(last, "0605");
    QTest::keyClick(last, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Enter a valid date as dd/mm/yy.");
    EXPECT_TRUE(last->hasFocus());
    EXPECT_EQ(last->displayText(), "06/05/__");
    // The caret waits at the missing year: typing it completes the date.
    EXPECT_FALSE(last->hasSelectedText());
    EXPECT_EQ(last->cursorPosition(), 6);
    QTest::keyClicks(last, "24");
    QTest::keyClick(last, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->cmdCommand(1)->hasFocus());
    EXPECT_EQ(last->displayText(), "06/05/2024");

    // Enter on "Get Log Data" loads the range (every request stored), on "Exit" ends the program.
    SetRange(QDate(2024, 5, 1), QDate(2024, 5, 6));
    QTest::keyClick(form_->cmdCommand(1), Qt::Key_Return);
    EXPECT_EQ(Model()->rowCount(), 5);
    form_->cmdCommand(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->cmdCommand(0), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(form_->IsUnloaded());
    EXPECT_EQ(boxes_.size(), 1u);
}

// The desktop's opener on the PATH, a script that notes the folder it was asked to show and
// ends with the given code; or no opener at all.
class Opener {
public:
    Opener(const std::string& folder, int exitCode) : bin_(folder + "/bin"), path_(qgetenv("PATH")) {
        fs::CreateFolder(bin_);
        if (exitCode >= 0) {
            const std::string script = bin_ + "/xdg-open";
            fs::WriteText(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + bin_ + "/asked'\nexit " +
                                      std::to_string(exitCode) + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        qputenv("PATH", QByteArray::fromStdString(bin_));
    }
    ~Opener() {
        qputenv("PATH", path_);
        std::filesystem::remove_all(bin_);
    }
    std::string Asked() const { return fs::FileExists(bin_ + "/asked") ? fs::ReadText(bin_ + "/asked") : ""; }

private:
    std::string bin_;
    QByteArray path_;
};

TEST_F(ViewerFixture, OpenLogFolderShowsTheRunLogFolderOrWhereItIs) {
    ASSERT_TRUE(Start());
    const std::string folder = program_ + "/LogFiles";
    const QString where = "Unable to open Log Folder. The log files are in the folder:\r\n" + QString::fromStdString(folder);
    {
        Opener opener(root_, 0);
        QTest::mouseClick(form_->cmdCommand(2), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opener.Asked().empty(); }, 10000));
        EXPECT_EQ(opener.Asked(), folder);
        QTest::qWait(100);
        EXPECT_TRUE(boxes_.empty());
    }
    {
        // The opener fails (no file browser, or no folder yet): the user learns where it is.
        Opener opener(root_, 3);
        QTest::mouseClick(form_->cmdCommand(2), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes_.empty(); }, 10000));
        EXPECT_EQ(opener.Asked(), folder);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, where);
        EXPECT_EQ(boxes_[0].style, mb::Info);
        EXPECT_EQ(boxes_[0].title, "Orvandel Mobile Log (1.0.0)");
    }
    boxes_.clear();
    {
        Opener none(root_, -1);
        QTest::mouseClick(form_->cmdCommand(2), Qt::LeftButton);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, where);
    }
}

}  // namespace

