// A company kept in an Access file, read again whenever the package writes it: the read runs in
// the import program while the server goes on answering, and neither hangs nor refuses the file.
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BlockingClient.h"
#include "ServedDemo.h"
#include "TestRelay.h"
#include "platform/db/access/ImportProcess.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "tests/GrownAccessFile.h"
#include "tests/WrappedImport.h"

extern char** environ;

namespace orv::test {
namespace {

namespace fsys = std::filesystem;

// A client thread of the served program: joined while the event loop serves it.
class Served {
public:
    explicit Served(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              work();
              done_ = true;
          }) {}
    ~Served() { Join(); }
    bool Done() const { return done_; }
    void Join() {
        if (!thread_.joinable()) return;
        EXPECT_TRUE(RunUntil([this] { return done_.load(); }, 600000));
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class AccessCompany : public ServedDemo {
protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.seed = 3;
        WriteDemo(options);
    }
    // The company whose database becomes an Access file, and one that stays as it is.
    const demo::DemoCompany& AccessOne() const { return info_.Company(demo::CompanyRole::TwoYear); }
    const demo::DemoCompany& Other() const { return info_.Company(demo::CompanyRole::Current); }

    void PutAccessFile(const std::string& bytes) const {
        std::ofstream(AccessOne().databasePath, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string Fixture() {
        std::ifstream in(std::string(ORVANDEL_FIXTURES_DIR) + "/access/DateTestDatabase.mdb", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // As the package does when it writes the file: a new time.
    void Touch() const {
        const fsys::path file(AccessOne().databasePath);
        fsys::last_write_time(file, fsys::last_write_time(file) + std::chrono::seconds(1));
    }
    std::string Request(const std::string& action, const demo::DemoCompany& company, std::size_t mobileAt = 0) const {
        const demo::DemoMobile& mobile = info_.mobiles[mobileAt];
        return "{\"Action\":\"" + action + "\",\"MobileNo\":\"" + mobile.mobileNo + "\",\"IMEINo\":\"" +
               mobile.imeiNo + "\",\"UserID\":\"ADMIN\",\"Password\":\"admin123\",\"FolderName\":\"" +
               JsonEscaped(company.folder) + "\"}<EOF>";
    }
    static std::string JsonEscaped(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
        return out;
    }
    // Starts the server and signs the demo's first mobiles in; the port.
    quint16 Serve(ServerController& c, TestPrompt& prompt, std::size_t mobiles = 1) {
        Activate(c, prompt);
        const quint16 port = c.Engine().ListeningPort();
        for (std::size_t m = 0; m < mobiles; ++m) {
            const demo::DemoMobile& mobile = info_.mobiles[m];
            const std::string answer = Answer(port, "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile.mobileNo +
                                                        "\",\"IMEINo\":\"" + mobile.imeiNo + "\"}<EOF>");
            EXPECT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;
        }
        return port;
    }
    // The answer to one request on a connection of its own.
    static std::string Answer(quint16 port, const std::string& frame) {
        std::string answer;
        Served([&] { Exchange(port, frame, answer); }).Join();
        return answer;
    }
    std::string MirrorFolder(ServerController& c) const { return c.Setup().MirrorFolder(); }
    // The request log's answers to BranchList requests, in the order the requests came.
    static std::vector<std::string> BranchListAnswers(ServerController& c) {
        std::vector<std::string> answers;
        for (auto& row :
             LogRows(c.Setup().cLogDatabaseFilePathName, "SELECT Action, ResponseJSON FROM LogData ORDER BY RequestID"))
            if (row[0] == "BranchList") answers.push_back(row[1]);
        return answers;
    }
};

// The file gets a new time before every request while other phones keep the request log
// writing and checkpointing: every request is answered (a read in a fork of the server could
// wait for ever on a lock that the log's thread held) and the file is never taken for damaged.
TEST_F(AccessCompany, AFileWrittenBeforeEveryRequestIsReadEveryTimeWhileTheLogIsBusy) {
    PutAccessFile(Fixture());
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    constexpr int kRequests = 100;
    std::atomic<bool> stop{false};
    std::atomic<int> loadAnswers{0};
    std::vector<std::string> wrong;
    Served load([&] {
        const std::string frame = Request("BranchList", Other());
        std::string answer;
        while (!stop) {
            if (Exchange(port, frame, answer) && answer.find("\"Status\":1") != std::string::npos) ++loadAnswers;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the closed connections' ports last
        }
    });
    Served reads([&] {
        const std::string frame = Request("BranchList", AccessOne());
        std::string answer;
        for (int i = 0; i < kRequests; ++i) {
            Touch();
            // A read is over in well under a second; 30 s tells a hang.
            if (!Exchange(port, frame, answer, 30) || !OneFrame(answer))
                wrong.push_back("request " + std::to_string(i) + " not answered");
            else if (answer.find("3049") != std::string::npos || answer.find("damaged") != std::string::npos)
                wrong.push_back("request " + std::to_string(i) + ": " + answer);
        }
        stop = true;
    });
    reads.Join();
    load.Join();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << kRequests << ", first: " << wrong.front();
    EXPECT_GT(loadAnswers.load(), 0);
    EXPECT_TRUE(prompt.boxes.empty());
}

// While a large company file is read, a request for another company is answered; the request
// for the file is answered after the read, from the new copy.
TEST_F(AccessCompany, AnotherCompanyIsAnsweredWhileALargeFileIsRead) {
    PutAccessFile(GrownAccessFile(24));
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    const std::string mirrors = MirrorFolder(c);
    const auto reading = [&] {
        std::error_code ec;
        for (fsys::directory_iterator it(mirrors, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().find(".tmp") != std::string::npos) return true;
        return false;
    };
    std::atomic<bool> accessBeforeOther{false}, readingAfterOther{false};
    std::string accessAnswer, otherAnswer;
    Served access([&] { Exchange(port, Request("BranchList", AccessOne()), accessAnswer, 120); });
    ASSERT_TRUE(RunUntil([&] { return reading() || access.Done(); }));
    ASSERT_FALSE(access.Done()) << "the read was over before it was seen";
    Served other([&] {
        Exchange(port, Request("BranchList", Other()), otherAnswer, 120);
        accessBeforeOther = access.Done();
    });
    ASSERT_TRUE(RunUntil([&] { return other.Done(); }, 120000));
    readingAfterOther = reading();
    access.Join();
    other.Join();
    EXPECT_FALSE(accessBeforeOther.load());
    EXPECT_TRUE(readingAfterOther.load()) << "the other company's answer came after the read";
    EXPECT_NE(otherAnswer.find("\"Status\":1"), std::string::npos) << otherAnswer.substr(0, 300);
    EXPECT_TRUE(OneFrame(accessAnswer)) << accessAnswer.substr(0, 300);
    EXPECT_EQ(accessAnswer.find("damaged"), std::string::npos) << accessAnswer.substr(0, 300);
    // Read from the new copy: the user table is missing from this file, not the file.
    EXPECT_NE(accessAnswer.find("stdUsers"), std::string::npos) << accessAnswer.substr(0, 300);
}

// Without the import program an Access company is answered at once with an error that names
// the program, and the run log says when the read is tried again.
TEST_F(AccessCompany, AMissingImportProgramIsAClearErrorNotAHang) {
    PutAccessFile(Fixture());
    const std::string program = db::ImportProcess::Program();
    db::ImportProcess::SetProgram(dir_.path().toStdString() + "/gone/orvandel-import");
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    std::string answer;
    Served([&] { Exchange(port, Request("BranchList", AccessOne()), answer, 30); }).Join();
    db::ImportProcess::SetProgram(program);
    EXPECT_NE(answer.find("\"Status\":0"), std::string::npos) << answer;
    EXPECT_NE(answer.find("gone/orvandel-import"), std::string::npos) << answer;
    EXPECT_NE(answer.find("cannot be started"), std::string::npos) << answer;
    const std::string log = fs::ReadText(c.Setup().LogFilePathName());
    EXPECT_NE(log.find("could not be started. It is tried again from "), std::string::npos);
}

// The import program held until the test lets it go on: a request for the Access company
// waits as long as the test needs.
class GatedImport {
public:
    explicit GatedImport(const std::string& folder)
        : gate_(folder + "/gate"), started_(folder + "/started"),
          wrapper_(folder, ": > '" + started_ + "'\nwhile [ ! -e '" + gate_ + "' ]; do sleep 0.02; done") {}
    ~GatedImport() { Open(); }
    GatedImport(const GatedImport&) = delete;
    GatedImport& operator=(const GatedImport&) = delete;
    bool Started() const { return fsys::exists(started_); }
    void Open() const { std::ofstream gate(gate_); }

private:
    std::string gate_, started_;
    WrappedImport wrapper_;
};

// What the request log keeps as the answer of a request whose mobile left while it waited.
const std::string kNotSent = "{\"Note\":\"Not sent: the mobile's connection had closed before the answer was ready.\"}";

// Whether the request log is locked by another program past its bound while the read ends.
class ParkedRequest : public AccessCompany, public ::testing::WithParamInterface<bool> {};

// A mobile that hangs up while its request waits for a read of the company's file has its
// answer sent to no one: not to the next mobile, which takes the same index and hears nothing
// but the answer to its own request; another request that waited for the read is answered,
// and the row of the one whose mobile left says why it has no answer. With the log locked
// past its bound, the answers made as the read ends wait for their rows (held frames) while
// no connection is read.
TEST_P(ParkedRequest, AnAnswerGoesOnlyToTheConnectionThatAskedForIt) {
    const bool logPastBound = GetParam();
    PutAccessFile(Fixture());
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt, 2);
    ASSERT_FALSE(HasFailure());
    ServerEngine& engine = c.Engine();
    const std::string own = Request("BranchList", Other(), 1);
    const std::string expected = Answer(port, own);
    ASSERT_TRUE(OneFrame(expected)) << expected;

    GatedImport gate(dir_.path().toStdString());
    const std::string parked = Request("BranchList", AccessOne());
    const auto waiting = [&](std::int16_t index) {
        const ClientSlot* slot = engine.Table().Slot(index);
        return slot && slot->processing.value_or(false);
    };
    TestClient asker, other;
    ASSERT_TRUE(asker.Connect(port));
    asker.Send(parked);
    ASSERT_TRUE(RunUntil([&] { return gate.Started() && waiting(1); }));
    ASSERT_TRUE(other.Connect(port));
    other.Send(parked);
    ASSERT_TRUE(RunUntil([&] { return waiting(2); }));

    asker.Socket().abort();
    ASSERT_TRUE(RunUntil([&] { return !engine.Table().IsLoaded(1); }));
    TestClient next;
    ASSERT_TRUE(next.Connect(port));
    ASSERT_TRUE(RunUntil([&] { return engine.Table().IsLoaded(1); }));  // the index of the one that left

    RequestLogWriter& log = c.Setup().LogWriter();
    sqlite3* holder = nullptr;
    if (logPastBound) {
        log.SetWaitingBound(1);
        ASSERT_EQ(sqlite3_open(c.Setup().cLogDatabaseFilePathName.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        Answer(port, Request("Ping", Other()));
        ASSERT_TRUE(log.Full());
    }
    gate.Open();
    ASSERT_TRUE(other.WaitClosed());
    EXPECT_TRUE(OneFrame(other.Received())) << other.Received().substr(0, 300);
    RunFor(200);
    EXPECT_EQ(next.Received(), "") << "the answer of another connection";
    if (holder) {
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(holder);
        ASSERT_TRUE(RunUntil([&] { return !log.Full() && log.Waiting() == 0; }));
    }
    // The rows: the answer computed above, the mobile that left, the other one.
    ASSERT_TRUE(RunUntil([&] { return BranchListAnswers(c).size() == 3 && !BranchListAnswers(c)[2].empty(); }, 30000));
    const std::vector<std::string> answers = BranchListAnswers(c);
    EXPECT_EQ(answers[1], kNotSent);
    EXPECT_EQ(answers[2] + "<EOF>", other.Received());

    next.Send(own);
    ASSERT_TRUE(next.WaitClosed());
    EXPECT_EQ(next.Received(), expected);
}

INSTANTIATE_TEST_SUITE_P(Log, ParkedRequest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "LockedPastItsBound" : "Free";
                         });

// A relay connection that drops while a request of its mobile waits for a read: nothing of
// that request goes on the mobile's next relay connection, which takes the same index, and
// that connection's own request gets its own answer.
TEST_F(AccessCompany, NothingOfADroppedRelayConnectionGoesOnTheNextOne) {
    PutAccessFile(Fixture());
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    const std::string own = Request("BranchList", Other());
    const std::string expected = Answer(port, own);
    ASSERT_TRUE(OneFrame(expected)) << expected;

    ServerEngine& engine = c.Engine();
    engine.StopAccepting();
    TestRelay relay;
    clsSetup& setup = c.Setup();
    setup.lStaticIP = false;
    setup.cRemoteIP = "127.0.0.1";
    setup.cRemotePort = std::to_string(relay.Listen());
    const std::string mobileNo = info_.mobiles[0].mobileNo;
    // One relay connection of the mobile, its login accepted.
    const auto login = [&]() -> QTcpSocket* {
        const std::size_t before = relay.Peers().size();
        engine.LoginToServer(mobileNo);
        if (!RunUntil([&] { return relay.Peers().size() > before && relay.Frames(relay.Peers().back()).size() == 1; }))
            return nullptr;
        QTcpSocket* peer = relay.Peers().back();
        TestRelay::Send(peer, "{\"Action\":\"Login\",\"MobileNo\":\"" + mobileNo +
                                  "\",\"Status\":1,\"Message\":\"Welcome\"}<EOF>");
        if (!RunUntil([&] { return engine.GetTCPIndex(mobileNo) != 0 && !engine.IsRelayLoginRunning(); }))
            return nullptr;
        return peer;
    };
    QTcpSocket* first = login();
    ASSERT_NE(first, nullptr);
    const std::int16_t index = engine.GetTCPIndex(mobileNo);

    GatedImport gate(dir_.path().toStdString());
    TestRelay::Send(first, Request("BranchList", AccessOne()));
    ASSERT_TRUE(RunUntil([&] { return gate.Started(); }));
    first->abort();
    ASSERT_TRUE(RunUntil([&] { return !engine.Table().IsLoaded(index); }));
    QTcpSocket* second = login();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(engine.GetTCPIndex(mobileNo), index);

    gate.Open();
    ASSERT_TRUE(RunUntil([&] { return BranchListAnswers(c).size() == 2 && !BranchListAnswers(c)[1].empty(); }, 30000));
    EXPECT_EQ(BranchListAnswers(c)[1], kNotSent);
    RunFor(200);
    EXPECT_EQ(relay.Frames(second).size(), 1u) << "more than its login message";

    TestRelay::Send(second, own);
    ASSERT_TRUE(relay.WaitFrames(second, 2));
    RunFor(100);
    EXPECT_EQ(relay.Received(second), engine.RelayLoginMessage(mobileNo, info_.mobiles[0].imeiNo) + expected);
}

// A read that did not end on the reader's own verdict is no damage: the phone hears what
// happened and when the file is read again, as does every request for it until then (without
// another run); the run log says it as before.
TEST_F(AccessCompany, AReadEndedFromOutsideTellsThePhoneWhatHappened) {
    PutAccessFile(Fixture());
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    WrappedImport killed(dir_.path().toStdString(), "kill -9 $$");
    const std::string frame = Request("BranchList", AccessOne());
    const std::string first = Answer(port, frame), again = Answer(port, frame);
    EXPECT_NE(first.find("\"Status\":0"), std::string::npos) << first;
    EXPECT_NE(first.find("/Orvandel.mdb' could not be read now: the import program was ended by signal 9. "
                         "It is tried again from "),
              std::string::npos)
        << first;
    EXPECT_EQ(first.find("damaged"), std::string::npos) << first;
    EXPECT_EQ(again, first);
    EXPECT_EQ(killed.Runs().size(), 1u);
    const std::string log = fs::ReadText(c.Setup().LogFilePathName());
    EXPECT_NE(log.find("/Orvandel.mdb' failed: it was ended by signal 9. It is tried again from "), std::string::npos);
}

// A file that the package writes during every read of it: once the request's reads are spent
// it is answered from the file's last complete copy, and no read ran on the event loop. Each
// run of the import program waits until another phone has been answered since the run before,
// so that a read on the event loop, which answers no one meanwhile, would wait for ever.
TEST_F(AccessCompany, AFileWrittenDuringEveryReadIsAnsweredFromItsLastCopy) {
    PutAccessFile(Fixture());
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt, 2);
    ASSERT_FALSE(HasFailure());
    const std::string go = dir_.path().toStdString() + "/go";
    WrappedImport written(dir_.path().toStdString(), "while ! rm '" + go + "' 2>/dev/null; do sleep 0.01; done\n"
                                                     "touch '" + AccessOne().databasePath + "'");
    std::atomic<bool> stop{false};
    Served other([&] {
        const std::string frame = Request("Ping", Other(), 1);
        std::string answer;
        while (!stop) {
            if (Exchange(port, frame, answer) && OneFrame(answer) && !fsys::exists(go)) std::ofstream{go};
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::string answer;
    Served access([&] { Exchange(port, Request("BranchList", AccessOne()), answer, 300); });
    access.Join();
    stop = true;
    other.Join();
    EXPECT_TRUE(OneFrame(answer)) << answer.substr(0, 300);
    EXPECT_EQ(answer.find("damaged"), std::string::npos) << answer.substr(0, 300);
    EXPECT_EQ(answer.find("could not be read"), std::string::npos) << answer.substr(0, 300);
    // Read from the copy: the user table is missing from this file, not the file.
    EXPECT_NE(answer.find("stdUsers"), std::string::npos) << answer.substr(0, 300);
    EXPECT_GE(written.Runs().size(), 3u);
    const std::string log = fs::ReadText(c.Setup().LogFilePathName());
    EXPECT_NE(log.find("changed during each of 3 imports; the last complete copy is used."), std::string::npos);
}

// Companies whose Access file, or a folder on its path, is named in another letter case than
// the company list and the requests name it: the file read while the request waits is the one
// the request then opens, for one company and for the company list alike (a wait that looked
// elsewhere would read nothing, and the request would find no copy of the file).
TEST_F(AccessCompany, AFileFoundByLetterCaseIsTheOneReadAndOpened) {
    const demo::DemoCompany& second = info_.Company(demo::CompanyRole::SecondLocation);
    const fsys::path fileCase = fsys::path(AccessOne().databasePath).parent_path() / "ORVANDEL.MDB";
    fsys::remove(AccessOne().databasePath);
    std::ofstream(fileCase, std::ios::binary) << Fixture();
    const fsys::path folder(second.folder);
    std::string lower = folder.filename().string();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_NE(lower, folder.filename().string());
    const fsys::path folderCase = folder.parent_path() / lower / "Orvandel.mdb";
    fsys::rename(folder, folderCase.parent_path());
    std::ofstream(folderCase, std::ios::binary | std::ios::trunc) << Fixture();
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    WrappedImport counted(dir_.path().toStdString(), "");
    const std::vector<std::string> files = {fsys::absolute(fileCase).string(), fsys::absolute(folderCase).string()};

    for (const demo::DemoCompany* company : {&AccessOne(), &second}) {
        const std::string answer = Answer(port, Request("BranchList", *company));
        EXPECT_EQ(answer.find("could not be read"), std::string::npos) << answer.substr(0, 300);
        // Read from the copy made while the request waited: the user table is missing from this file.
        EXPECT_NE(answer.find("stdUsers"), std::string::npos) << answer.substr(0, 300);
    }
    EXPECT_EQ(counted.Runs(), files);

    for (const fsys::path& file : {fileCase, folderCase})
        fsys::last_write_time(file, fsys::last_write_time(file) + std::chrono::seconds(1));
    const std::string list = Answer(port, Request("CompanyList", Other()));
    EXPECT_NE(list.find("\"Status\":1"), std::string::npos) << list.substr(0, 300);
    // The list's two reads may run at once, either one starting first.
    std::vector<std::string> runs = counted.Runs();
    ASSERT_EQ(runs.size(), 4u);
    std::sort(runs.begin() + 2, runs.end());
    std::vector<std::string> twice = files;
    twice.insert(twice.end(), files.begin(), files.end());
    std::sort(twice.begin() + 2, twice.end());
    EXPECT_EQ(runs, twice);
}

// A line of the company list that the request does not open (a company whose last date has
// passed) and whose file cannot be told by letter case (two files differ only in case, neither
// as the line names it) keeps no other company from being read: the list waits for the files
// it opens and is answered.
TEST_F(AccessCompany, ALineTheListDoesNotOpenKeepsNoOtherFileFromBeingRead) {
    PutAccessFile(Fixture());
    const fsys::path closed(info_.Company(demo::CompanyRole::Closed).databasePath);
    fsys::copy_file(closed, closed.parent_path() / "ORVANDEL.MDB");
    fsys::rename(closed, closed.parent_path() / "orvandel.mdb");
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    WrappedImport counted(dir_.path().toStdString(), "");
    const std::string list = Answer(port, Request("CompanyList", Other()));
    EXPECT_NE(list.find("\"Status\":1"), std::string::npos) << list.substr(0, 300);
    EXPECT_EQ(counted.Runs(), std::vector<std::string>{fsys::absolute(AccessOne().databasePath).string()});
}

// A phone that leaves while its request waits for a read: the request's row says at once that
// its answer went to no one, while the read is still under way.
TEST_F(AccessCompany, ARequestWhosePhoneLeftWaitsForNothing) {
    PutAccessFile(Fixture());
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    GatedImport gate(dir_.path().toStdString());
    TestClient asker;
    ASSERT_TRUE(asker.Connect(port));
    asker.Send(Request("BranchList", AccessOne()));
    ASSERT_TRUE(RunUntil([&] { return gate.Started() && BranchListAnswers(c).size() == 1; }));
    asker.Socket().abort();
    EXPECT_TRUE(RunUntil([&] { return BranchListAnswers(c) == std::vector<std::string>{kNotSent}; }));
}

// After every company's file changed, a company list on two cores: one read at a time, in the
// order of the list, the import program below the server's priority.
TEST_F(AccessCompany, AFewReadsRunAtOnceInTheOrderTheyCameBelowTheServersPriority) {
    cpu_set_t cpus;
    ASSERT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &cpus)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    std::vector<std::string> expected;
    for (const demo::DemoCompany& company : info_.companies) {
        std::ofstream(company.databasePath, std::ios::binary | std::ios::trunc) << Fixture();
        expected.push_back(fsys::absolute(company.databasePath).string());
    }
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    const quint16 port = Serve(c, prompt);
    ASSERT_FALSE(HasFailure());
    const std::string runs = dir_.path().toStdString() + "/running", seen = dir_.path().toStdString() + "/seen";
    fsys::create_directories(runs);
    WrappedImport counted(dir_.path().toStdString(),
                          ": > '" + runs + "/$$'\nsleep 0.2\necho \"$(ls '" + runs + "' | wc -l) $(nice)\" >> '" +
                              seen + "'\nrm -f '" + runs + "/$$'");
    std::string answer;  // the reads one after another on a busy machine: no hurry
    Served([&] { Exchange(port, Request("CompanyList", Other()), answer, 300); }).Join();
    EXPECT_TRUE(OneFrame(answer)) << answer.substr(0, 300);
    EXPECT_EQ(counted.Runs(), expected);
    std::ifstream in(seen);
    int lines = 0;
    for (int running = 0, niceness = 0; in >> running >> niceness; ++lines) {
        EXPECT_EQ(running, 1) << "reads at once";
        EXPECT_GE(niceness, 10);
    }
    EXPECT_EQ(lines, static_cast<int>(expected.size()));
}

// No temporary copy outlives its read: a server stopped during one leaves none behind, and one
// that starts removes those an earlier run left (of a process that has ended).
TEST_F(AccessCompany, NoTemporaryCopyOutlivesItsRead) {
    PutAccessFile(Fixture());
    const std::string mirrors = info_.programFolder + "/Data/Mirrors";
    fsys::create_directories(mirrors);
    pid_t gone = 0;
    char* argv[] = {const_cast<char*>("true"), nullptr};
    ASSERT_EQ(::posix_spawnp(&gone, "true", nullptr, nullptr, argv, environ), 0);
    ::waitpid(gone, nullptr, 0);
    const std::string left = mirrors + "/Orvandel-0123456789abcdef-8192-0-0.sqlite.tmp" + std::to_string(gone) + "-1";
    std::ofstream(left) << "x";
    const auto temps = [&] {
        std::vector<std::string> found;
        for (const auto& e : fsys::directory_iterator(mirrors))
            if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
        return found;
    };
    {
        ServerController c(info_.programFolder);
        TestPrompt prompt;
        const quint16 port = Serve(c, prompt);
        ASSERT_FALSE(HasFailure());
        EXPECT_FALSE(fsys::exists(left));
        WrappedImport held(dir_.path().toStdString(), ": > \"$2\"\nwhile :; do sleep 0.02; done");
        TestClient asker;
        ASSERT_TRUE(asker.Connect(port));
        asker.Send(Request("BranchList", AccessOne()));
        ASSERT_TRUE(RunUntil([&] { return !temps().empty(); }));
    }
    EXPECT_EQ(temps(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::test
