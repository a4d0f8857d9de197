/*
 * Tests the run log of clsSetup and the SystemClock. LogEvents starts a file under LogFiles in the
 * program folder, named from the fixture clock's time. AppendLog then adds lines stamped
 * "YYYY-MM-DD hh:mm:ss|" and ended by CRLF, stored as CP-1252 bytes. A LogBatch on the setup
 * object holds lines back until its scope ends. Before any start, or after the folder is deleted,
 * lines are dropped without a message; a folder that cannot be made raises one error through the
 * fixture's events.
 */
#include <ctime>
#include <filesystem>

#include "SetupFixture.h"
#include "platform/text/Cp1252.h"

using namespace orv;
using namespace orv::test;

namespace {

using RunLog = SetupFixture;

TEST_F(RunLog, FileNameAndLines) {
    auto s = MakeSetup();
    s->AppendLog("before any log file");  // goes nowhere
    // No LogFiles folder is created because LogEvents has not run yet.
    EXPECT_FALSE(std::filesystem::exists(program_ + "/LogFiles"));

    s->LogEvents();
    // The name is the fixture clock's start time, 2024-05-06 07:08:09, with dashes between every
    // field.
    const std::string file = program_ + "/LogFiles/Log_2024-05-06-07-08-09.txt";
    EXPECT_EQ(s->LogFilePathName(), file);
    // Ten hours and one second later, the line is stamped 17:08:10 while the Start Logging line
    // keeps the start time.
    clock_->AddSeconds(3600 * 10 + 1);
    // The bar, the CRLF and the é go into the file unchanged; the é is compared as its CP-1252
    // byte through cp1252::FromUtf8.
    s->AppendLog("Mobile No.98 Opening Database |with a bar\r\nand a break é");
    EXPECT_EQ(fs::ReadBytes(file),
              cp1252::FromUtf8("2024-05-06 07:08:09|Start Logging\r\n"
                               "2024-05-06 17:08:10|Mobile No.98 Opening Database |with a bar\r\nand a break é\r\n"));
    // A successful start and append raise no message.
    EXPECT_TRUE(events_.messages.empty());
}

// Each line has the second it was written in, also within a batch and when the clock is set
// back; a batch's lines reach the file as it ends, and the next batch writes only its own.
TEST_F(RunLog, EveryLineHasItsOwnSecond) {
    auto s = MakeSetup();
    s->LogEvents();
    const std::string file = s->LogFilePathName();
    {
        // Lines appended while this batch lives are held back until its scope ends.
        clsSetup::LogBatch batch(*s);
        s->AppendLog("a");
        clock_->AddSeconds(1);
        s->AppendLog("b");
        s->AppendLog("c");
        // Going back 61 seconds from 07:08:10 gives 07:07:09, so stamps follow the clock even when
        // it runs backwards.
        clock_->AddSeconds(-61);
        s->AppendLog("d");
        // Inside the batch none of a to d has reached the file yet.
        EXPECT_EQ(fs::ReadText(file), "2024-05-06 07:08:09|Start Logging\r\n");
    }
    {
        clsSetup::LogBatch batch(*s);
        // A day later gives 2024-05-07 07:07:09 for e; f is written after both batches and goes
        // straight to the file with the same time.
        clock_->AddSeconds(24 * 3600);
        s->AppendLog("e");
    }
    s->AppendLog("f");
    EXPECT_EQ(fs::ReadText(file),
              "2024-05-06 07:08:09|Start Logging\r\n"
              "2024-05-06 07:08:09|a\r\n"
              "2024-05-06 07:08:10|b\r\n"
              "2024-05-06 07:08:10|c\r\n"
              "2024-05-06 07:07:09|d\r\n"
              "2024-05-07 07:07:09|e\r\n"
              "2024-05-07 07:07:09|f\r\n");
}

// The computer's local time to the second, also when asked for again within the second.
TEST(SystemClock, LocalTimeToTheSecond) {
    const SystemClock clock;
    // Up to five attempts, each skipped when the second changed between the two time() calls, so
    // Now() can be compared with one exact second.
    for (int tries = 0; tries < 5; ++tries) {
        const std::time_t before = std::time(nullptr);
        const double first = clock.Now(), second = clock.Now();
        if (std::time(nullptr) != before) continue;  // a second went by meanwhile
        std::tm local{};
        localtime_r(&before, &local);
        // tm_year counts from 1900 and tm_mon from 0, hence the offsets; MakeDate yields the same
        // double form that Now returns.
        const double expected = MakeDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                          local.tm_min, local.tm_sec});
        EXPECT_EQ(first, expected);
        EXPECT_EQ(second, expected);
        return;
    }
    FAIL() << "no second long enough to compare in";
}

TEST_F(RunLog, MidnightStampHasItsTime) {
    clock_->Set(MakeDate({2024, 1, 2, 0, 0, 0}));
    auto s = MakeSetup();
    s->LogEvents();
    // Midnight shows as 00:00:00 both in the file name and in the stamp.
    EXPECT_EQ(fs::ReadText(program_ + "/LogFiles/Log_2024-01-02-00-00-00.txt"), "2024-01-02 00:00:00|Start Logging\r\n");
}

TEST_F(RunLog, TwoStartsInOneSecondShareAFile) {
    auto s = MakeSetup();
    s->LogEvents();
    // A second start within the same second gets the same file name and appends another Start
    // Logging line instead of replacing the file.
    s->LogEvents();
    EXPECT_EQ(fs::ReadText(s->LogFilePathName()),
              "2024-05-06 07:08:09|Start Logging\r\n2024-05-06 07:08:09|Start Logging\r\n");
}

TEST_F(RunLog, ADeletedFolderLosesLinesQuietlyUntilTheNextStart) {
    auto s = MakeSetup();
    s->LogEvents();
    // With the folder removed after the start, AppendLog neither recreates it nor raises a
    // message.
    std::filesystem::remove_all(program_ + "/LogFiles");
    s->AppendLog("lost");
    EXPECT_FALSE(std::filesystem::exists(program_ + "/LogFiles"));
    EXPECT_TRUE(events_.messages.empty());
    clock_->AddSeconds(1);
    // One second later the new start makes the folder again under a 07:08:10 name, and the file
    // holds only the lines written after that.
    s->LogEvents();
    s->AppendLog("kept");
    EXPECT_EQ(fs::ReadText(s->LogFilePathName()),
              "2024-05-06 07:08:10|Start Logging\r\n2024-05-06 07:08:10|kept\r\n");
}

TEST_F(RunLog, AFolderThatCannotBeMadeIsReported) {
    // A plain file named LogFiles makes creating the folder fail.
    fs::WriteText(program_ + "/LogFiles", "a file where the folder should be");
    auto s = MakeSetup();
    s->LogEvents();
    ASSERT_EQ(events_.messages.size(), 1u);
    // rfind from position 0 matches only at the start, so this checks the text begins with the
    // heading, CRLF and 76-.
    EXPECT_EQ(events_.messages[0].text.rfind("Error while creating log file.\r\n76-", 0), 0u) << events_.messages[0].text;
    EXPECT_EQ(events_.messages[0].button, 16);
    EXPECT_EQ(events_.messages[0].cancelButton, 1);
    // After the failed start, lines are dropped without a second message.
    s->AppendLog("lost quietly");
    EXPECT_EQ(events_.messages.size(), 1u);
}

TEST_F(RunLog, ShowEventsPassesTheText) {
    auto s = MakeSetup();
    // RaiseShowEvents hands its text unchanged to the fixture's list of lines.
    s->RaiseShowEvents("a line");
    EXPECT_EQ(events_.lines, std::vector<std::string>{"a line"});
}

}  // namespace
