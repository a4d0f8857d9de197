// A company kept in an Access file, read again whenever the package writes it: the read runs in
// the import program while the server goes on answering, and neither hangs nor refuses the file.
#include <gtest/gtest.h>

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
#include "platform/db/access/ImportProcess.h"
#include "tests/GrownAccessFile.h"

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
    std::string Request(const std::string& action, const demo::DemoCompany& company) const {
        const demo::DemoMobile& mobile = info_.mobiles[0];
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
    // Starts the server and signs the demo's first mobile in; the port.
    quint16 Serve(ServerController& c, TestPrompt& prompt) {
        Activate(c, prompt);
        const quint16 port = c.Engine().ListeningPort();
        const demo::DemoMobile& mobile = info_.mobiles[0];
        std::string answer;
        Served([&] {
            Exchange(port,
                     "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile.mobileNo + "\",\"IMEINo\":\"" + mobile.imeiNo +
                         "\"}<EOF>",
                     answer);
        }).Join();
        EXPECT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;
        return port;
    }
    std::string MirrorFolder(ServerController& c) const { return c.Setup().MirrorFolder(); }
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

}  // namespace
}  // namespace orv::test
