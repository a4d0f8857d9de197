#include <gtest/gtest.h>
#include <sqlite3.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

#include "DbFixture.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/Database.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/db/access/MirrorImport.h"
#include "tests/WrappedImport.h"

extern char** environ;

using namespace orv;
using namespace orv::db;
namespace fsys = std::filesystem;

namespace {

const std::string kAccess = std::string(ORVANDEL_FIXTURES_DIR) + "/access/";

std::string Bytes(const std::string& fixture) {
    std::ifstream in(kAccess + fixture, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The Jet fixture cut to its first 21 pages, with a table definition's map pointer spoilt.
std::string MapCutOff() {
    std::string bytes = Bytes("DateTestDatabase.mdb").substr(0, 21 * 4096);
    bytes[18 * 4096 + 0x37] = 0x0c;
    return bytes;
}

// The ACE fixture as a password would leave it: a key on the first page (stored under the
// header's fixed mask, so flipping stored bits flips the key's), the pages unreadable with it.
std::string Encrypted() {
    std::string bytes = Bytes("ASampleDatabase.accdb");
    for (size_t i = 0x3e; i < 0x42; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    return bytes;
}

struct AccessTest : ::testing::Test {
    dbtest::TempFolder dir;
    std::string mirrors = dir.File("mirrors");  // where the connections keep their copies
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    }
    // Opens file on cn while another thread does what a writer of the file would, until the
    // open ends; the open's error, "" when none.
    static std::string OpenWhile(Connection& cn, const std::string& file,
                                 const std::function<void(const std::atomic<bool>& stop)>& writer) {
        std::atomic<bool> stop{false};
        std::thread other([&] { writer(stop); });
        std::string error;
        try {
            cn.Open(file);
        } catch (const RuntimeError& e) {
            error = e.Description();
        }
        stop = true;
        other.join();
        return error;
    }
    long OpenError(const std::string& path, std::string* description = nullptr) {
        try {
            Connection cn;
            cn.SetMirrorFolder(mirrors);
            cn.Open(path);
        } catch (const RuntimeError& e) {
            if (description) *description = e.Description();
            return e.Number();
        }
        return 0;
    }
    size_t MirrorCount() const {
        size_t n = 0;
        for (const auto& e : fsys::directory_iterator(dir.File("mirrors"))) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

TEST_F(AccessTest, Jet4DatesAreTheRawSerialNumbers) {
    Connection cn;
    cn.SetMirrorFolder(mirrors);
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + kAccess + "DateTestDatabase.mdb;User ID=;Password=;");
    Recordset rs;
    rs.Open("SELECT * FROM DateTest ORDER BY IDCol", cn);
    struct Row { int id; double dateTime, date, time; };
    const Row expected[] = {{1, 44532, 44532, 44532},         {2, 2958101, 2958101, 2958101},
                            {3, -728, -363, 2},               {4, -463126, -462760, -462395},
                            {5, 44532, 44532, 44532},         {6, 44532, 44532, 44532}};
    for (const auto& row : expected) {
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["IDCol"].Type(), VarType::Long);
        EXPECT_EQ(rs["IDCol"].RawInt(), row.id);
        EXPECT_EQ(rs["DateTimeCol"].Type(), VarType::Date);
        EXPECT_EQ(rs["DateTimeCol"].RawDouble(), row.dateTime) << row.id;
        EXPECT_EQ(rs["DateCol"].RawDouble(), row.date) << row.id;
        EXPECT_EQ(rs["TimeCol"].RawDouble(), row.time) << row.id;
        if (row.id == 6) {
            EXPECT_EQ(rs["LongTextCol"].RawString(), "New line\r\nin field");
            EXPECT_EQ(rs["ShortTextCol"].RawString(), "No new line");
        }
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.Eof());
    rs.Close();
    rs.Open("SELECT DateTimeCol FROM DateTest WHERE IDCol = 4", cn);
    EXPECT_EQ(rs["DateTimeCol"].ToString(), "0632-01-01");
    rs.Close();
    // The Jet dialect runs on the copy like on any database of ours.
    rs.Open("SELECT COUNT(*) AS N FROM DateTest WHERE DateTimeCol < #1/1/1900# AND LongTextCol LIKE 'PRE%'", cn);
    EXPECT_EQ(rs["N"].RawInt(), 2);
}

TEST_F(AccessTest, AceTextCurrencyNumberAndDate) {
    Connection cn;
    cn.SetMirrorFolder(mirrors);
    cn.Open(kAccess + "ASampleDatabase.accdb");
    Recordset rs;
    rs.Open("SELECT [Asset Items].* FROM [Asset Items] WHERE [Asset No] = '30050'", cn);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["Acquired"].Type(), VarType::Date);
    EXPECT_EQ(rs["Acquired"].ToString(), "1997-09-02");
    EXPECT_EQ(rs["Cost"].Type(), VarType::Currency);
    EXPECT_EQ(rs["Cost"].ToCurrency(), Currency{19955000});
    EXPECT_EQ(rs["Make"].RawString(), "GEO Rocket");
    EXPECT_EQ(rs["Warranty"].Type(), VarType::Long);
    EXPECT_TRUE(rs["Comments"].IsNull());
    rs.Close();
    rs.Open("SELECT COUNT(*) AS N FROM [Asset Items]", cn);
    EXPECT_EQ(rs["N"].RawInt(), 65);
}

// Rows written before columns were added or deleted keep the layout of their time; each is
// read by the table's layout, and a column the row does not carry shows as Access shows it.
TEST_F(AccessTest, RowsOfAnOlderLayoutAreReadByTheTablesLayout) {
    struct Case { std::string file, query; std::vector<std::vector<std::string>> rows; };
    const Case cases[] = {
        {"InsertedColumn.accdb", "SELECT col1, col2, col3 FROM Table1", {{"True", "True", "False"}}},
        {"InsertedColumn.accdb", "SELECT COUNT(*) AS N FROM Table1 WHERE col3 = False", {{"1"}}},
        {"DeletedColumns.accdb", "SELECT col2, col3, col5, col6, col7, col8, col1 FROM Table1",
         {{"1", "2", "4", "5", "6", "7", "0"}}},
        {"DeletedColumns.accdb", "SELECT col3, col1 FROM [~TMPCLP517911] ORDER BY col3", {{"1", "1"}, {"2", "2"}}},
        {"DeletedColumns.accdb", "SELECT col3, col1, col6, col7, col10 FROM [~TMPCLP236321] ORDER BY col1",
         {{"3", "1", "6", "7", "10"}, {"9", "7", "12", "13", "16"}}},
    };
    for (const auto& c : cases) {
        Connection cn;
        cn.SetMirrorFolder(mirrors);
        cn.Open(kAccess + c.file);
        Recordset rs;
        rs.Open(c.query, cn);
        for (const auto& row : c.rows) {
            ASSERT_FALSE(rs.Eof()) << c.query;
            for (size_t i = 0; i < row.size(); ++i) {
                EXPECT_FALSE(rs.FieldValue(static_cast<int>(i)).IsNull()) << c.query << " #" << i;
                EXPECT_EQ(rs.FieldValue(static_cast<int>(i)).ToString(), row[i]) << c.query << " #" << i;
            }
            rs.MoveNext();
        }
        EXPECT_TRUE(rs.Eof()) << c.query;
    }
}

TEST_F(AccessTest, WritingIsRefused) {
    Connection cn;
    cn.SetMirrorFolder(mirrors);
    cn.Open(kAccess + "DateTestDatabase.mdb");
    try {
        cn.Execute("UPDATE DateTest SET ShortTextCol = 'x'");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 3027);
        EXPECT_NE(e.Description().find("read-only"), std::string::npos);
    }
}

TEST_F(AccessTest, TheCopyFollowsTheFile) {
    std::string file = dir.File("Orvandel.mdb");
    fsys::copy_file(kAccess + "DateTestDatabase.mdb", file);
    {
        Connection cn;
        cn.SetMirrorFolder(mirrors);
        cn.Open(file);
        Recordset rs;
        rs.Open("SELECT COUNT(*) AS N FROM DateTest", cn);
        EXPECT_EQ(rs["N"].RawInt(), 6);
    }
    {
        Connection cn;  // unchanged: the same copy serves again
        cn.SetMirrorFolder(mirrors);
        cn.Open(file);
        EXPECT_EQ(MirrorCount(), 1u);
    }
    fsys::copy_file(kAccess + "ASampleDatabase.accdb", file, fsys::copy_options::overwrite_existing);
    Connection cn;
    cn.SetMirrorFolder(mirrors);
    cn.Open(file);
    Recordset rs;
    rs.Open("SELECT COUNT(*) AS N FROM [Asset Items]", cn);
    EXPECT_EQ(rs["N"].RawInt(), 65);
    rs.Close();
    EXPECT_THROW(rs.Open("SELECT * FROM DateTest", cn), RuntimeError);
    EXPECT_EQ(MirrorCount(), 1u);
}

TEST_F(AccessTest, BadFilesGiveClearErrors) {
    const std::string access = Bytes("DateTestDatabase.mdb");
    auto write = [&](const std::string& name, const std::string& bytes) { return Write(name, bytes); };
    std::string garbage(access.substr(0, 4096));
    for (size_t i = 4096; i < 16 * 4096; ++i) garbage += static_cast<char>((i * 7919) % 251);
    std::string lockedFile = dir.File("locked.db");
    dbtest::WriteSqliteFile(lockedFile, "CREATE TABLE T (A LONG); INSERT INTO T VALUES (1);");
    sqlite3* holder = nullptr;
    sqlite3_open(lockedFile.c_str(), &holder);
    sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);

    struct Case { std::string what, path; long number; std::string says = ""; };
    const Case cases[] = {
        {"cut inside a page", write("cut.mdb", access.substr(0, 100000)), 3049, "damaged"},
        {"cut at a page end", write("short.mdb", access.substr(0, 8 * 4096)), 3049},
        {"a header over noise", write("noise.mdb", garbage), 3049},
        {"a table's page map cut off", write("map.mdb", MapCutOff()), 3049, "damaged"},
        {"encrypted with a password", write("secret.accdb", Encrypted()), 3031, "encrypted"},
        {"empty", write("empty.mdb", ""), 3343},
        {"neither database", write("text.mdb", "Standard Jet DB? no, just text"), 3343},
        {"missing", dir.File("missing.mdb"), 3024},
        {"locked", lockedFile, 3050},
    };
    for (const auto& c : cases) {
        Connection cn;
        cn.SetMirrorFolder(mirrors);
        try {
            cn.Open(c.path);
            Recordset rs;
            rs.Open("SELECT * FROM T", cn);  // a damaged file may open and fail here
            ADD_FAILURE() << c.what;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.what << ": " << e.Description();
            EXPECT_FALSE(e.Description().empty());
            EXPECT_NE(e.Description().find(c.says), std::string::npos) << c.what << ": " << e.Description();
        }
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST_F(AccessTest, BytesAfterTheLastWholePageAreNoCut) {
    const std::string access = Bytes("DateTestDatabase.mdb");
    for (const std::string& tail : {std::string("\r\n\x1a", 3), std::string(300, '\0')}) {
        Connection cn;
        cn.SetMirrorFolder(mirrors);
        cn.Open(Write("tail.mdb", access + tail));
        Recordset rs;
        rs.Open("SELECT COUNT(*) AS N FROM DateTest WHERE LongTextCol IS NOT NULL", cn);
        EXPECT_EQ(rs["N"].RawInt(), 6) << tail.size();
    }
}

// In this process, as the fuzzer runs it: the reader must not walk a table without its map.
TEST_F(AccessTest, ATableWithoutItsPageMapIsDamagedNotACrash) {
    try {
        AccessMirror::Build(Write("map.mdb", MapCutOff()), ":memory:");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 3049) << e.Description();
    }
}

// A reader that would go in circles over a damaged catalogue (properties whose records do not
// move it on) is stopped: the file is damaged, and the import never grows to its memory bound.
TEST_F(AccessTest, TheImportStopsAtItsMemoryBound) {
    const std::string cut = Bytes("ASampleDatabase.accdb").substr(0, (133 - 26) * 4096);
    std::string description;
    EXPECT_EQ(OpenError(Write("loop.accdb", cut), &description), 3049) << description;
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    EXPECT_LT(children.ru_maxrss, self.ru_maxrss + 320L * 1024) << "KB";
}

// A table definition whose column list cannot be right is damage, said as such, rather than a
// copy with columns read as something else or an error of the copy's own engine.
TEST_F(AccessTest, AColumnListThatCannotBeRightIsDamage) {
    const std::size_t table = 18 * 4096;  // DateTest's definition
    struct Case { const char* what; std::size_t at; char byte; };
    const Case cases[] = {
        {"a type byte that is no Jet type", table + 0x3f, 84},
        {"a fixed column of a variable-length type", table + 0x3f, 9},
        {"a column count that reads names from elsewhere", table + 0x33, 0x0c},
    };
    for (const auto& c : cases) {
        std::string bytes = Bytes("DateTestDatabase.mdb");
        bytes[c.at] = c.byte;
        std::string description;
        EXPECT_EQ(OpenError(Write(std::string("columns") + std::to_string(&c - cases) + ".mdb", bytes), &description), 3049)
            << c.what << ": " << description;
        EXPECT_NE(description.find("is damaged and cannot be read."), std::string::npos) << c.what << ": " << description;
    }
}

// A failed import is not tried again while the file stays as it was; a changed file is.
TEST_F(AccessTest, AFailedImportIsRememberedUntilTheFileChanges) {
    const std::string good = Bytes("DateTestDatabase.mdb");
    std::string spoilt = good;
    spoilt.replace(2 * 4096, 4096, 4096, '\0');  // the catalogue's table definition
    const std::string file = Write("Orvandel.mdb", spoilt);
    EXPECT_EQ(OpenError(file), 3049);
    const auto time = fsys::last_write_time(file);
    {
        std::fstream inPlace(file, std::ios::binary | std::ios::in | std::ios::out);
        inPlace.write(good.data(), static_cast<std::streamsize>(good.size()));
    }
    fsys::last_write_time(file, time);  // the same file, size and time: the same answer
    EXPECT_EQ(OpenError(file), 3049);
    fsys::last_write_time(file, time + std::chrono::seconds(2));
    EXPECT_EQ(OpenError(file), 0);
}

TEST_F(AccessTest, AFolderForCopiesThatCannotBeMadeIsAnError) {
    const std::string blocker = Write("blocker", "a file where a folder should be");
    struct Case { std::string what, folder, temp; };
    const Case cases[] = {
        {"inside a file", blocker + "/Mirrors", ""},
        {"no temporary folder", "", dir.File("gone")},
    };
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    for (const auto& c : cases) {
        mirrors = c.folder;
        if (!c.temp.empty()) ::setenv("TMPDIR", c.temp.c_str(), 1);
        std::string description;
        EXPECT_EQ(OpenError(kAccess + "DateTestDatabase.mdb", &description), 3051) << c.what;
        EXPECT_NE(description.find("folder for database copies"), std::string::npos) << c.what << ": " << description;
        if (before) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    }
}

// The file is replaced while its first import runs: the copy served is of the new file.
TEST_F(AccessTest, AFileReplacedDuringItsImportIsImportedAgain) {
    const std::string file = Write("Orvandel.accdb", Bytes("ASampleDatabase.accdb"));
    const std::string next = Write("next.mdb", Bytes("DateTestDatabase.mdb"));
    std::atomic<bool> replaced{false};
    Connection cn;
    cn.SetMirrorFolder(mirrors);
    ASSERT_EQ(OpenWhile(cn, file, [&](const std::atomic<bool>& stop) {
                  // The copy's temporary file shows that the import has begun.
                  const std::string mirrors = dir.File("mirrors");
                  int fd = -1;
                  alignas(8) char entries[8192];
                  while (!stop && !replaced) {
                      if (fd < 0) fd = ::open(mirrors.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                      if (fd >= 0) {
                          ::lseek(fd, 0, SEEK_SET);
                          const long n = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
                          for (long at = 0; at < n;) {
                              const auto* e = reinterpret_cast<const dirent64*>(entries + at);
                              if (std::strstr(e->d_name, ".tmp") != nullptr) {
                                  ::rename(next.c_str(), file.c_str());
                                  replaced = true;
                                  break;
                              }
                              at += e->d_reclen;
                          }
                      }
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                  }
                  if (fd >= 0) ::close(fd);
              }),
              "");
    ASSERT_TRUE(replaced);
    Recordset rs;
    rs.Open("SELECT COUNT(*) AS N FROM DateTest", cn);
    EXPECT_EQ(rs["N"].RawInt(), 6);
}

// Imports run while another thread keeps SQLite busy (as the request log's checkpoints do): the
// import is a program of its own, so a lock that thread holds as an import starts is never
// copied into the import held for ever.
TEST_F(AccessTest, ImportsGoThroughWhileAnotherThreadWorksInSqlite) {
    const std::string file = Write("Orvandel.mdb", Bytes("DateTestDatabase.mdb"));
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        sqlite3* db = nullptr;
        sqlite3_open(dir.File("busy.sqlite").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)", nullptr, nullptr, nullptr);
        while (!stop) {
            sqlite3_exec(db, "INSERT INTO t VALUES (randomblob(512))", nullptr, nullptr, nullptr);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        sqlite3_close(db);
    });
    std::vector<std::string> errors;
    for (int i = 0; i < 20; ++i) {
        fsys::last_write_time(file, fsys::last_write_time(file) + std::chrono::seconds(1));
        std::string description;
        if (OpenError(file, &description) != 0) errors.push_back(description);
    }
    stop = true;
    busy.join();
    EXPECT_TRUE(errors.empty()) << errors.size() << " of 20: " << errors.front();
}

// A file that changes during every import is served from the last complete copy, with a line
// for the run log.
TEST_F(AccessTest, AFileThatKeepsChangingIsServedFromTheLastCopy) {
    const std::string file = Write("Orvandel.mdb", Bytes("DateTestDatabase.mdb"));
    std::vector<std::string> lines;
    AccessMirror::SetLogSink(this, [&](const std::string& line) { lines.push_back(line); });
    Connection cn;
    cn.SetMirrorFolder(mirrors);
    const std::string error = OpenWhile(cn, file, [&](const std::atomic<bool>& stop) {
        const fsys::path path(file);
        auto time = fsys::last_write_time(path);
        while (!stop) {  // as a writer would, without opening the file here
            time += std::chrono::milliseconds(1);
            std::error_code ec;
            fsys::last_write_time(path, time, ec);
            std::this_thread::yield();  // no sleep: on a busy machine a sleeper can miss a whole import
        }
    });
    AccessMirror::ClearLogSink(this);
    ASSERT_EQ(error, "");
    Recordset rs;
    rs.Open("SELECT COUNT(*) AS N FROM DateTest", cn);
    EXPECT_EQ(rs["N"].RawInt(), 6);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("changed during each of 3 imports"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
}

// The handle an Access file's shared connection leaves behind serves the next one while the file
// stays as it was; a file replaced, written in place or turned into another kind under the same
// path is read as it is now, whichever part of its state alone tells it apart.
TEST_F(AccessTest, ASharedOpenReadsTheFileAsItIsNow) {
    const std::string original = Bytes("ASampleDatabase.accdb");
    std::string renamed = original;  // the same size, another maker's name in the same rows
    for (size_t at = 0; (at = renamed.find("GEO Rocket", at)) != std::string::npos; ++at) renamed[at + 5] = 'a';
    const std::string file = dir.File("Orvandel.accdb");
    const auto inPlace = [&](const std::string& bytes) {  // the same file (inode), rewritten
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    const auto replace = [&](const std::function<void(const std::string&)>& write) {  // another file
        const std::string next = file + ".next";
        write(next);
        fsys::last_write_time(next, fsys::last_write_time(file));
        fsys::rename(next, file);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string make;  // of asset 30050, or the open's error number
    };
    const Case cases[] = {
        {"unchanged", [] {}, "GEO Rocket"},
        {"replaced by another of the same size and time",
         [&] { replace([&](const std::string& next) { std::ofstream(next, std::ios::binary) << renamed; }); },
         "GEO Racket"},
        {"rewritten in place, its time alone changed",
         [&] {
             const auto time = fsys::last_write_time(file);
             inPlace(renamed);
             fsys::last_write_time(file, time + std::chrono::seconds(2));
         },
         "GEO Racket"},
        {"rewritten in place, its size alone changed",
         [&] {
             const auto time = fsys::last_write_time(file);
             inPlace(renamed + std::string(100, '\0'));
             fsys::last_write_time(file, time);
         },
         "GEO Racket"},
        {"replaced by a SQLite file",
         [&] {
             replace([](const std::string& next) {
                 dbtest::WriteSqliteFile(next, "CREATE TABLE [Asset Items] ([Asset No] TEXT, Make TEXT);"
                                               "INSERT INTO [Asset Items] VALUES ('30050', 'SQLite');");
             });
         },
         "SQLite"},
        {"removed", [&] { fsys::remove(file); }, "3024"},
    };
    const auto open = [&](Connection& cn) {
        cn.SetMirrorFolder(mirrors);
        try {
            cn.OpenShared(file);
            Recordset rs;
            rs.Open("SELECT Make FROM [Asset Items] WHERE [Asset No] = '30050'", cn);
            return rs["Make"].RawString();
        } catch (const RuntimeError& e) {
            return std::to_string(e.Number());
        }
    };
    for (const auto& c : cases) {
        fsys::remove(file);
        std::ofstream(file, std::ios::binary) << original;
        std::weak_ptr<SqliteHandle> kept;  // not held: a handle in use is not left behind
        {
            Connection first;
            ASSERT_EQ(open(first), "GEO Rocket") << c.what;
            kept = first.impl().handle;
        }
        c.change();
        Connection cn;
        EXPECT_EQ(open(cn), c.make) << c.what;
        if (!cn.IsOpen()) continue;
        EXPECT_EQ(kept.lock() == cn.impl().handle, c.make == "GEO Rocket") << c.what;
        std::string refused;
        try {
            cn.Execute("DELETE FROM [Asset Items] WHERE Make = ''");
        } catch (const RuntimeError& e) {
            refused = std::to_string(e.Number()) + " " + e.Description();
        }
        EXPECT_EQ(refused, c.make == "SQLite" ? "" : "3027 Cannot update '" + file +
                                                        "': Access files are opened read-only and cannot be written to.")
            << c.what;
    }
    // A connection that keeps its copies elsewhere makes its own there.
    const std::string elsewhere = dir.File("elsewhere");
    fsys::remove(file);
    std::ofstream(file, std::ios::binary) << original;
    { Connection first; EXPECT_EQ(open(first), "GEO Rocket"); }
    mirrors = elsewhere;
    Connection cn;
    EXPECT_EQ(open(cn), "GEO Rocket");
    EXPECT_TRUE(fsys::exists(elsewhere) && !fsys::is_empty(elsewhere));
    // A handle taken and left again goes on serving the connections of its folder.
    std::weak_ptr<SqliteHandle> kept;
    for (int round = 0; round < 3; ++round) {
        Connection next;
        EXPECT_EQ(open(next), "GEO Rocket");
        if (round > 0) {
            EXPECT_EQ(kept.lock(), next.impl().handle) << round;
        }
        kept = next.impl().handle;
    }
}

// Only the reader's own verdict on the bytes makes a file damaged: its message, or its crash on
// them. An import that ends otherwise says what happened and when the file is read again (the
// run log too); until then opening the file gives that answer without another run, and no
// temporary copy stays behind.
TEST_F(AccessTest, OnlyTheReadersVerdictMakesAFileDamaged) {
    const std::string notNow = "could not be read now: ";
    const std::regex retry(R"(\. It is tried again from \d\d:\d\d:\d\d\.$)");
    struct Case {
        const char* what;
        std::string script;  // "" : no program where it is looked for
        long number;
        std::string says;    // after "The Access file '...' "
        std::string logged;  // the run log's "failed: ..." reason, "" for none
    };
    const Case cases[] = {
        {"ended by a signal from outside", "kill -9 $$", 3000, notNow + "the import program was ended by signal 9",
         "it was ended by signal 9"},
        {"a program that cannot run", "exec '" + dir.File("no-such-program") + "' \"$@\"", 3000,
         notNow + "the import program ended with exit code 127 without a message",
         "it ended with exit code 127 without a message"},
        {"gone without a message", "exit 1", 3000,
         notNow + "the import program ended with exit code 1 without a message",
         "it ended with exit code 1 without a message"},
        {"no program at all", "", 3000, notNow + "the program that reads Access files, '" + dir.File("gone/import") +
                                            "', cannot be started: No such file or directory",
         "the import program could not be started"},
        {"crashed on the bytes", "kill -SEGV $$", 3049, "is damaged and cannot be read.", ""},
        {"the reader's own message", "", 3031, "is encrypted", ""},
    };
    std::vector<std::string> lines;
    AccessMirror::SetLogSink(this, [&](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t at = &c - cases;
        const bool encrypted = c.number == 3031;
        const std::string file = Write("case" + std::to_string(at) + (encrypted ? ".accdb" : ".mdb"),
                                       encrypted ? Encrypted() : Bytes("DateTestDatabase.mdb"));
        std::unique_ptr<test::WrappedImport> wrapper;
        const std::string program = ImportProcess::Program();
        if (!c.script.empty() || encrypted) wrapper = std::make_unique<test::WrappedImport>(dir.File(""), c.script);
        else ImportProcess::SetProgram(dir.File("gone/import"));
        lines.clear();
        std::string first, again;
        EXPECT_EQ(OpenError(file, &first), c.number) << first;
        EXPECT_EQ(OpenError(file, &again), c.number) << again;
        const std::size_t runs = wrapper ? wrapper->Runs().size() : 0;
        wrapper.reset();
        ImportProcess::SetProgram(program);
        EXPECT_EQ(first.rfind("The Access file '" + file + "' " + c.says, 0), 0u) << first;
        EXPECT_EQ(first.find("damaged") != std::string::npos, c.number == 3049) << first;
        EXPECT_EQ(std::regex_search(first, retry), c.number == 3000) << first;
        EXPECT_EQ(again, first) << "remembered, not read again";
        if (!c.script.empty() || encrypted) {
            EXPECT_EQ(runs, 1u);
        }
        if (c.logged.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("The import of the Access file '" + file + "' failed: " + c.logged +
                                         ". It is tried again from ", 0), 0u) << lines[0];
        }
        for (const auto& e : fsys::directory_iterator(mirrors))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    AccessMirror::ClearLogSink(this);
}

// Temporary copies go whatever the end of their import: a read dropped while its program runs
// takes its copy with it, and the first import in a folder removes the copies that processes no
// longer running left there (a crash, a stop during a read), not those of one still running.
TEST_F(AccessTest, TemporaryCopiesGoWhenTheirImportEnds) {
    const std::string file = Write("Orvandel.mdb", Bytes("DateTestDatabase.mdb"));
    fsys::create_directories(mirrors);
    pid_t gone = 0;  // a process that has ended
    char* argv[] = {const_cast<char*>("true"), nullptr};
    ASSERT_EQ(::posix_spawnp(&gone, "true", nullptr, nullptr, argv, environ), 0);
    ::waitpid(gone, nullptr, 0);
    const std::string left = dir.File("mirrors/Other-0123456789abcdef-8192-0-0.sqlite.tmp" + std::to_string(gone) + "-1");
    const std::string running =
        dir.File("mirrors/Other-0123456789abcdef-8192-0-0.sqlite.tmp" + std::to_string(::getppid()) + "-1");
    const std::string complete = dir.File("mirrors/Other-0123456789abcdef-8192-0-0.sqlite");
    for (const std::string& f : {left, running, complete}) std::ofstream(f) << "x";

    test::WrappedImport held(dir.File(""), ": > \"$2\"; while :; do sleep 0.02; done");
    std::optional<MirrorJob> job = AccessMirror::Needed(file, fs::FileIdentity::Of(file), mirrors);
    ASSERT_TRUE(job);
    const std::string temp = job->temp;
    {
        MirrorImport read(*job);
        ASSERT_TRUE(read.Start());
        for (int i = 0; i < 3000 && !fsys::exists(temp); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fsys::exists(temp));
    }
    EXPECT_FALSE(fsys::exists(temp));
    EXPECT_FALSE(fsys::exists(left));
    EXPECT_TRUE(fsys::exists(running));
    EXPECT_TRUE(fsys::exists(complete));
}

}  // namespace
