// The request log of the real OrvandelMobileClient program beside other programs that read it,
// lock it or write the company files it reads: this test process is such a program.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "ProgramFixture.h"
#include "logviewer/frmOrvandelMobileLog.h"
#include "platform/db/Database.h"
#include "setup/Clock.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "tests/server/BlockingClient.h"
#include "widgets/MessageBoxes.h"
#include "logviewer/LogGridModel.h"

using namespace orv;
using namespace orv::test;

namespace {

using Steady = std::chrono::steady_clock;

// A connection of another program to an SQLite file, closed when it goes.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
        sqlite3_busy_timeout(db_, 10000);
    }
    ~OtherConnection() { sqlite3_close_v2(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // The rows of a query, each its columns as texts.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))) : "");
            }
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    long long Number(const std::string& sql) {
        const auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? -1 : std::stoll(rows[0][0]);
    }

private:
    sqlite3* db_ = nullptr;
};

// What another program counts in the request log, opening and closing it for the look.
long long CountRows(const std::string& log, const std::string& where = "1") {
    return OtherConnection(log).Number("SELECT count(*) FROM LogData WHERE " + where);
}

std::string TagCondition(const std::string& tag) { return "instr(RequestJSON, '\"Tag\":\"" + tag + "\"') > 0"; }

class RequestLogProgram : public Program {
protected:
    void StartSignedIn() {
        Start();
        ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
        mobile_ = UnboundMobile();
        ASSERT_NE(mobile_, nullptr);
        std::string answer;
        ASSERT_TRUE(Exchange(port_, Request("Login", "") + "<EOF>", answer));
        ASSERT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;
    }
    // A request of the signed-in mobile, marked with a tag of its own.
    std::string Request(const std::string& action, const std::string& tag, bool withUser = false) const {
        JsonObject request;
        request.AppendString("Action", action);
        request.AppendString("MobileNo", mobile_->mobileNo);
        request.AppendString("IMEINo", "864209051234567");
        if (withUser) {
            request.AppendString("UserID", "ADMIN");
            request.AppendString("Password", info_.User("ADMIN").password);
        }
        request.AppendString("FolderName", info_.Company(demo::CompanyRole::Current).folder);
        if (!tag.empty()) request.AppendString("Tag", tag);
        return request.Emit();
    }
    bool Ask(const std::string& request, std::string& answer, int limitSeconds = 30) {
        return Exchange(port_, request + "<EOF>", answer, limitSeconds) && OneFrame(answer);
    }
    std::string LogFile() const { return info_.programFolder + "/Data/LogData.mdb"; }

    const demo::DemoMobile* mobile_ = nullptr;
};

}  // namespace

// Another program opens and closes the log after the server's background work on it has run:
// every request answered afterwards is in the log for everyone at once, and stays there when
// the server is killed.
TEST_F(RequestLogProgram, AnsweredRowsAreSeenByOthersAndSurviveAKill) {
    StartSignedIn();
    std::string answer;
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(Ask(Request("Ping", "warm-" + std::to_string(n)), answer));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the log's background work runs each second
    EXPECT_EQ(CountRows(LogFile()), 4);

    constexpr int kRequests = 400;
    int unseen = 0;
    for (int n = 0; n < kRequests; ++n) {
        const std::string tag = "B" + std::to_string(n);
        ASSERT_TRUE(Ask(Request("BranchList", tag, true), answer)) << n;
        ASSERT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;
        // Stored before its answer left: another program sees it at once.
        unseen += CountRows(LogFile(), TagCondition(tag) + " AND ResponseJSON IS NOT NULL") != 1;
    }
    EXPECT_EQ(unseen, 0) << "of " << kRequests << " answered requests";

    server_.kill();
    ASSERT_TRUE(server_.waitForFinished(10000));
    OtherConnection log(LogFile());
    EXPECT_EQ(log.Number("SELECT count(*) FROM LogData WHERE instr(RequestJSON, '\"Tag\":\"B') > 0 AND "
                         "ResponseJSON IS NOT NULL"),
              kRequests);
    EXPECT_EQ(log.Rows("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
}

// The viewer open on the log while the server answers: each "Get Log Data" shows the rows
// stored up to then.
TEST_F(RequestLogProgram, TheViewerShowsRowsStoredWhileItIsOpen) {
    StartSignedIn();
    std::string answer;
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(Ask(Request("Ping", "first-" + std::to_string(n)), answer));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the log's background work runs each second

    MessageBoxes::SetAnswerer([](const QString&, int, const QString&) { return mb::IdOK; });
    frmOrvandelMobileLog viewer(info_.programFolder, std::make_shared<SystemClock>());
    ASSERT_TRUE(viewer.Form_Load());
    viewer.show();
    QCoreApplication::processEvents();
    auto shown = [&] {
        QTest::mouseClick(viewer.cmdCommand(1), Qt::LeftButton);  // "Get Log Data"
        return viewer.GridModel()->rowCount();
    };
    EXPECT_EQ(shown(), 4);
    for (int round = 1; round <= 3; ++round) {
        for (int n = 0; n < 5; ++n)
            ASSERT_TRUE(Ask(Request("Ping", "later-" + std::to_string(round) + "-" + std::to_string(n)), answer));
        EXPECT_EQ(shown(), 4 + 5 * round) << "round " << round;
    }
    viewer.close();
    MessageBoxes::ClearAnswerer();
}

// Another program holds the log's write lock from before the server's first write: answers
// leave while it lasts, and once it ends every row is there, in order, each number once.
TEST_F(RequestLogProgram, AnotherProgramsWriteLockHoldsBackNoAnswerAndLosesNoRow) {
    Start();
    ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
    OtherConnection holder(LogFile());
    ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    const auto locked = Steady::now();
    mobile_ = UnboundMobile();
    ASSERT_NE(mobile_, nullptr);
    std::string answer;
    ASSERT_TRUE(Ask(Request("Login", ""), answer));
    ASSERT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;

    constexpr int kClients = 4, kEach = 50;
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            std::string reply;
            for (int n = 0; n < kEach; ++n) {
                const bool ok = Ask(Request(c % 2 ? "Ping" : "BranchList", "L" + std::to_string(c) + "-" +
                                                                                std::to_string(n), c % 2 == 0),
                                    reply, 20);
                (ok && reply.find("\"Status\"") != std::string::npos ? answered : failed)++;
            }
        });
    for (auto& t : clients) t.join();
    // Every answer came while the lock was still held.
    EXPECT_EQ(answered.load(), kClients * kEach);
    EXPECT_EQ(failed.load(), 0);
    std::this_thread::sleep_until(locked + std::chrono::seconds(10));
    ASSERT_EQ(holder.Exec("COMMIT"), SQLITE_OK);

    const int expected = 1 + kClients * kEach;
    EXPECT_TRUE(RunUntil([&] { return CountRows(LogFile()) >= expected; }, 60000));
    const auto rows = OtherConnection(LogFile()).Rows("SELECT RequestID, RequestJSON, ResponseJSON FROM LogData "
                                                      "ORDER BY RequestID");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(expected));
    std::set<std::string> ids;
    std::map<int, int> lastOf;  // client -> its last request seen, in the order of the numbers
    int outOfOrder = 0, unanswered = 0;
    for (const auto& row : rows) {
        ids.insert(row[0]);
        const auto at = row[1].find("\"Tag\":\"L");
        if (at == std::string::npos) continue;  // the sign-in, whose answer is stored empty
        unanswered += row[2].empty();
        const int client = std::stoi(row[1].substr(at + 8));
        const int n = std::stoi(row[1].substr(row[1].find('-', at) + 1));
        if (lastOf.count(client) && n != lastOf[client] + 1) ++outOfOrder;
        lastOf[client] = n;
    }
    EXPECT_EQ(ids.size(), rows.size());
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(unanswered, 0);
}

// Rows kept out by a lock wait in memory up to a bound: past it the server takes no new
// connection until the lock ends, then answers it, and no row is lost.
TEST_F(RequestLogProgram, PastTheBoundOfWaitingRowsAcceptingPausesAndResumes) {
    // The bound from the program's INI file: a few rows pass it.
    constexpr std::size_t kBound = 2u << 20;
    const std::string ini = info_.programFolder + "/" + ProgramConfig::FileName();
    fs::WriteText(ini, fs::ReadText(ini) + "RequestLogWaitingBound=" + std::to_string(kBound) + "\n");
    Start();
    ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
    OtherConnection holder(LogFile());
    ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    mobile_ = UnboundMobile();
    ASSERT_NE(mobile_, nullptr);
    std::string answer;
    ASSERT_TRUE(Ask(Request("Login", ""), answer));

    // An action the server does not know comes back in its answer: 64 KB in the request, the
    // action column and the answer make some 192 KB a row, so the rows of eleven requests pass
    // the bound; the eleventh is still answered, the twelfth is not taken.
    constexpr int kRequests = 20;
    const std::string big(64u << 10, 'x');
    const int answeredBeforePause = static_cast<int>(kBound / (3 * big.size())) + 1;
    std::atomic<int> answered{0};
    std::atomic<bool> wellFormed{true};
    std::thread client([&] {
        std::string reply;
        for (int n = 0; n < kRequests; ++n) {
            const std::string action = big + std::to_string(n);
            if (!Ask(Request(action, "G" + std::to_string(n)), reply, 300) ||
                reply.find("Improper Action.") == std::string::npos || reply.find(action) == std::string::npos)
                wellFormed = false;
            ++answered;
        }
    });
    EXPECT_TRUE(RunUntil([&] { return answered >= answeredBeforePause; }, 150000));
    // Paused: however long one waits, nothing more is answered while the lock holds.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(answered.load(), answeredBeforePause) << "accepting did not pause at the bound";
    ASSERT_EQ(holder.Exec("COMMIT"), SQLITE_OK);
    client.join();
    EXPECT_EQ(answered.load(), kRequests);
    EXPECT_TRUE(wellFormed);

    EXPECT_TRUE(RunUntil([&] { return CountRows(LogFile()) >= 1 + kRequests; }, 60000));
    OtherConnection log(LogFile());
    const std::string size = std::to_string(big.size());
    EXPECT_EQ(log.Number("SELECT count(*) FROM LogData WHERE length(ResponseJSON) > " + size +
                         " AND length(RequestJSON) > " + size),
              kRequests);
}

// A stop (SIGTERM, the path of closing the window) while another program holds the log's lock
// loses no answered request: the rows wait in a file of their own, and the next start moves
// them into the log, in order, numbered as the log would have numbered them, each once. The run
// logs say when the rows began to wait, how many a stop kept, and how many were moved in.
TEST_F(RequestLogProgram, AStopDuringALockKeepsEveryAnsweredRowForTheNextStart) {
    Start();
    ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
    auto holder = std::make_unique<OtherConnection>(LogFile());
    ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    mobile_ = UnboundMobile();
    ASSERT_NE(mobile_, nullptr);
    std::string answer;
    ASSERT_TRUE(Ask(Request("Login", ""), answer));
    ASSERT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;

    constexpr int kClients = 3, kEach = 20;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            std::string reply;
            for (int n = 0; n < kEach; ++n)
                answered += Ask(Request("Ping", "S" + std::to_string(c) + "-" + std::to_string(n)), reply) &&
                            reply.find("Improper Action.") != std::string::npos;
        });
    for (auto& t : clients) t.join();
    ASSERT_EQ(answered.load(), kClients * kEach);

    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished(60000));
    EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(holder->Number("SELECT count(*) FROM LogData"), 0);  // the lock held to the end
    ASSERT_EQ(holder->Exec("COMMIT"), SQLITE_OK);
    holder.reset();

    Start();
    ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
    const int expected = 1 + kClients * kEach;
    EXPECT_TRUE(RunUntil([&] { return CountRows(LogFile()) >= expected; }, 60000));
    const auto rows = OtherConnection(LogFile()).Rows("SELECT RequestID, RequestJSON, ResponseJSON FROM LogData "
                                                      "ORDER BY RequestID");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(expected));
    std::map<int, int> lastOf;  // client -> its last request seen, in the order of the numbers
    int outOfOrder = 0, unanswered = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(i + 1));
        const auto at = rows[i][1].find("\"Tag\":\"S");
        if (at == std::string::npos) continue;  // the sign-in, whose answer is stored empty
        unanswered += rows[i][2].find("Improper Action.") == std::string::npos;
        const int client = std::stoi(rows[i][1].substr(at + 8));
        const int n = std::stoi(rows[i][1].substr(rows[i][1].find('-', at) + 1));
        if (n != (lastOf.count(client) ? lastOf[client] + 1 : 0)) ++outOfOrder;
        lastOf[client] = n;
    }
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(unanswered, 0);

    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished(60000));
    std::string runLog;
    for (const auto& name : QDir(QString::fromStdString(info_.programFolder + "/LogFiles")).entryList(QDir::Files))
        runLog += fs::ReadText(info_.programFolder + "/LogFiles/" + name.toStdString());
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = runLog.find(text, at)) != std::string::npos; at += text.size()) ++n;
        return n;
    };
    const std::string waiting = info_.programFolder + "/Data/LogDataWaiting.db";
    EXPECT_EQ(count("|Request Log is locked by another program. Requests are kept in " + waiting +
                    " until it is free.\r\n"),
              1u)
        << runLog;
    EXPECT_EQ(count("|" + std::to_string(expected) + " requests are kept in " + waiting +
                    " until the Request Log is free; the next start moves them into it.\r\n"),
              1u);
    EXPECT_EQ(count("|" + std::to_string(expected) + " waiting requests moved into the Request Log.\r\n"), 1u);
}

// Another program writes the company file, in transactions, while the server answers requests
// on it: each answer shows the file before or after a write, never a part of one.
TEST_F(RequestLogProgram, AnswersOnACompanyFileAnotherProgramWritesAreWholeStates) {
    StartSignedIn();
    const std::string file = info_.Company(demo::CompanyRole::Current).databasePath;
    constexpr int kWrites = 12;
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        db::Connection company;
        company.Open(file);
        company.SetLockWait(10000);
        for (int v = 1; v <= kWrites; ++v) {
            company.BeginWrite();
            company.Execute("UPDATE FaBranchMaster SET BranchName = 'V" + std::to_string(v) + " ' & BranchCode");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a write that takes a while
            company.CommitWrite();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        writing = false;
    });
    int asked = 0, failed = 0, mixed = 0;
    std::string answer, firstFailure;
    while (writing || asked < 20) {
        ++asked;
        if (!Ask(Request("BranchList", "C" + std::to_string(asked), true), answer) ||
            answer.find("\"Status\":1") == std::string::npos) {
            if (failed++ == 0) firstFailure = answer;
            continue;
        }
        // One version for every branch: none (the names as written) or the same "V<n> ".
        std::set<std::string> versions;
        const JsonArray data = Answer(answer).ArrayOf("Data");
        for (int i = 0; i < data.Size(); ++i) {
            const std::string name = data.ObjectAt(i).StringOf("BrnNm");
            if (name == "All Branch") continue;
            versions.insert(name.rfind('V', 0) == 0 ? name.substr(0, name.find(' ')) : "");
        }
        mixed += versions.size() > 1;
    }
    writer.join();
    EXPECT_EQ(failed, 0) << firstFailure;
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(asked, kWrites);
}

// A password member in any letter case is masked in the request log, and shown nowhere.
TEST_F(RequestLogProgram, PasswordsInAnyLetterCaseAreMasked) {
    StartSignedIn();
    const char* names[] = {"Password", "password", "PASSWORD", "pAsSwOrD"};
    std::string answer;
    for (const char* name : names) {
        JsonObject request;
        request.Load(Request("CompanyList", name));
        request.AppendString(name, std::string("Secret-") + name);
        ASSERT_TRUE(Ask(request.Emit(), answer));
    }
    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished(60000));

    OtherConnection log(LogFile());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto rows = log.Rows("SELECT RequestJSON FROM LogData WHERE " + TagCondition(name));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows[0][0].find(std::string("\"") + name + "\":\"********\""), std::string::npos) << rows[0][0];
    }
    EXPECT_EQ(log.Number("SELECT count(*) FROM LogData WHERE instr(RequestJSON, 'Secret-') > 0"), 0);
    std::string runLog;
    for (const auto& entry : QDir(QString::fromStdString(info_.programFolder + "/LogFiles")).entryList(QDir::Files))
        runLog += fs::ReadText(info_.programFolder + "/LogFiles/" + entry.toStdString());
    EXPECT_FALSE(runLog.empty());
    EXPECT_EQ(runLog.find("Secret-"), std::string::npos);
}

namespace {

// When another program's lock comes and goes around the server's start, restart or end.
enum class LockOrder {
    AfterTheStart,         // start, lock, release
    BeforeTheStart,        // lock, start, release
    AcrossARestart,        // start, lock, stop, start, release
    ReleasedWhileStopped,  // start, lock, stop, release, start
    AcrossAKill,           // start, lock, kill, start, release
};

class LockOrders : public RequestLogProgram, public ::testing::WithParamInterface<LockOrder> {
protected:
    std::string RunLogs() const {
        std::string text;
        QDir folder(QString::fromStdString(info_.programFolder + "/LogFiles"));
        for (const auto& name : folder.entryList(QDir::Files, QDir::Name))
            text += fs::ReadText(info_.programFolder + "/LogFiles/" + name.toStdString());
        return text;
    }
};

std::string OrderName(const ::testing::TestParamInfo<LockOrder>& info) {
    static const std::map<LockOrder, std::string> names{{LockOrder::AfterTheStart, "AfterTheStart"},
                                                        {LockOrder::BeforeTheStart, "BeforeTheStart"},
                                                        {LockOrder::AcrossARestart, "AcrossARestart"},
                                                        {LockOrder::ReleasedWhileStopped, "ReleasedWhileStopped"},
                                                        {LockOrder::AcrossAKill, "AcrossAKill"}};
    return names.at(info.param);
}

}  // namespace

// With a bound of 1 MiB from the INI file, rows past it pause accepting in every order of
// start, lock, restart and release, and each order ends answering: the rows go in, "Accepting
// resumed." follows the last "Accepting paused", and every answered request is in the log once.
TEST_P(LockOrders, EachOrderOfStartLockRestartAndReleaseEndsAnswering) {
    const LockOrder order = GetParam();
    constexpr std::size_t kBound = 1u << 20;
    const std::string ini = info_.programFolder + "/" + ProgramConfig::FileName();
    fs::WriteText(ini, fs::ReadText(ini) + "RequestLogWaitingBound=" + std::to_string(kBound) + "\n");
    std::unique_ptr<OtherConnection> holder;
    if (order == LockOrder::BeforeTheStart) {
        // The log as the installation's first start makes it, locked before the server has read it.
        fs::CreateFolder(info_.programFolder + "/Data");
        fs::CopyFile(info_.logTemplatePath, LogFile());
        holder = std::make_unique<OtherConnection>(LogFile());
        ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    Start();
    ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
    if (order != LockOrder::BeforeTheStart) {
        holder = std::make_unique<OtherConnection>(LogFile());
        ASSERT_EQ(holder->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    mobile_ = UnboundMobile();
    ASSERT_NE(mobile_, nullptr);
    std::string answer;
    ASSERT_TRUE(Ask(Request("Login", ""), answer));

    // Some 192 KB a row (the action comes back in the answer): the sixth passes the bound.
    constexpr int kRequests = 8;
    const std::string big(64u << 10, 'x');
    std::atomic<int> answered{0};
    std::thread client([&] {
        std::string reply;
        for (int n = 0; n < kRequests; ++n) {
            if (!Ask(Request(big + std::to_string(n), "O" + std::to_string(n)), reply, 120) ||
                reply.find("Improper Action.") == std::string::npos)
                return;  // the server went away
            ++answered;
        }
    });
    ASSERT_TRUE(RunUntil([&] { return answered >= 6; }, 120000));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(answered.load(), kRequests) << "accepting did not pause at the bound";

    const bool restarts = order == LockOrder::AcrossARestart || order == LockOrder::ReleasedWhileStopped ||
                          order == LockOrder::AcrossAKill;
    if (restarts) {
        if (order == LockOrder::AcrossAKill) server_.kill();
        else server_.terminate();
        ASSERT_TRUE(server_.waitForFinished(60000));
        client.join();
        if (order == LockOrder::ReleasedWhileStopped) { ASSERT_EQ(holder->Exec("COMMIT"), SQLITE_OK); }
        Start();
        ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
        if (order != LockOrder::ReleasedWhileStopped) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ASSERT_EQ(holder->Exec("COMMIT"), SQLITE_OK);
        }
    } else {
        ASSERT_EQ(holder->Exec("COMMIT"), SQLITE_OK);
        client.join();
        EXPECT_EQ(answered.load(), kRequests);
    }
    holder.reset();
    // Answering: a new sign-in (a restart forgets the old) and a request after it.
    ASSERT_TRUE(Ask(Request("Login", ""), answer, 60)) << "no answer after the lock ended";
    ASSERT_TRUE(Ask(Request("Ping", "after"), answer, 60));
    EXPECT_NE(answer.find("Improper Action."), std::string::npos) << answer;

    // Every answered request once in the log, in order.
    const int expected = answered.load();
    EXPECT_TRUE(RunUntil([&] { return CountRows(LogFile(), "instr(RequestJSON, '\"Tag\":\"O') > 0") >= expected; },
                         60000));
    const auto rows = OtherConnection(LogFile()).Rows("SELECT RequestID, RequestJSON FROM LogData ORDER BY RequestID");
    std::vector<int> tags;
    std::set<std::string> ids;
    for (const auto& row : rows) {
        ids.insert(row[0]);
        const auto at = row[1].find("\"Tag\":\"O");
        if (at != std::string::npos) tags.push_back(std::stoi(row[1].substr(at + 8)));
    }
    EXPECT_EQ(ids.size(), rows.size());
    ASSERT_GE(tags.size(), static_cast<std::size_t>(expected));
    // A request cut off by the stop may be in the log without its answer having arrived.
    EXPECT_LE(tags.size(), static_cast<std::size_t>(expected) + 1);
    for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], static_cast<int>(i)) << i;

    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished(60000));
    const std::string runLogs = RunLogs();
    const auto paused = runLogs.rfind("|Accepting paused: ");
    ASSERT_NE(paused, std::string::npos) << runLogs;
    EXPECT_NE(runLogs.find("|Accepting resumed.\r\n", paused), std::string::npos) << runLogs.substr(paused);
}

INSTANTIATE_TEST_SUITE_P(Orders, LockOrders,
                         ::testing::Values(LockOrder::AfterTheStart, LockOrder::BeforeTheStart,
                                           LockOrder::AcrossARestart, LockOrder::ReleasedWhileStopped,
                                           LockOrder::AcrossAKill),
                         OrderName);
