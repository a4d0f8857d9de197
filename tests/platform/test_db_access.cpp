#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "DbFixture.h"
#include "platform/RuntimeError.h"
#include "platform/db/Database.h"

using namespace orv;
using namespace orv::db;
namespace fsys = std::filesystem;

namespace {

const std::string kAccess = std::string(ORVANDEL_FIXTURES_DIR) + "/access/";

struct AccessTest : ::testing::Test {
    dbtest::TempFolder dir;
    void SetUp() override { Connection::SetMirrorFolder(dir.File("mirrors")); }
    void TearDown() override { Connection::SetMirrorFolder(""); }
    size_t MirrorCount() const {
        size_t n = 0;
        for (const auto& e : fsys::directory_iterator(dir.File("mirrors"))) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

TEST_F(AccessTest, Jet4DatesAreTheRawSerialNumbers) {
    Connection cn;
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

TEST_F(AccessTest, WritingIsRefused) {
    Connection cn;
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
        cn.Open(file);
        Recordset rs;
        rs.Open("SELECT COUNT(*) AS N FROM DateTest", cn);
        EXPECT_EQ(rs["N"].RawInt(), 6);
    }
    {
        Connection cn;  // unchanged: the same copy serves again
        cn.Open(file);
        EXPECT_EQ(MirrorCount(), 1u);
    }
    fsys::copy_file(kAccess + "ASampleDatabase.accdb", file, fsys::copy_options::overwrite_existing);
    Connection cn;
    cn.Open(file);
    Recordset rs;
    rs.Open("SELECT COUNT(*) AS N FROM [Asset Items]", cn);
    EXPECT_EQ(rs["N"].RawInt(), 65);
    rs.Close();
    EXPECT_THROW(rs.Open("SELECT * FROM DateTest", cn), RuntimeError);
    EXPECT_EQ(MirrorCount(), 1u);
}

TEST_F(AccessTest, BadFilesGiveClearErrors) {
    std::string access = [&] {
        std::ifstream in(kAccess + "DateTestDatabase.mdb", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    };
    std::string garbage(access.substr(0, 4096));
    for (size_t i = 4096; i < 16 * 4096; ++i) garbage += static_cast<char>((i * 7919) % 251);
    std::string lockedFile = dir.File("locked.db");
    dbtest::WriteSqliteFile(lockedFile, "CREATE TABLE T (A LONG); INSERT INTO T VALUES (1);");
    sqlite3* holder = nullptr;
    sqlite3_open(lockedFile.c_str(), &holder);
    sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);

    struct Case { std::string what, path; long number; };
    const Case cases[] = {
        {"cut inside a page", write("cut.mdb", access.substr(0, 100000)), 3049},
        {"cut at a page end", write("short.mdb", access.substr(0, 8 * 4096)), 3049},
        {"a header over noise", write("noise.mdb", garbage), 3049},
        {"empty", write("empty.mdb", ""), 3343},
        {"neither database", write("text.mdb", "Standard Jet DB? no, just text"), 3343},
        {"missing", dir.File("missing.mdb"), 3024},
        {"locked", lockedFile, 3050},
    };
    for (const auto& c : cases) {
        Connection cn;
        try {
            cn.Open(c.path);
            Recordset rs;
            rs.Open("SELECT * FROM T", cn);  // a damaged file may open and fail here
            ADD_FAILURE() << c.what;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.what << ": " << e.Description();
            EXPECT_FALSE(e.Description().empty());
        }
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

}  // namespace
