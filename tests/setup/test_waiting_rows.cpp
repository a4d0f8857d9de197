// The file where request-log rows wait while another program holds the log's write lock:
// damaged, unwritable, or cut short by a kill in the middle of the move, it loses no row it
// could keep, stores none twice, and says what became of them.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "SetupFixture.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "setup/requestlog/WaitingRowsFile.h"

using namespace orv;
using namespace orv::test;

namespace {

// Another program's connection to an SQLite file.
class Other {
public:
    explicit Other(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Other() { sqlite3_close(db_); }
    Other(const Other&) = delete;
    Other& operator=(const Other&) = delete;
    void Run(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db_);
    }
    // The log's rows in the order of their numbers: (RequestID, the tag of the request).
    std::vector<std::pair<long long, long long>> Rows() {
        std::vector<std::pair<long long, long long>> rows;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "SELECT RequestID, [Action] FROM LogData ORDER BY RequestID", -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

RequestLogWriter::Request Tagged(int tag, std::size_t size) {
    RequestLogWriter::Request r;
    r.time = 45000 + tag;
    r.action = std::to_string(tag);
    r.ipAddress = "10.1.2.3";
    r.json = "{\"Tag\":" + std::to_string(tag) + ",\"Pad\":\"" + std::string(size, 'p') + "\"}";
    r.answered = true;
    r.answerTime = r.time;
    auto answer = std::make_shared<const std::string>("{\"Status\":1}");
    r.answer = {answer, answer->size()};
    return r;
}

// The rows in the log are the given tags, each once, in order, numbered 1, 2, 3, ...
void ExpectRowsInOrderEachOnce(const std::vector<std::pair<long long, long long>>& rows) {
    long long lastTag = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, static_cast<long long>(i + 1)) << "row " << i;
        EXPECT_GT(rows[i].second, lastTag) << "row " << i;
        lastTag = rows[i].second;
    }
}

void Overwrite(const std::string& file, std::uintmax_t at, std::size_t bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    const std::string junk(bytes, '\xAB');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

enum class Damage { Truncated, HeadOverwritten, MiddleOverwritten };

void Apply(Damage damage, const std::string& file) {
    const std::uintmax_t size = std::filesystem::file_size(file);
    switch (damage) {
    case Damage::Truncated: std::filesystem::resize_file(file, size / 2); break;
    case Damage::HeadOverwritten: Overwrite(file, 0, 64u << 10); break;
    case Damage::MiddleOverwritten: Overwrite(file, (size / 2) & ~std::uintmax_t{4095}, 8 * 4096); break;
    }
}

class WaitingRows : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        EnsureApp();
        WriteLogTemplate();
        auto setup = MakeSetup();
        ASSERT_TRUE(setup->CheckLogData());
        log_ = setup->cLogDatabaseFilePathName;
        waiting_ = WaitingRowsFile::BesideLog(log_);
    }
    std::unique_ptr<RequestLogWriter> MakeWriter() {
        auto writer = std::make_unique<RequestLogWriter>(
            log_, [this](RequestLogWriter::Failed, long number, const std::string& description) {
                failures_.push_back(std::to_string(number) + " " + description);
            });
        QObject::connect(writer.get(), &RequestLogWriter::Notice, [this](const std::string& t) { notices_.push_back(t); });
        return writer;
    }
    std::string Said(const std::string& part) const {
        for (const std::string& n : notices_)
            if (n.find(part) != std::string::npos) return n;
        return "";
    }
    // Files set aside beside the log.
    std::vector<std::string> SetAside() const {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(log_).parent_path()))
            if (e.path().filename().string().find("LogDataWaiting-damaged-") == 0 &&
                e.path().extension() == ".db")
                files.push_back(e.path().string());
        return files;
    }

    std::string log_, waiting_;
    std::vector<std::string> notices_, failures_;
};

// How many rows the notice of a set-aside file says could still be read.
long long ReadCount(const std::string& notice) {
    std::smatch m;
    if (!std::regex_search(notice, m, std::regex("; (\\d+) of its requests could still be read"))) return -1;
    return std::stoll(m[1]);
}

class DamagedWaitingFile : public WaitingRows, public ::testing::WithParamInterface<std::tuple<Damage, bool>> {};

}  // namespace

// A side file damaged while the server was down (at a start) or while its rows waited: it is
// set aside under a name that says so, never deleted, a new one takes the rows that follow, the
// notice says how many of its rows could still be read, and exactly those (and every later row)
// reach the log, in order, each once. Rows kept before the log's numbers were known are numbered
// after the rows there.
TEST_P(DamagedWaitingFile, IsSetAsideAndWhatCanBeReadIsMovedIn) {
    const auto [damage, whileRunning] = GetParam();
    constexpr int kKept = 300, kLater = 40;
    auto holder = std::make_unique<Other>(log_);
    holder->Run("BEGIN EXCLUSIVE");
    auto writer = MakeWriter();
    for (int tag = 0; tag < kKept; ++tag) ASSERT_GE(writer->Insert(Tagged(tag, 1000)), 1);
    ASSERT_EQ(writer->Waiting(), static_cast<std::size_t>(kKept));
    if (!whileRunning) {
        EXPECT_EQ(writer->Stop().kept, static_cast<std::size_t>(kKept));
        writer.reset();
    } else {
        Other(waiting_).Run("PRAGMA wal_checkpoint(TRUNCATE)");  // the rows in the file itself
    }
    Apply(damage, waiting_);
    const std::uintmax_t damagedSize = std::filesystem::file_size(waiting_);
    if (!writer) writer = MakeWriter();
    for (int tag = kKept; tag < kKept + kLater; ++tag) ASSERT_GE(writer->Insert(Tagged(tag, 1000)), 1);
    holder->Run("COMMIT");
    holder.reset();
    ASSERT_TRUE(RunUntil([&] { return writer->Waiting() == 0; }));

    const std::string notice = Said("cannot be read");
    ASSERT_FALSE(notice.empty()) << ::testing::PrintToString(notices_);
    const auto aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(notice.find("Requests kept in " + waiting_ + " cannot be read. Error No."), std::string::npos) << notice;
    EXPECT_NE(notice.find(" The file is set aside as " + aside[0] + "; "), std::string::npos) << notice;
    const long long read = ReadCount(notice);
    ASSERT_GE(read, 0) << notice;
    const auto rows = Other(log_).Rows();
    ExpectRowsInOrderEachOnce(rows);
    if (!whileRunning) {
        EXPECT_EQ(std::filesystem::file_size(aside[0]), damagedSize);  // as it was found
        EXPECT_LT(read, kKept);
        std::size_t later = 0;
        for (const auto& row : rows) later += row.second >= kKept;
        EXPECT_EQ(later, static_cast<std::size_t>(kLater));
        EXPECT_EQ(static_cast<long long>(rows.size()) - kLater, read);
    } else {
        // The rows it held are known: those not read are counted, and every other row is in the log.
        std::smatch m;
        long long lost = 0;
        if (std::regex_search(notice, m, std::regex(", (\\d+) are lost\\."))) lost = std::stoll(m[1]);
        EXPECT_GT(lost, 0) << notice;
        EXPECT_EQ(static_cast<long long>(rows.size()) + lost, kKept + kLater) << notice;
    }
    EXPECT_TRUE(failures_.empty()) << ::testing::PrintToString(failures_);
    // The next rows go on from there.
    EXPECT_EQ(writer->Insert(Tagged(kKept + kLater, 10)), static_cast<std::int32_t>(rows.size() + 1));
}

std::string DamageName(const ::testing::TestParamInfo<std::tuple<Damage, bool>>& info) {
    static const std::map<Damage, std::string> names{{Damage::Truncated, "Truncated"},
                                                     {Damage::HeadOverwritten, "HeadOverwritten"},
                                                     {Damage::MiddleOverwritten, "MiddleOverwritten"}};
    return names.at(std::get<0>(info.param)) + (std::get<1>(info.param) ? "WhileRowsWait" : "AtAStart");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedWaitingFile,
                         ::testing::Combine(::testing::Values(Damage::Truncated, Damage::HeadOverwritten,
                                                              Damage::MiddleOverwritten),
                                            ::testing::Bool()),
                         DamageName);

// A side file that cannot be written: the rows wait in memory, which is said at once with
// their number; a stop during the lock says they are lost rather than kept; without a stop they
// all reach the log once the lock ends.
TEST_F(WaitingRows, RowsThatCannotBeKeptOnDiskAreCountedNeverSaidKept) {
    std::filesystem::create_directories(waiting_);  // no file can be made there
    for (const bool stop : {true, false}) {
        notices_.clear();
        auto holder = std::make_unique<Other>(log_);
        holder->Run("BEGIN EXCLUSIVE");
        auto writer = MakeWriter();
        for (int tag = 0; tag < 5; ++tag) writer->Insert(Tagged(tag, 100));
        const std::string said = Said("could not be kept in");
        EXPECT_EQ(said.rfind("1 requests could not be kept in " + waiting_ + ". Error No.", 0), 0u)
            << ::testing::PrintToString(notices_);
        EXPECT_NE(said.find(" They wait in memory until the Request Log is free."), std::string::npos) << said;
        EXPECT_EQ(writer->Waiting(), 5u);
        if (stop) {
            const RequestLogWriter::Left left = writer->Stop();
            EXPECT_EQ(left.kept, 0u);
            EXPECT_EQ(left.lost, 5u);
            EXPECT_EQ(left.error.rfind("Error No.", 0), 0u) << left.error;
            writer.reset();
            holder->Run("COMMIT");
            EXPECT_TRUE(Other(log_).Rows().empty());
            continue;
        }
        holder->Run("COMMIT");
        holder.reset();
        ASSERT_TRUE(RunUntil([&] { return writer->Waiting() == 0; }));
        const auto rows = Other(log_).Rows();
        EXPECT_EQ(rows.size(), 5u);
        ExpectRowsInOrderEachOnce(rows);
    }
}

// The child of the next test: moves the rows of the side file beside ORV_WAITING_LOG into the
// log, then ends; skipped when run on its own.
TEST(WaitingRowsChild, MovesTheWaitingRowsIn) {
    const char* log = std::getenv("ORV_WAITING_LOG");
    if (!log) GTEST_SKIP() << "run by KilledDuringTheMoveOfUnnumberedRows";
    EnsureApp();
    RequestLogWriter writer(log, [](RequestLogWriter::Failed, long, const std::string&) {});
    ASSERT_TRUE(RunUntil([&] { return writer.Waiting() == 0; }));
}

// Rows kept while the lock was held from before the log was first written have no number yet.
// A process moving them in is killed again and again at moments of its move: at the end each
// row is in the log exactly once, in order, numbered 1, 2, 3, ...
TEST_F(WaitingRows, KilledDuringTheMoveOfUnnumberedRows) {
    constexpr int kRows = 250;
    {
        Other holder(log_);
        holder.Run("BEGIN EXCLUSIVE");
        auto writer = MakeWriter();
        // Some 40 steps of the move: a kill lands in the middle of it.
        const std::size_t pad = RequestLogWriter::kMoveBytes / 6;
        for (int tag = 0; tag < kRows; ++tag) writer->Insert(Tagged(tag, pad));
        ASSERT_EQ(writer->Stop().kept, static_cast<std::size_t>(kRows));
        writer.reset();
        holder.Run("COMMIT");
    }
    std::mt19937 random(53);
    int kills = 0;
    long long seen = 0;
    for (int round = 0; round < 200; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORV_WAITING_LOG", QString::fromStdString(log_));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=WaitingRowsChild.MovesTheWaitingRowsIn"});
        ASSERT_TRUE(child.waitForStarted());
        // Killed as soon as it has moved more rows in, after a moment of up to 3 ms.
        bool ended = false;
        for (;;) {
            if (child.state() == QProcess::NotRunning || child.waitForFinished(0)) {
                ended = true;
                break;
            }
            const long long now = static_cast<long long>(Other(log_).Rows().size());
            if (now > seen) {
                seen = now;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (ended || seen >= kRows) {
            ASSERT_TRUE(child.waitForFinished(60000));
            if (!ended || child.exitCode() == 0) break;
            FAIL() << child.readAll().toStdString();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        ++kills;
    }
    EXPECT_GE(kills, 3);
    const auto rows = Other(log_).Rows();
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    ExpectRowsInOrderEachOnce(rows);
    std::set<long long> tags;
    for (const auto& row : rows) tags.insert(row.second);
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(kRows));
}

// The rows dropped after a move are the rows moved: when the file no longer holds them all
// (changed by another program meanwhile), it drops none and says so; taken as they are, they go.
TEST_F(WaitingRows, DropsOnlyTheRowsItMovedOrNone) {
    std::vector<WaitingRowsFile::Row> rows(3);
    for (int i = 0; i < 3; ++i) {
        rows[i].kind = RequestLogWriter::Failed::Insert;
        rows[i].id = i + 1;
        rows[i].request = Tagged(i, 10);
    }
    WaitingRowsFile file(waiting_);
    file.Append(rows, 0);
    const std::vector<WaitingRowsFile::Kept> front = file.Front(std::size_t{1} << 20);
    ASSERT_EQ(front.size(), 3u);
    const std::size_t bytes = file.Bytes();
    Other(waiting_).Run("DELETE FROM Waiting WHERE Seq = " + std::to_string(front[1].seq));

    EXPECT_THROW(file.RemoveThrough(front[2].seq, 3, bytes), WaitingRowsFile::Error);
    EXPECT_EQ(file.Recount(), 2u);
    EXPECT_EQ(file.Count(), 3u);

    file.RemoveThrough(front[2].seq, 2, bytes);
    EXPECT_EQ(file.Recount(), 0u);
}
