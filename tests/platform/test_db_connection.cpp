#include <sqlite3.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "DbFixture.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/DbError.h"
#include "platform/db/HandlePool.h"
#include "platform/db/sqlite/JetFunctions.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/SchemaCache.h"
#include "platform/db/sqlite/SqliteValue.h"
#include "platform/db/sqlite/TextShape.h"
#include "platform/json/BuildJSONString.h"

using namespace orv;
using namespace orv::db;

namespace {

const char* kScript = R"(
CREATE TABLE Register (
  ID INTEGER PRIMARY KEY, Code TEXT COLLATE JETTEXT, Name MEMO COLLATE JETTEXT, Flag YESNO,
  Dt DATETIME, Amount CURRENCY, Qty DOUBLE, Rate SINGLE, Small INTEGER, Tiny BYTE, Big LONG);
INSERT INTO Register VALUES (1, 'A1', 'Müller', 1, 45383.5, 1995.5, 2.25, 0.5, 12, 7, 100000);
INSERT INTO Register VALUES (2, 'b2', NULL, 0, 2, -0.1234, NULL, NULL, NULL, NULL, NULL);
)";

struct DbTest : ::testing::Test {
    dbtest::TempFolder dir;
    std::string file = dir.File("data.db");
    void SetUp() override { dbtest::WriteSqliteFile(file, kScript); }
};

TEST_F(DbTest, FieldsComeBackAsTheDeclaredKinds) {
    Connection cn;
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";User ID=;Password=;");
    ASSERT_TRUE(cn.IsOpen());
    Recordset rs;
    rs.Open("SELECT * FROM Register ORDER BY ID", cn);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["id"].Type(), VarType::Long);
    EXPECT_EQ(rs["CODE"].RawString(), "A1");
    EXPECT_EQ(rs["Name"].RawString(), "Müller");
    EXPECT_EQ(rs["Flag"].Type(), VarType::Boolean);
    EXPECT_TRUE(rs["Flag"].RawBool());
    EXPECT_EQ(rs["Dt"].Type(), VarType::Date);
    EXPECT_DOUBLE_EQ(rs["Dt"].RawDouble(), 45383.5);
    EXPECT_EQ(rs["Amount"].ToCurrency(), Currency{19955000});
    EXPECT_EQ(rs["Amount"].Type(), VarType::Currency);
    EXPECT_EQ(rs["Qty"].Type(), VarType::Double);
    EXPECT_EQ(rs["Rate"].Type(), VarType::Single);
    EXPECT_EQ(rs["Small"].Type(), VarType::Integer);
    EXPECT_EQ(rs["Tiny"].Type(), VarType::Byte);
    EXPECT_EQ(rs["Big"].RawInt(), 100000);
    rs.MoveNext();
    EXPECT_TRUE(rs["Name"].IsNull());
    EXPECT_EQ(rs["Amount"].ToCurrency(), Currency{-1234});
    EXPECT_FALSE(rs["Flag"].RawBool());
    EXPECT_THROW(rs["NoSuchField"], RuntimeError);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(rs["Code"], RuntimeError);
    rs.Close();
    EXPECT_EQ(rs.State(), ObjectState::Closed);
    rs.Close();
    cn.Close();
    cn.Close();
}

TEST_F(DbTest, ExecuteBindsParametersAndCountsRows) {
    Connection cn;
    cn.Open(file);
    EXPECT_EQ(cn.Execute("INSERT INTO Register (Code, Dt, Flag, Amount) VALUES (?, ?, ?, ?)",
                         {"it's", Variant::Date(10.25), true, Variant(Currency{5})}),
              1);
    EXPECT_EQ(cn.LastInsertId(), 3);
    EXPECT_EQ(cn.Execute("UPDATE Register SET Qty = 1"), 3);
    Recordset rs;
    rs.Open("SELECT Code, Dt, Flag FROM Register WHERE ID = ?", cn, {Variant(3)});
    EXPECT_EQ(rs["Code"].RawString(), "it's");
    EXPECT_EQ(rs["Dt"].Type(), VarType::Date);
    EXPECT_TRUE(rs["Flag"].RawBool());
    EXPECT_THROW(rs.Open("SELECT 1", cn), RuntimeError);  // one open query at a time
}

// Currency amounts across the type's range: stored in a CURRENCY column (a whole amount as an
// INTEGER, others as a REAL), read back and written in an answer with their exact digits; a
// REAL holds no more than about sixteen, and the bounds stand for themselves.
TEST(DbValues, CurrencyAmountsAcrossTheTypesRange) {
    dbtest::TempFolder dir;
    const std::string file = dir.File("amounts.db");
    dbtest::WriteSqliteFile(file, R"(
CREATE TABLE Amounts (ID LONG, Amount CURRENCY);
INSERT INTO Amounts VALUES (1, 123456789012345), (2, 919999999999999), (3, 14411518807587),
  (4, 922337203685477.5807), (5, -922337203685477.5808), (6, 900000000000.1234), (7, 920000000000000),
  (8, -14411518807587.1234), (9, 460000000000000.25), (10, 459999999999999.75), (11, 0.1), (12, 0.2);
)");
    Connection cn;
    cn.Open(file);
    const Currency bound[] = {Currency{std::numeric_limits<std::int64_t>::max()},
                              Currency{std::numeric_limits<std::int64_t>::min()}, Currency{1234567890123450000},
                              Currency{9199999999999990000}, Currency{-9199999999999999999}, Currency{9999999999999}};
    for (size_t i = 0; i < std::size(bound); ++i)
        cn.Execute("INSERT INTO Amounts (ID, Amount) VALUES (?, ?)", {Variant(static_cast<int>(21 + i)), Variant(bound[i])});
    struct Case {
        int id;
        const char* amount;
    } cases[] = {
        {1, "123456789012345"},       {2, "919999999999999"},        {3, "14411518807587"},
        {4, "922337203685477.5807"},  {5, "-922337203685477.5808"},  {6, "900000000000.1234"},
        {7, "920000000000000"},       {8, "-14411518807587.123"},    {9, "460000000000000.25"},
        {21, "922337203685477.5807"}, {22, "-922337203685477.5808"}, {23, "123456789012345"},
        {24, "919999999999999"},      {25, "-920000000000000"},      {26, "999999999.9999"},
    };
    for (const Case& c : cases) {
        Recordset rs;
        rs.Open("SELECT Amount, Amount & '' AS T FROM Amounts WHERE ID = " + std::to_string(c.id), cn);
        ASSERT_FALSE(rs.Eof()) << c.id;
        EXPECT_EQ(rs["Amount"].Type(), VarType::Currency) << c.id;
        EXPECT_EQ(BuildJSONString({"Amount", rs["Amount"], "T", rs["T"]}),
                  std::string("{\"Amount\":") + c.amount + ",\"T\":\"" + c.amount + "\"}<EOF>")
            << c.id;
    }
    // Sums, in the REAL arithmetic of the engine.
    auto total = [&](const std::string& ids) {
        Recordset rs;
        rs.Open("SELECT SUM(Amount) AS Total FROM Amounts WHERE ID IN (" + ids + ")", cn);
        return BuildJSONString({"Total", rs["Total"]});
    };
    EXPECT_EQ(total("9, 10"), "{\"Total\":920000000000000}<EOF>");
    EXPECT_EQ(total("11, 12"), "{\"Total\":0.3}<EOF>");
    try {
        const std::string beyond = total("4, 7");
        ADD_FAILURE() << "a sum beyond the type's range read as " << beyond;
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), err::Overflow);
    }
}

TEST_F(DbTest, WriteAheadLogLetsAReaderWorkBesideAnOpenWrite) {
    Connection writer;
    writer.Open(file);
    writer.UseWriteAheadLog();
    writer.Execute("INSERT INTO Register (Code) VALUES ('w1')");
    EXPECT_TRUE(std::filesystem::exists(file + "-wal"));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; INSERT INTO Register (Code) VALUES ('w2');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    Connection reader;  // reads the committed rows while the write is still open
    reader.Open(file);
    Recordset rs;
    rs.Open("SELECT Count(*) AS N FROM Register", reader);
    EXPECT_EQ(rs["N"].ToLong(), 3);
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// A write transaction takes the lock at its start, refused at once under another's lock;
// its rows are seen by others when it commits, and a rollback drops them.
TEST_F(DbTest, AWriteTransactionStoresItsRowsTogether) {
    Connection writer;
    writer.Open(file);
    writer.UseWriteAheadLog();
    writer.SetLockWait(0);
    Connection reader;
    reader.Open(file);
    auto count = [&] {
        Recordset rs;
        rs.Open("SELECT Count(*) AS N FROM Register", reader);
        return rs["N"].ToLong();
    };
    writer.RollbackWrite();  // none open: nothing happens
    writer.BeginWrite();
    writer.Execute("INSERT INTO Register (Code) VALUES ('t1')");
    writer.Execute("INSERT INTO Register (Code) VALUES ('t2')");
    EXPECT_EQ(count(), 2);
    writer.CommitWrite();
    EXPECT_EQ(count(), 4);
    writer.BeginWrite();
    writer.Execute("INSERT INTO Register (Code) VALUES ('t3')");
    writer.RollbackWrite();
    EXPECT_EQ(count(), 4);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        writer.BeginWrite();
        ADD_FAILURE() << "began beside another writer";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 3050) << e.Description();
    }
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    writer.BeginWrite();
    writer.CommitWrite();
}

TEST(DbOpen, AFileReplacedAtTheSamePathIsReadAfresh) {
    dbtest::TempFolder dir;
    const std::string path = dir.File("company.mdb");
    for (const char* table : {"First", "Second"}) {
        std::filesystem::remove(path);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        std::string ddl = std::string("CREATE TABLE ") + table + " (Dt DATETIME); INSERT INTO " + table + " VALUES (2);";
        ASSERT_EQ(sqlite3_exec(raw, ddl.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        Connection cn;
        cn.Open(path);
        Recordset rs;
        rs.Open(std::string("SELECT Dt FROM ") + table, cn);
        EXPECT_EQ(rs["Dt"].Type(), VarType::Date) << table;
    }
}

// The layouts of files opened afresh are kept for a bounded number of files, the least
// recently used going first; the layout of a file that went is read again, as declared.
TEST(DbOpen, LayoutsAreKeptForABoundedNumberOfFilesAndReadAgainOnceDropped) {
    dbtest::TempFolder dir;
    const int n = static_cast<int>(kMaxSchemaFiles);
    std::vector<std::string> files;
    for (int i = 0; i <= 2 * n; ++i) {
        files.push_back(dir.File("f" + std::to_string(i) + ".db"));
        const std::string table = "T" + std::to_string(i);  // a layout of its own
        dbtest::WriteSqliteFile(files.back(), "CREATE TABLE " + table + " (Dt DATETIME, Flag YESNO); INSERT INTO " +
                                                  table + " VALUES (2, 1);");
    }
    auto kinds = [&](int i) {
        Connection cn;
        cn.Open(files[static_cast<size_t>(i)]);
        Recordset rs;
        rs.Open("SELECT Dt, Flag FROM T" + std::to_string(i), cn);
        return std::vector<VarType>{rs["Dt"].Type(), rs["Flag"].Type()};
    };
    const std::vector<VarType> declared{VarType::Date, VarType::Boolean};
    for (int i = 0; i < n; ++i) ASSERT_EQ(kinds(i), declared) << i;
    EXPECT_EQ(kinds(0), declared);  // served, and so the latest used
    EXPECT_EQ(kinds(n), declared);  // one file more: the least recently used goes
    EXPECT_TRUE(SchemaKept(files[0]));
    EXPECT_FALSE(SchemaKept(files[1]));
    EXPECT_EQ(SchemasKept(), kMaxSchemaFiles);
    for (int i = n + 1; i <= 2 * n; ++i) ASSERT_EQ(kinds(i), declared) << i;
    EXPECT_EQ(SchemasKept(), kMaxSchemaFiles);
    EXPECT_FALSE(SchemaKept(files[0]));
    EXPECT_EQ(kinds(0), declared);
    EXPECT_EQ(kinds(1), declared);
    EXPECT_TRUE(SchemaKept(files[0]));
}

// A file opened for every request is opened once: the handle is taken again while the file
// is unchanged, and a file written or replaced since is opened afresh.
TEST_F(DbTest, OpenSharedReusesTheHandleOfAnUnchangedFile) {
    auto handleOf = [](Connection& c) { return c.impl().handle->get(); };
    auto count = [](Connection& c) {
        Recordset rs;
        rs.Open("SELECT Count(*) AS N FROM Register", c);
        return rs["N"].ToLong();
    };
    sqlite3* first = nullptr;
    {
        Connection cn;
        cn.OpenShared(file);
        first = handleOf(cn);
        EXPECT_EQ(count(cn), 2);
    }  // closed with the object
    Connection again;
    again.OpenShared(file);
    EXPECT_EQ(handleOf(again), first);
    Connection beside;  // while one is in use a second connection gets its own
    beside.OpenShared(file);
    EXPECT_NE(handleOf(beside), first);
    beside.Close();
    again.Close();

    {
        Connection writer;
        writer.Open(file);
        writer.Execute("INSERT INTO Register (Code) VALUES ('w1')");
    }
    Connection written;
    written.OpenShared(file);
    EXPECT_EQ(count(written), 3);
    written.Close();

    std::filesystem::remove(file);
    dbtest::WriteSqliteFile(file, "CREATE TABLE Register (ID INTEGER PRIMARY KEY, Dt DATETIME);"
                                  "INSERT INTO Register VALUES (1, 2);");
    Connection replaced;
    replaced.OpenShared(file);
    EXPECT_EQ(count(replaced), 1);
    Recordset rs;
    rs.Open("SELECT Dt FROM Register", replaced);
    EXPECT_EQ(rs["Dt"].Type(), VarType::Date);
    replaced.Close();
    {
        std::ofstream overwritten(file, std::ios::binary | std::ios::trunc);  // no longer a database
        overwritten << "plain text, not a database";
    }
    Connection unknown;
    try {
        unknown.OpenShared(file);
        ADD_FAILURE() << "a kept handle was taken for a file that is no longer a database";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), dberr::UnrecognizedFormat);
    }
    std::filesystem::remove(file);
    Connection missing;
    EXPECT_THROW(missing.OpenShared(file), RuntimeError);
}

// The pool keeps the handles of the files used last: a file opened again and again keeps its
// handle while more files than the pool holds come and go, whatever its name.
TEST(HandlePool, TheLeastRecentlyUsedFileGoesFirst) {
    dbtest::TempFolder folder;
    const std::string often = folder.File("a_often.db");  // first by name
    dbtest::WriteSqliteFile(often, "CREATE TABLE T (ID LONG);");
    auto openAndClose = [](const std::string& path) {
        Connection cn;
        cn.OpenShared(path);
        return cn.impl().handle->get();
    };
    sqlite3* const kept = openAndClose(often);
    for (std::size_t i = 0; i <= HandlePool::kMaxFiles; ++i) {
        const std::string other = folder.File("b" + std::to_string(i) + ".db");
        dbtest::WriteSqliteFile(other, "CREATE TABLE T (ID LONG);");
        openAndClose(other);
        ASSERT_EQ(openAndClose(often), kept) << i;
    }
}

// A collation or function SQLite refuses to register (here: redefined while a statement of the
// handle runs) raises its error rather than leaving the handle without it.
TEST_F(DbTest, ARefusedRegistrationRaises) {
    for (void (*registration)(sqlite3*) : {&RegisterSqliteExtensions, &RegisterJetFunctions}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        RegisterSqliteExtensions(raw);
        sqlite3_stmt* running = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT Code FROM Register", -1, &running, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(running), SQLITE_ROW);
        EXPECT_THROW(registration(raw), RuntimeError);
        sqlite3_finalize(running);
        EXPECT_NO_THROW(registration(raw));
        sqlite3_close(raw);
    }
}

// A prepared command runs again and again with new values, and reports errors like Execute.
TEST_F(DbTest, ACommandRunsManyTimes) {
    Connection cn;
    cn.Open(file);
    Command insert;
    EXPECT_THROW(insert.Execute({}), RuntimeError);
    insert.Prepare(cn, "INSERT INTO Register (ID, Code) VALUES (?, ?)");
    for (int i = 10; i < 13; ++i) EXPECT_EQ(insert.Execute({Variant::Long(i), "c" + std::to_string(i)}), 1);
    try {
        insert.Execute({Variant::Long(10), "again"});
        ADD_FAILURE() << "a duplicate key was taken";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), dberr::DuplicateKey);
    }
    EXPECT_EQ(insert.Execute({Variant::Long(13), "after the failure"}), 1);
    Recordset rs;
    rs.Open("SELECT Count(*) AS N FROM Register WHERE ID >= 10", cn);
    EXPECT_EQ(rs["N"].ToLong(), 4);
}

TEST_F(DbTest, GetRowsFromTheCurrentRow) {
    Connection cn;
    cn.Open(file);
    Recordset rs;
    rs.Open("SELECT ID, Code FROM Register ORDER BY ID", cn);
    XArray all = rs.GetRows();
    ASSERT_EQ(all.Count(1), 2);
    ASSERT_EQ(all.Count(2), 2);
    EXPECT_EQ(all(1, 1).RawString(), "b2");
    EXPECT_TRUE(rs.Eof());
    rs.Close();
    rs.Open("SELECT ID FROM Register WHERE ID > 5", cn);
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.GetRows().Count(1), 0);
}

// A value asked of a closed recordset is refused as closed, one asked past the last row as no
// current record, whichever way the value is asked and the rows are read.
TEST_F(DbTest, ValuesOfAClosedOrEndedRecordsetAreRefusedByTheirOwnNumber) {
    Connection cn;
    cn.Open(file);
    const std::vector<std::pair<const char*, void (*)(const Recordset&)>> reads = {
        {"FieldValue", [](const Recordset& rs) { rs.FieldValue(0); }},
        {"FieldView", [](const Recordset& rs) { rs.FieldView(0); }},
        {"Field", [](const Recordset& rs) { rs.Field("code"); }},
    };
    const auto numberOf = [](const Recordset& rs, void (*read)(const Recordset&)) {
        try {
            read(rs);
        } catch (const RuntimeError& e) {
            return e.Number();
        }
        return 0L;
    };
    for (const bool forward : {false, true}) {
        for (const auto& [what, read] : reads) {
            Recordset rs;
            EXPECT_EQ(numberOf(rs, read), dberr::ObjectClosed) << what << " before any query";
            const std::string sql = "SELECT Code FROM Register WHERE ID = 1";
            forward ? rs.OpenForward(sql, cn) : rs.Open(sql, cn);
            EXPECT_EQ(numberOf(rs, read), 0) << what;
            rs.MoveNext();
            EXPECT_EQ(numberOf(rs, read), dberr::NoCurrentRecord) << what << (forward ? ", forward" : "");
            rs.Close();
            EXPECT_EQ(numberOf(rs, read), dberr::ObjectClosed) << what << " after Close";
        }
    }
}

// A forward walk reads its row's texts where SQLite holds them: taken whole at its first row,
// it keeps that row's texts as the later rows are read.
TEST_F(DbTest, AForwardWalkTakenWholeAtItsFirstRowKeepsThatRow) {
    Connection cn;
    cn.Open(file);
    Recordset forward;
    forward.OpenForward("SELECT Code, Name FROM Register ORDER BY ID", cn);
    EXPECT_EQ(forward.FieldValue(1).RawString(), "Müller");
    const XArray all = forward.GetRows();
    ASSERT_EQ(all.Count(1), 2);
    EXPECT_EQ(all(0, 0).RawString(), "A1");
    EXPECT_EQ(all(0, 1).RawString(), "Müller");
    EXPECT_EQ(all(1, 0).RawString(), "b2");
    EXPECT_TRUE(all(1, 1).IsNull());
}

// A forward walk holds one row at a time: every value comes back as the whole read gives it,
// read once or again from the same row; GetRows takes the rest from the current row, and the
// file's read lock goes with the last row.
TEST_F(DbTest, AForwardWalkReadsWhatTheWholeReadReads) {
    Connection cn;
    cn.Open(file);
    const std::string sql = "SELECT *, Code & '-' & Name AS Joined FROM Register ORDER BY ID";
    Recordset whole, forward;
    whole.Open(sql, cn);
    forward.OpenForward(sql, cn);
    ASSERT_EQ(forward.FieldCount(), whole.FieldCount());
    int rows = 0;
    for (; !whole.Eof(); whole.MoveNext(), forward.MoveNext(), ++rows) {
        ASSERT_FALSE(forward.Eof());
        for (int c = 0; c < whole.FieldCount(); ++c) {
            const Variant a = whole.FieldValue(c), b = forward.FieldValue(c);
            EXPECT_EQ(a.Type(), b.Type()) << whole.FieldName(c);
            EXPECT_EQ(a.ToText(), b.ToText()) << whole.FieldName(c);
            const Variant again = forward.FieldView(c).ToVariant();  // read a second time from the row
            EXPECT_EQ(again.Type(), b.Type()) << whole.FieldName(c);
            EXPECT_EQ(again.ToText(), b.ToText()) << whole.FieldName(c);
        }
        EXPECT_EQ(forward.FieldIndex("code"), 1);
    }
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(forward.Eof());
    EXPECT_THROW(forward.MoveNext(), RuntimeError);
    EXPECT_THROW(forward["Code"], RuntimeError);
    forward.Close();

    forward.OpenForward("SELECT ID, Code FROM Register ORDER BY ID", cn);
    forward.MoveNext();
    XArray rest = forward.GetRows();
    ASSERT_EQ(rest.Count(1), 1);
    EXPECT_EQ(rest(0, 1).RawString(), "b2");
    EXPECT_TRUE(forward.Eof());
    forward.Close();

    // Another connection's write waits for an unfinished walk, not for a finished one.
    Connection writer;
    writer.Open(file);
    writer.SetLockWait(0);
    forward.OpenForward("SELECT ID FROM Register ORDER BY ID", cn);
    try {
        writer.Execute("UPDATE Register SET Code = 'c3' WHERE ID = 2");
        ADD_FAILURE() << "the write went through an unfinished walk";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 3050) << e.Description();
    }
    forward.MoveNext();
    forward.MoveNext();
    ASSERT_TRUE(forward.Eof());
    EXPECT_EQ(writer.Execute("UPDATE Register SET Code = 'c3' WHERE ID = 2"), 1);
}

// A text column reads as a String whatever SQLite holds in it, read whole or walked forward:
// only a Null comes back as Null.
TEST(DbValues, ATextColumnGivesTextForEveryValueButNull) {
    struct Case {
        const char* stored;
        std::optional<std::string> text;  // none: Null
    };
    const std::vector<Case> cases = {
        {"NULL", std::nullopt}, {"''", ""},         {"X''", ""},    {"X'4142'", "AB"},
        {"'Müller €'", "Müller €"}, {"' '", " "}, {"42", "42"}, {"9007199254740993", "9007199254740993"},
    };
    dbtest::TempFolder dir;
    const std::string file = dir.File("texts.db");
    std::string script = "CREATE TABLE Texts (N LONG, T TEXT COLLATE JETTEXT);";
    for (size_t i = 0; i < cases.size(); ++i)
        script += "INSERT INTO Texts VALUES (" + std::to_string(i) + ", " + cases[i].stored + ");";
    dbtest::WriteSqliteFile(file, script);
    Connection cn;
    cn.Open(file);
    for (const bool forward : {false, true}) {
        Recordset rs;
        if (forward) rs.OpenForward("SELECT T FROM Texts ORDER BY N", cn);
        else rs.Open("SELECT T FROM Texts ORDER BY N", cn);
        for (const Case& c : cases) {
            ASSERT_FALSE(rs.Eof()) << c.stored;
            const Variant v = rs.FieldValue(0);
            if (!c.text) {
                EXPECT_TRUE(v.IsNull()) << c.stored << (forward ? " forward" : "");
            } else {
                EXPECT_EQ(v.Type(), VarType::String) << c.stored << (forward ? " forward" : "");
                EXPECT_EQ(v.ToText(), *c.text) << c.stored << (forward ? " forward" : "");
            }
            rs.MoveNext();
        }
        EXPECT_TRUE(rs.Eof());
    }
}

// A cell read straight from the file into a block of its own holds the bytes the query reads;
// a value without bytes (Null, a number) and a missing row read nothing, for the query to read.
TEST(DbValues, AStoredTextReadIntoABlockIsWhatTheQueryReads) {
    const std::string large = std::string(3 << 20, 'x') + "\u00e9nd";  // over many overflow pages
    struct Case {
        std::string stored;
        std::optional<std::string> bytes;  // none: nothing read
    };
    const std::vector<Case> cases = {
        {"'M\u00fcller \u20ac'", "M\u00fcller \u20ac"}, {"''", ""}, {"X'4142'", "AB"}, {"NULL", std::nullopt},
        {"42", std::nullopt}, {"'" + large + "'", large},
    };
    dbtest::TempFolder dir;
    const std::string file = dir.File("texts.db");
    std::string script = "CREATE TABLE Texts (N INTEGER PRIMARY KEY, T MEMO COLLATE JETTEXT);";
    for (size_t i = 0; i < cases.size(); ++i)
        script += "INSERT INTO Texts VALUES (" + std::to_string(i + 1) + ", " + cases[i].stored + ");";
    dbtest::WriteSqliteFile(file, script);
    Connection cn;
    cn.Open(file);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string label = c.stored.substr(0, 20);
        ByteBlock block;
        const bool read = cn.ReadStoredBytes("Texts", "T", static_cast<long long>(i + 1), block);
        EXPECT_EQ(read, c.bytes.has_value()) << label;
        if (!read) continue;
        EXPECT_TRUE(block.View() == *c.bytes) << label;
        Recordset rs;
        rs.Open("SELECT T FROM Texts WHERE N = " + std::to_string(i + 1), cn);
        EXPECT_EQ(rs.FieldValue(0).ToText(), std::string(block.View())) << label;
    }
    ByteBlock none;
    EXPECT_FALSE(cn.ReadStoredBytes("Texts", "T", 99, none));
    EXPECT_EQ(none.size(), 0u);
}

// A record of many columns read by name again and again: every name, in any case, finds the
// column it finds on the first read (the one named with AS where two share a name), with
// ASCII names and with a name beyond ASCII among them; an unknown name is error 3265.
TEST_F(DbTest, ManyColumnsAreFoundByNameAsOnTheFirstRead) {
    Connection cn;
    cn.Open(file);
    const std::string many = "SELECT *, Code AS Name, Qty AS C1, Qty AS C2, Qty AS C3, Qty AS C4, Big AS C5";
    const std::string longName = "Code" + std::string(60, 'n') + "X";  // longer than 64 bytes
    const struct {
        std::string sql;
        std::vector<std::pair<std::string, std::string>> found;  // name, value as text
        std::vector<std::string> missing = {"Missing"};
    } cases[] = {
        {many + " FROM Register WHERE ID = 1",
         // Code then Name in the table's order, where the table's own Name is not the one found.
         {{"Code", "A1"}, {"Name", "A1"}, {"name", "A1"}, {"CODE", "A1"}, {"id", "1"}, {"c5", "100000"}, {"Big", "100000"},
          {"NAME", "A1"}}},
        {many + ", Name AS [Ärger] FROM Register WHERE ID = 1",
         {{"Name", "A1"}, {"ärger", "Müller"}, {"ÄRGER", "Müller"}, {"c1", "2.25"}, {"NAME", "A1"}}},
        // Names of whole words and beyond, and the characters beside the letters.
        {many + ", Qty AS [Rate@], Qty AS Quantity, Code AS AbcdefghIjklmnop, Code AS [" + longName +
             "], Code AS [Z_^z], Qty AS RateOfTax, Code AS [Ab_cdefgh_ij] FROM Register WHERE ID = 1",
         {{"RATE@", "2.25"}, {"quantity", "2.25"}, {"ABCDEFGHijklmnop", "A1"}, {"abcdefghijklmnop", "A1"},
          {longName, "A1"}, {"code" + std::string(60, 'N') + "x", "A1"}, {"z_^Z", "A1"}, {"rateoftax", "2.25"},
          {"AB_CDEFGH_IJ", "A1"}},
         {"Rate`", "Rate@@", "Quantit", "Quantityy", "abcdefghijklmno", "z_~z", "Z" + std::string(1, '\x7f') + "^z",
          longName + "X", "RateOfTay", "Ab_cdefgh_ik", "Ab_cdefgh_i", "Missing"}},
    };
    for (const auto& c : cases) {
        Recordset rs;
        rs.Open(c.sql, cn);
        ASSERT_GE(rs.FieldCount(), 16);
        for (int round = 0; round < 2; ++round) {
            for (const auto& [name, text] : c.found) {
                EXPECT_EQ(rs.Field(name).ToText(), text) << c.sql << " / " << name;
                EXPECT_EQ(rs.FieldValue(rs.FieldIndex(name)).ToText(), text) << name;
            }
            for (const auto& name : c.missing) {
                EXPECT_EQ(rs.FindField(name), -1) << name;
                try {
                    rs.Field(name);
                    ADD_FAILURE() << "an unknown name was found: " << name;
                } catch (const RuntimeError& e) {
                    EXPECT_EQ(e.Number(), dberr::ItemNotFound);
                }
            }
        }
    }
}

// Names asked of every run of a kept statement resolve against each query's own columns
// (case ignored, the AS column where two share a name, -1 for a name the query lacks), whatever
// list they come from: lists made afresh for each run, at the same place, get their own answers.
TEST_F(DbTest, NamesResolveAgainstEachQuerysColumns) {
    Connection cn;
    cn.Open(file);
    const struct {
        std::string sql;
        std::vector<std::string> names;
        std::vector<int> columns;
    } cases[] = {
        {"SELECT *, Code AS Name FROM Register WHERE ID = 1", {"Code", "name", "QTY", "Missing", "c1", "Big"},
         {1, 11, 6, -1, -1, 10}},
        {"SELECT Qty AS C1, Code FROM Register WHERE ID = 1", {"Code", "name", "QTY", "Missing", "c1", "Big"},
         {1, -1, -1, -1, 0, -1}},
        {"SELECT *, Code AS Name FROM Register WHERE ID = 2", {"big", "NAME", "code"}, {10, 11, 1}},
        {"SELECT Qty AS C1, Code FROM Register WHERE ID = 2", {"C1", "qty"}, {0, -1}},
        {"SELECT *, Code AS Name FROM Register WHERE ID = 1", {"Code", "name", "QTY", "Missing", "c1", "Big"},
         {1, 11, 6, -1, -1, 10}},
    };
    for (const auto& c : cases) {
        Recordset rs;
        rs.Open(c.sql, cn);
        for (int round = 0; round < 2; ++round) {
            const std::vector<std::string> names = c.names;  // a list of this run's own
            std::vector<int> found;
            for (const std::string& name : names) found.push_back(rs.FindField(name));
            EXPECT_EQ(found, c.columns) << c.sql;
        }
    }
}

TEST_F(DbTest, ErrorsCarryANumberAndNeverTheSqlText) {
    Connection cn;
    cn.Open(file);
    Recordset rs;
    struct Case { const char* sql; long number; };
    const Case cases[] = {
        {"SELECT * FROM Nowhere WHERE Password = 'SECRET'", 3078},
        {"SELECT Password FROM Register WHERE Code = 'SECRET'", 3061},
        {"SELECT FROM WHERE 'SECRET'", 3075},
    };
    for (const auto& c : cases) {
        try {
            rs.Open(c.sql, cn);
            ADD_FAILURE() << c.sql;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.sql;
            EXPECT_EQ(e.Description().find("SECRET"), std::string::npos) << e.Description();
        }
    }
}

TEST_F(DbTest, TableDefinitionsRunAsWrittenAndTheNewTablesAreTyped) {
    Connection cn;
    cn.Open(file);
    cn.Execute("CREATE TABLE Extra (Code TEXT COLLATE JETTEXT, Due DATETIME, Done YESNO)");
    cn.Execute("INSERT INTO Extra VALUES ('x', #1/2/2024#, True)");
    Recordset rs;
    rs.Open("SELECT Extra.*, Due + 1 AS Next FROM Extra", cn);
    EXPECT_EQ(rs["Due"].Type(), VarType::Date);
    EXPECT_EQ(rs["Next"].Type(), VarType::Date);
    EXPECT_TRUE(rs["Done"].RawBool());
}

// The same text on two files of different layouts is translated for each layout.
TEST_F(DbTest, TranslationsBelongToTheirLayout) {
    dbtest::TempFolder other;
    std::string second = other.File("other.db");
    dbtest::WriteSqliteFile(second, "CREATE TABLE Register (ID INTEGER PRIMARY KEY, Dt TEXT COLLATE JETTEXT);"
                                    "INSERT INTO Register VALUES (1, 'Monday');");
    const std::string sql = "SELECT Dt & '' AS T, Dt FROM Register WHERE ID = 1";
    Connection a, b;
    a.Open(file);
    b.Open(second);
    Recordset ra, rb;
    ra.Open(sql, a);
    rb.Open(sql, b);
    EXPECT_EQ(ra["T"].RawString(), "2024-04-01 12:00:00");
    EXPECT_EQ(ra["Dt"].Type(), VarType::Date);
    EXPECT_EQ(rb["T"].RawString(), "Monday");
    EXPECT_EQ(rb["Dt"].Type(), VarType::String);
}

TEST(DbOpen, BadFilesGiveClearErrors) {
    dbtest::TempFolder dir;
    std::string empty = dir.File("empty.mdb"), text = dir.File("text.mdb");
    { std::FILE* f = std::fopen(empty.c_str(), "wb"); std::fclose(f); }
    { std::FILE* f = std::fopen(text.c_str(), "wb"); std::fputs("not a database at all", f); std::fclose(f); }
    struct Case { std::string path; long number; };
    const Case cases[] = {{dir.File("missing.mdb"), 3024}, {empty, 3343}, {text, 3343}, {dir.Path().string(), 3343}};
    for (const auto& c : cases) {
        Connection cn;
        try {
            cn.Open(c.path);
            ADD_FAILURE() << c.path;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.path << ": " << e.Description();
        }
        EXPECT_FALSE(cn.IsOpen());
    }
}

// Statements are kept prepared between runs of the same text; what they answer must be what a
// fresh preparation answers.
struct KeptStatementTest : DbTest {
    static std::string CodeOf(Connection& cn, const std::string& sql) {
        Recordset rs;
        rs.Open(sql, cn);
        return rs.Eof() ? "(none)" : rs.FieldValue(0).ToString();
    }
    static std::size_t Kept(Connection& cn) { return cn.impl().handle->KeptCount(); }
    // A raw connection of another process's kind, outside the layer.
    void Raw(const std::string& path, const std::string& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        RegisterSqliteExtensions(raw);
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
};

TEST_F(KeptStatementTest, TextsThatDifferOnlyInALiteralAnswerEachForItself) {
    Connection cn;
    cn.Open(file);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE ID = 1"), "A1");
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE ID = 2"), "b2");
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE Code = 'a1'"), "A1");
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE Code = 'a1 '"), "(none)");
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE Code = 'B2'"), "b2");
    }
    EXPECT_EQ(Kept(cn), 3u);  // one for each number, one for the texts that differ in quoted values
    Recordset rs;  // each run with its own parameters
    rs.Open("SELECT Code FROM Register WHERE ID = ?", cn, {Variant::Long(2)});
    EXPECT_EQ(rs["Code"].RawString(), "b2");
    rs.Close();
    rs.Open("SELECT Code FROM Register WHERE ID = ?", cn, {Variant::Long(1)});
    EXPECT_EQ(rs["Code"].RawString(), "A1");
}

// A text asked again finds the statement it last ran as, with its own quoted values, also
// after another text of its shape ran in between.
TEST_F(KeptStatementTest, ATextAskedAgainReadsItsOwnQuotedValues) {
    Connection cn;
    cn.Open(file);
    const struct {
        const char* code;
        const char* found;
    } asked[] = {{"a1", "A1"}, {"a1", "A1"}, {"B2", "b2"}, {"B2", "b2"}, {"a1", "A1"}, {"zz", "(none)"}, {"zz", "(none)"}, {"b2", "b2"}};
    for (const auto& a : asked)
        EXPECT_EQ(CodeOf(cn, std::string("SELECT Code FROM Register WHERE Code = '") + a.code + "'"), a.found) << a.code;
    EXPECT_EQ(Kept(cn), 1u);
}

TEST_F(KeptStatementTest, TheSameTextOnTwoDatabasesReadsEach) {
    dbtest::TempFolder other;
    const std::string second = other.File("second.db");
    dbtest::WriteSqliteFile(second, kScript);
    Raw(second, "UPDATE Register SET Code = 'Z9' WHERE ID = 1");
    Connection a, b;
    a.OpenShared(file);
    b.OpenShared(second);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CodeOf(a, "SELECT Code FROM Register WHERE ID = 1"), "A1");
        EXPECT_EQ(CodeOf(b, "SELECT Code FROM Register WHERE ID = 1"), "Z9");
    }
}

// Rows written, the file replaced, or a table redefined by another connection: the next run
// of a kept text answers as a freshly prepared one, with the columns typed as now declared.
TEST_F(KeptStatementTest, ChangedAndReplacedFilesAreReadAsTheyAreNow) {
    const std::string sql = "SELECT Dt, Code FROM Register WHERE ID = 1";
    auto kindOfDt = [&](Connection& cn) {
        Recordset rs;
        rs.Open(sql, cn);
        return rs["Dt"].Type();
    };
    {
        Connection cn;  // a connection held open across the changes
        cn.Open(file);
        EXPECT_EQ(kindOfDt(cn), VarType::Date);
        Raw(file, "UPDATE Register SET Code = 'N1' WHERE ID = 1");
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE ID = 1"), "N1");
        // A table the connection's layout has not seen is typed by SQLite's declarations alone.
        Raw(file, "CREATE TABLE Later (Due DATETIME); INSERT INTO Later VALUES (45383.5);");
        Recordset rs;
        rs.Open("SELECT Due FROM Later", cn);
        EXPECT_EQ(rs["Due"].Type(), VarType::Date);
        rs.Close();
        Raw(file, "DROP TABLE Later; CREATE TABLE Later (Due DOUBLE); INSERT INTO Later VALUES (45383.5);");
        rs.Open("SELECT Due FROM Later", cn);
        EXPECT_EQ(rs["Due"].Type(), VarType::Double);
        EXPECT_EQ(rs["Due"].RawDouble(), 45383.5);
        rs.Close();
        Raw(file, "DROP TABLE Register");
        Connection fresh;
        fresh.Open(file);
        long expected = 0, got = -1;
        try { rs.Open(sql, fresh); } catch (const RuntimeError& e) { expected = e.Number(); }
        try { rs.Open(sql, cn); } catch (const RuntimeError& e) { got = e.Number(); }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(got, 3078);
    }
    for (int version = 1; version <= 2; ++version) {
        std::filesystem::remove(file);
        dbtest::WriteSqliteFile(file, "CREATE TABLE Register (ID INTEGER PRIMARY KEY, Dt DATETIME, Code TEXT);"
                                      "INSERT INTO Register VALUES (1, 2, 'V" + std::to_string(version) + "');");
        Connection cn;
        cn.OpenShared(file);
        EXPECT_EQ(CodeOf(cn, "SELECT Code FROM Register WHERE ID = 1"), "V" + std::to_string(version));
        EXPECT_EQ(kindOfDt(cn), VarType::Date);
    }
}

TEST_F(KeptStatementTest, TablesRedefinedOnTheConnectionItselfAreReadAsNowDeclared) {
    Connection cn;
    cn.Open(file);
    cn.Execute("CREATE TABLE Extra (Due DATETIME)");
    cn.Execute("INSERT INTO Extra VALUES (#1/2/2024#)");
    Recordset rs;
    rs.Open("SELECT Due FROM Extra", cn);
    EXPECT_EQ(rs["Due"].Type(), VarType::Date);
    rs.Close();
    cn.Execute("DROP TABLE Extra");
    cn.Execute("CREATE TABLE Extra (Due TEXT COLLATE JETTEXT)");
    cn.Execute("INSERT INTO Extra VALUES ('soon')");
    rs.Open("SELECT Due FROM Extra", cn);
    EXPECT_EQ(rs["Due"].Type(), VarType::String);
    EXPECT_EQ(rs["Due"].RawString(), "soon");
}

TEST_F(KeptStatementTest, ManyDistinctTextsKeepABoundedNumber) {
    Connection cn;
    cn.Open(file);
    const int texts = static_cast<int>(SqliteHandle::kMaxKept) * 3;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < texts; ++i) {
            Recordset rs;
            rs.Open("SELECT ID + " + std::to_string(i) + " AS N FROM Register WHERE ID = 1", cn);
            ASSERT_EQ(rs["N"].ToLong(), 1 + i);
        }
    EXPECT_EQ(Kept(cn), SqliteHandle::kMaxKept);
}

// A statement in use is not handed out twice, and one whose run failed starts clean.
TEST_F(KeptStatementTest, AStatementInUseOrFailedIsNotShared) {
    Connection cn;
    cn.Open(file);
    const std::string insert = "INSERT INTO Register (ID, Code) VALUES (?, ?)";
    Command command;
    command.Prepare(cn, insert);
    EXPECT_EQ(cn.Execute(insert, {Variant::Long(5), "e5"}), 1);
    EXPECT_EQ(command.Execute({Variant::Long(6), "c6"}), 1);
    for (int i = 0; i < 2; ++i) {
        try {
            cn.Execute(insert, {Variant::Long(5), "again"});
            ADD_FAILURE() << "a duplicate key was taken";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), dberr::DuplicateKey);
        }
    }
    EXPECT_EQ(cn.Execute(insert, {Variant::Long(7), "e7"}), 1);
    EXPECT_EQ(command.Execute({Variant::Long(8), "c8"}), 1);
    EXPECT_EQ(CodeOf(cn, "SELECT Count(*) FROM Register WHERE ID >= 5"), "4");
}

// Walks of one shape open at once, each with its own quoted text: the second does not take the
// statement the first is stepping, and each reads its own rows to the end.
TEST_F(KeptStatementTest, WalksOfOneShapeOpenAtOnceReadTheirOwnRows) {
    Connection cn;
    cn.Open(file);
    auto text = [](const char* from) {
        return std::string("SELECT ID, Code FROM Register WHERE Code >= '") + from + "' ORDER BY ID";
    };
    for (int round = 0; round < 2; ++round) {
        Recordset a, b;
        a.OpenForward(text("a"), cn);
        b.OpenForward(text("b"), cn);
        EXPECT_EQ(a["ID"].ToLong(), 1);
        EXPECT_EQ(b["ID"].ToLong(), 2);
        a.MoveNext();
        b.MoveNext();
        EXPECT_EQ(a["Code"].RawString(), "b2");
        EXPECT_TRUE(b.Eof());
        a.MoveNext();
        EXPECT_TRUE(a.Eof());
    }
    EXPECT_EQ(CodeOf(cn, text("a")), "1");
    EXPECT_EQ(CodeOf(cn, text("b")), "2");
    EXPECT_EQ(Kept(cn), 1u);
}

// A shape's quoted values stay bound between runs of the same text: every run reads the values
// of its own text, long ones (not remembered) and short ones in any order, beside a parameter
// of the caller's that changes from run to run.
TEST_F(KeptStatementTest, EachRunOfAShapeReadsItsOwnValues) {
    Connection cn;
    cn.Open(file);
    const std::string longValue(20000, 'x');
    const struct {
        std::string value;
        long id;
        const char* code;
    } runs[] = {{"a1", 1, "A1"}, {"a1", 2, "b2"}, {longValue, 1, "A1"}, {longValue, 2, "b2"}, {"", 2, "b2"},
                {"a1", 1, "A1"}, {"Müller", 1, "A1"}, {"Müller", 1, "A1"}, {longValue, 1, "A1"}, {"a1", 2, "b2"}};
    for (const auto& run : runs) {
        Recordset rs;
        rs.Open("SELECT '" + run.value + "' AS Given, Code FROM Register WHERE ID = ? AND Code <> 'zz'", cn,
                {Variant::Long(static_cast<std::int32_t>(run.id))});
        EXPECT_EQ(rs["Given"].RawString(), run.value) << run.value.size();
        EXPECT_EQ(rs["Code"].RawString(), run.code) << run.value.size();
    }
}

TEST(TextShape, QuotedTextsAreTakenOutAsTheTokenizerReadsThem) {
    struct Case {
        std::string jet;
        std::optional<std::string> shape;  // markers written as <n>
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"SELECT A FROM T WHERE B = 'x' AND C = \"y\"", "SELECT A FROM T WHERE B = '<0>' AND C = '<1>'", {"x", "y"}},
        {"SELECT 'it''s', \"say \"\"hi\"\"\", ''", "SELECT '<0>', '<1>', '<2>'", {"it's", "say \"hi\"", ""}},
        {"SELECT [it's], `a\"b`, #1/2/2024# FROM T WHERE X = 'a?b'", "SELECT [it's], `a\"b`, #1/2/2024# FROM T WHERE X = '<0>'",
         {"a?b"}},
        {"SELECT A FROM T WHERE B = 'x' AND C = ?", std::nullopt, {}},  // parameters of its own
        {"SELECT A FROM T WHERE B = 1", std::nullopt, {}},              // nothing to take out
        {"SELECT A FROM T WHERE B = 'x", std::nullopt, {}},
        {"SELECT [A FROM T WHERE B = 'x'", std::nullopt, {}},
        {"SELECT A FROM T WHERE B = #1/2/2024 AND C = 'x'", std::nullopt, {}},
        {std::string("SELECT A FROM T WHERE B = 'x\x01'"), std::nullopt, {}},
        {std::string("SELECT A FROM T WHERE B = 'x\0y'", sizeof "SELECT A FROM T WHERE B = 'x\0y'" - 1), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        auto shape = ShapeOf(c.jet);
        ASSERT_EQ(shape.has_value(), c.shape.has_value()) << c.jet;
        if (!shape) continue;
        std::string readable;
        for (char ch : shape->text) readable += ch == '\x01' ? std::string("<>") : std::string(1, ch);
        std::string expected = *c.shape;
        for (size_t k = 0; k < c.values.size(); ++k) {
            const std::string tag = "<" + std::to_string(k) + ">";
            expected.replace(expected.find(tag), tag.size(), "<>" + std::to_string(k) + "<>");
        }
        EXPECT_EQ(readable, expected) << c.jet;
        EXPECT_EQ(shape->values, c.values) << c.jet;
    }
}

// A text is matched in place against a shape exactly when ShapeOf makes that shape of it, with
// the quoted texts ShapeOf takes out; and a text leads as its shape does. Every text of the
// table against every shape the table makes.
TEST(TextShape, ATextMatchesExactlyTheShapeItMakes) {
    const std::string withNul("SELECT A FROM T WHERE B = 'x\0y'", 31);
    const std::string texts[] = {
        "SELECT A FROM T WHERE B = 'x' AND C = \"y\"",
        "SELECT A FROM T WHERE B = 'other' AND C = 'y'",
        "SELECT A FROM T WHERE B = '' AND C = \"it's\"",
        "SELECT A FROM T WHERE B = 'x' AND C = 'y' ",
        "SELECT A FROM T WHERE B = 'x' AND C = 'y' AND E = 'z'",
        "SELECT A FROM T WHERE B = 'x' AND C = 5",
        "SELECT A FROM T WHERE B = 'x' AND D = 'y'",
        "SELECT A FROM T WHERE B = 'x' AND C = ?",
        "SELECT A FROM T WHERE B = 'x",
        "SELECT A FROM T WHERE B = 'x'",
        "SELECT A FROM T WHERE B = 'x\x01'",
        withNul,
        "SELECT 'it''s', \"say \"\"hi\"\"\", ''",
        "SELECT 'a', 'b', 'c'",
        "SELECT 'a''', '''b', ''''",
        "SELECT 'a', 'b''', 'c",
        "SELECT [it's], `a\"b`, #1/2/2024# FROM T WHERE X = 'a?b'",
        "SELECT [it's], `a\"b`, #1/2/2024# FROM T WHERE X = 'c'",
        "SELECT [it''s], `a\"b`, #1/2/2024# FROM T WHERE X = 'c'",
        "'x'", "'y'", "'x'y", "y'x'", "'x' 'y'", "\"x\"\"\"", "",
    };
    std::vector<QuotedText> found;
    for (const std::string& shaped : texts) {
        const auto shape = ShapeOf(shaped);
        if (!shape) continue;
        EXPECT_EQ(LeadSize(shape->text), LeadSize(shaped)) << shaped;
        for (const std::string& text : texts) {
            const auto own = ShapeOf(text);
            const bool same = own && own->text == shape->text;
            ASSERT_EQ(MatchesShape(shape->text, text, found), same) << shaped << " | " << text;
            if (!same) continue;
            ASSERT_EQ(found.size(), own->values.size()) << text;
            for (size_t i = 0; i < found.size(); ++i) {
                std::string value = "left over";
                found[i].CopyTo(value);
                EXPECT_EQ(value, own->values[i]) << text;
            }
        }
    }
}

// The characters that stop a shape end a plain run, and every other byte is plain; every
// opening character is found.
TEST(TextShape, OnlyTheSpecialBytesEndARun) {
    const std::string jet = "SELECT A FROM T WHERE B = 'v' AND [x] = #1/2/2024#";
    auto shape = ShapeOf(jet);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->text, "SELECT A FROM T WHERE B = '\x01" "0\x01' AND [x] = #1/2/2024#");
    EXPECT_EQ(shape->values, std::vector<std::string>{"v"});
    for (const char stop : {'?', '\x01', '\0'}) EXPECT_FALSE(ShapeOf(jet + " x" + std::string(1, stop) + "x")) << int(stop);
    const std::string special("'\"[`#?\x01\0", 8);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (special.find(c) != std::string::npos) continue;
        const std::string plain = std::string("SELECT A") + c + "y FROM T WHERE B = 'v'";
        shape = ShapeOf(plain);
        ASSERT_TRUE(shape) << b;
        EXPECT_EQ(shape->text, plain.substr(0, plain.size() - 3) + "'\x01" "0\x01'") << b;
    }
    const struct {
        std::string written, shaped;
    } opened[] = {{"\"w\"", "'\x01" "0\x01'"}, {"`n`", "`n`"}, {"[n]", "[n]"}, {"#1/2/2024#", "#1/2/2024#"},
                  {"'w'", "'\x01" "0\x01'"}};
    for (const auto& o : opened) {
        shape = ShapeOf("SELECT x" + o.written + "x FROM T WHERE B = 'v'");
        ASSERT_TRUE(shape) << o.written;
        const bool quoted = o.shaped != o.written;
        EXPECT_EQ(shape->text, "SELECT x" + o.shaped + "x FROM T WHERE B = '\x01" + (quoted ? "1" : "0") + "\x01'")
            << o.written;
    }
}

// A statement's lead is what comes before its first quote of either kind, in a name or not.
TEST(TextShape, ALeadEndsAtTheFirstQuote) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"SELECT 'a', \"b\"", 7}, {"SELECT \"b\", 'a'", 7}, {"SELECT [it's]", 10}, {"SELECT 1", 8}, {"", 0}, {"'", 0}};
    for (const auto& [text, lead] : cases) EXPECT_EQ(LeadSize(text), lead) << text;
}

// Texts that differ only in quoted values run on one prepared statement with the values
// bound; every value answers as written, and anything the shape cannot serve runs as before.
TEST_F(KeptStatementTest, QuotedValuesAreBoundIntoOneStatement) {
    Connection cn;
    cn.Open(file);
    cn.Execute("CREATE TABLE Codes (ID LONG, Code TEXT COLLATE JETTEXT)");
    const std::vector<std::string> codes = {"it's", "a?b", "x]y", "#1/2/2024#", "", "Müller", "say \"hi\"", "[Code]", "'", "A1' OR 'x' = 'x"};
    for (size_t i = 0; i < codes.size(); ++i) {
        Recordset rs;  // written through a shape too
        std::string quoted;
        for (char ch : codes[i]) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        cn.Execute("INSERT INTO Codes (ID, Code) VALUES (" + std::to_string(i) + ", '" + quoted + "')");
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < codes.size(); ++i) {
            std::string quoted;
            for (char ch : codes[i]) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
            EXPECT_EQ(CodeOf(cn, "SELECT ID FROM Codes WHERE Code = '" + quoted + "'"), std::to_string(i)) << codes[i];
            Recordset rs;
            rs.Open("SELECT Code & '|' & 'end' AS Joined, '" + quoted + "' AS Given, ID FROM Codes WHERE ID = " +
                        std::to_string(i),
                    cn);
            EXPECT_EQ(rs["Joined"].RawString(), codes[i] + "|end");
            EXPECT_EQ(rs["Given"].RawString(), codes[i]);
            EXPECT_EQ(rs.FieldName(1), "Given");
        }
    EXPECT_EQ(CodeOf(cn, "SELECT Count(*) FROM Codes WHERE Code LIKE 'A%'"), "2");
    EXPECT_EQ(CodeOf(cn, "SELECT Count(*) FROM Codes WHERE Code LIKE '%''%'"), "3");
    EXPECT_EQ(CodeOf(cn, "SELECT Count(*) FROM Codes WHERE Code LIKE 'A%'"), "2");
    EXPECT_EQ(CodeOf(cn, "SELECT Count(*) FROM Codes WHERE Code IN ('it''s', 'x]y', 'none')"), "2");
    EXPECT_EQ(CodeOf(cn, "SELECT Count(*) FROM Codes WHERE Code IN ('', 'none', 'Müller')"), "2");
    EXPECT_EQ(cn.Execute("UPDATE Codes SET Code = 'new' WHERE Code = 'x]y'"), 1);
    EXPECT_EQ(cn.Execute("UPDATE Codes SET Code = 'newer' WHERE Code = 'new'"), 1);
    EXPECT_EQ(CodeOf(cn, "SELECT ID FROM Codes WHERE Code = 'newer'"), "2");

    // Quoted texts beside a parameter of the statement's own.
    Recordset rs;
    rs.Open("SELECT ID FROM Codes WHERE Code = 'a?b' AND ID = ?", cn, {Variant::Long(1)});
    EXPECT_EQ(rs["ID"].ToLong(), 1);
    rs.Close();
    try {
        rs.Open("SELECT ID FROM Codes WHERE Code = 'a?b'", cn, {Variant::Long(1)});
        ADD_FAILURE() << "a parameter too many was taken";
    } catch (const RuntimeError& e) {
        EXPECT_NE(e.Description().find("expects 0 parameter(s) but was given 1"), std::string::npos) << e.Description();
    }

    // Columns SQLite names from the text (a table the layout has not seen) keep their names.
    Raw(file, "CREATE TABLE Later (Due DATETIME); INSERT INTO Later VALUES (2);");
    for (const char* value : {"x", "y"}) {
        rs.Open(std::string("SELECT *, '") + value + "' FROM Later", cn);
        EXPECT_EQ(rs.FieldName(1), std::string("'") + value + "'");
        EXPECT_EQ(rs.FieldValue(1).RawString(), value);
        rs.Close();
    }
}

// A shape asked in turn with other values in some of its places: each text finds its own row,
// whichever of its values changed since the last, back to earlier ones, long or short.
TEST_F(KeptStatementTest, AShapeAskedInTurnAnswersForEachTextsValues) {
    Connection cn;
    cn.Open(file);
    cn.Execute("CREATE TABLE Pairs (ID LONG, A TEXT COLLATE JETTEXT, B TEXT COLLATE JETTEXT)");
    const std::string longA(40, 'L'), longB = "M\xc3\xbcller " + std::string(30, 'm');
    const struct {
        std::string a, b;
    } pairs[] = {{"x", "y"}, {"x", "z"}, {"w", "z"}, {"", "y"}, {longA, "y"}, {longA, longB}, {"x", longB}, {"", ""}};
    for (size_t i = 0; i < std::size(pairs); ++i)
        cn.Execute("INSERT INTO Pairs (ID, A, B) VALUES (" + std::to_string(i) + ", '" + pairs[i].a + "', '" +
                   pairs[i].b + "')");
    const size_t order[] = {0, 1, 2, 1, 0, 3, 4, 5, 6, 7, 0, 5, 5, 3, 7, 2};
    for (const size_t i : order) {
        const std::string where = "A = '" + pairs[i].a + "' AND B = '" + pairs[i].b + "'";
        EXPECT_EQ(CodeOf(cn, "SELECT ID FROM Pairs WHERE " + where), std::to_string(i)) << i;
        // The same beside a parameter of the statement's own, which lets go of every value bound.
        Recordset rs;
        rs.Open("SELECT ID, '" + pairs[i].b + "' AS Given FROM Pairs WHERE " + where + " AND ID >= ?", cn,
                {Variant::Long(0)});
        ASSERT_FALSE(rs.Eof()) << i;
        EXPECT_EQ(rs["ID"].ToLong(), static_cast<long>(i));
        EXPECT_EQ(rs["Given"].RawString(), pairs[i].b);
    }
}

// Shapes that differ only after their first quoted text share a lead: texts of each asked in
// turn run their own shape with their own values.
TEST_F(KeptStatementTest, ShapesSharingALeadAnswerEachForItself) {
    Connection cn;
    cn.Open(file);
    const struct {
        std::string sql;
        const char* found;
    } asked[] = {
        {"SELECT ID FROM Register WHERE Code = 'a1' AND ID = 1", "1"},
        {"SELECT ID FROM Register WHERE Code = 'a1' AND ID = 2", "(none)"},
        {"SELECT ID FROM Register WHERE Code = 'b2' AND ID = 2", "2"},
        {"SELECT ID FROM Register WHERE Code = 'b2' AND ID = 1", "(none)"},
        {"SELECT ID FROM Register WHERE Code = \"A1\" AND ID = 1", "1"},
        {"SELECT ID FROM Register WHERE Code = 'zz' OR Code = 'b2' ORDER BY ID", "2"},
        {"SELECT ID FROM Register WHERE Code = 'b2' OR Code = 'a1' ORDER BY ID", "1"},
        {"SELECT ID FROM Register WHERE Code = 'zz' OR ID = 1", "1"},
        {"SELECT ID FROM Register WHERE Code = 'b2' OR ID = 1 ORDER BY ID DESC", "2"},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& a : asked) EXPECT_EQ(CodeOf(cn, a.sql), a.found) << a.sql;
    EXPECT_EQ(Kept(cn), 5u);
}

// A statement that fails reports where the text has the fault, quoted values or not.
TEST_F(KeptStatementTest, ErrorsOfAShapedTextPointIntoTheTextAsWritten) {
    Connection cn;
    cn.Open(file);
    auto messageOf = [&](const std::string& sql) {
        Recordset rs;
        try {
            rs.Open(sql, cn);
        } catch (const RuntimeError& e) {
            return std::to_string(e.Number()) + " " + e.Description();
        }
        return std::string("no error");
    };
    // The same faults at the same places, once with a number where the other has a quoted text.
    EXPECT_EQ(messageOf("SELECT Code FROM Register WHERE Code = 'abc' AND AND ID = 1"),
              messageOf("SELECT Code FROM Register WHERE Code = 12345 AND AND ID = 1"));
    EXPECT_EQ(messageOf("SELECT Code FROM Register WHERE Code = 'abc' AND Nothing = 1"),
              messageOf("SELECT Code FROM Register WHERE Code = 12345 AND Nothing = 1"));
    EXPECT_EQ(messageOf("SELECT Code FROM Register WHERE Code = 'abc' AND AND ID = 1").rfind("3075 ", 0), 0u);
}

}  // namespace
