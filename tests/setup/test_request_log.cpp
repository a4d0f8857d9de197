/*
 * Checks how the server stores requests and their answers in the LogData database: copying it from
 * the template, the columns written for each request, password masking, numbering, and failures
 * reported as event lines. Most tests cover the writer that keeps the database open and holds rows
 * back while another connection has a write lock, writing them later in order and carrying them
 * over to the next run. The fixture writes the template and runs CheckLogData before each test,
 * and Row reads one stored row back through the database layer. OtherWriter is a plain SQLite
 * connection acting as another program; tests that wait on the writer call EnsureApp and turn
 * RunUntil.
 */
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "SetupFixture.h"
#include "platform/db/Database.h"
#include "platform/json/Json.h"
#include "setup/PasswordMask.h"
#include "setup/requestlog/RequestLogWriter.h"

using namespace orv;
using namespace orv::test;

namespace {

using L = clsSetup::LogCol;

class RequestLog : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        WriteLogTemplate();
        server_ = MakeSetup();
        // CheckLogData must succeed first, since it puts LogData.mdb in place for every insert
        // after it.
        ASSERT_TRUE(server_->CheckLogData());
    }
    // One stored row, read back through the database layer.
    std::map<std::string, Variant> Row(std::int32_t id) {
        db::Connection c;
        c.Open(server_->cLogDatabaseFilePathName);
        db::Recordset rs;
        rs.Open("SELECT * FROM LogData WHERE RequestID = ?", c, {Variant::Long(id)});
        std::map<std::string, Variant> row;
        // An id with no row gives an empty map, which tests use to see that a row is not written
        // yet.
        if (!rs.Eof())
            for (int i = 0; i < rs.FieldCount(); ++i) row[rs.FieldName(i)] = rs.FieldValue(i);
        return row;
    }
    std::unique_ptr<clsSetup> server_;
};

// The template is copied to Data/LogData.mdb once; a second check with a row inside finds the file
// present and leaves the row.
TEST_F(RequestLog, CheckLogDataCopiesTheTemplateOnce) {
    EXPECT_TRUE(std::filesystem::exists(program_ + "/Data/LogData.mdb"));
    EXPECT_TRUE(events_.messages.empty());
    std::int32_t id = server_->InsertRequest("127.0.0.1", R"({"Action":"Login","MobileNo":"98"}<EOF>)");
    EXPECT_TRUE(server_->CheckLogData());  // present: nothing copied over it
    EXPECT_FALSE(Row(id).empty());
}

TEST_F(RequestLog, CheckLogDataWithoutTemplate) {
    // With the Data and system folders both gone there is no template, so the check fails with one
    // message of button value 48 and cancel value 2.
    std::filesystem::remove_all(program_ + "/Data");
    std::filesystem::remove_all(program_ + "/system");
    events_.Clear();
    EXPECT_FALSE(server_->CheckLogData());
    ASSERT_EQ(events_.messages.size(), 1u);
    EXPECT_EQ(events_.messages[0].text, "Error LogData.mdb not found in System Folder.");
    EXPECT_EQ(events_.messages[0].button, 48);
    EXPECT_EQ(events_.messages[0].cancelButton, 2);
}

TEST_F(RequestLog, CheckLogDataWhenTheCopyFails) {
    std::filesystem::remove_all(program_ + "/Data");
    // A file named Data stands where the folder must be, so the copy fails and the message carries
    // error 76 and button value 16.
    fs::WriteText(program_ + "/Data", "a file where the folder should be");
    events_.Clear();
    EXPECT_FALSE(server_->CheckLogData());
    ASSERT_EQ(events_.messages.size(), 1u);
    EXPECT_EQ(events_.messages[0].text.rfind("Unable to Copy System LogData.\r\n76-", 0), 0u) << events_.messages[0].text;
    EXPECT_EQ(events_.messages[0].button, 16);
}

TEST_F(RequestLog, RequestsAreStoredAsReceived) {
    struct Case {
        const char* name;
        const char* text;
        const char* action;
        const char* userID;
        const char* folder;
        const char* stored;
    };
    // The stored request is the text without a final upper-case <EOF>; a lower-case <eof> stays.
    // Quotes in values are stored as sent, UserID and FolderName are empty when absent, and the
    // Password value is masked.
    const Case cases[] = {
        {"sign-in", R"({"Action":"Login","MobileNo":"98","IMEINo":"I1"}<EOF>)", "Login", "", "",
         R"({"Action":"Login","MobileNo":"98","IMEINo":"I1"})"},
        {"quotes", R"({"Action":"Document","MobileNo":"98","UserID":"O'Neil","FolderName":"D:\\Data\\Bob's"}<EOF>)",
         "Document", "O'Neil", "D:\\Data\\Bob's",
         R"({"Action":"Document","MobileNo":"98","UserID":"O'Neil","FolderName":"D:\\Data\\Bob's"})"},
        {"small end marker", R"({"Action":"X","MobileNo":"98"}<eof>)", "X", "", "",
         R"({"Action":"X","MobileNo":"98"}<eof>)"},
        {"password", R"({"Action":"CompanyList","MobileNo":"98","UserID":"ADMIN", "Password" : "s3cr'et\"x", "Year":1}<EOF>)",
         "CompanyList", "ADMIN", "",
         R"({"Action":"CompanyList","MobileNo":"98","UserID":"ADMIN", "Password" : "********", "Year":1})"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fraction in 1.4 s means the clock is between seconds, so the check shows the stored
        // time is the clock's time cut to whole seconds.
        clock_->AddSeconds(1.4);
        std::int32_t id = server_->InsertRequest("10.1.2.3", c.text);
        ASSERT_GE(id, 1);
        auto row = Row(id);
        EXPECT_EQ(row["Action"].ToText(), c.action);
        EXPECT_EQ(row["MobileNo"].ToText(), "98");
        EXPECT_EQ(row["UserID"].ToText(), c.userID);
        EXPECT_EQ(row["FolderName"].ToText(), c.folder);
        EXPECT_EQ(row["IPAddress"].ToText(), "10.1.2.3");
        EXPECT_EQ(row["RequestJSON"].ToText(), c.stored);
        EXPECT_EQ(row["RequestDateTime"].Type(), VarType::Date);
        EXPECT_EQ(row["RequestDateTime"].RawDouble(), MakeDate(SplitDate(clock_->Now())));  // to the second
        EXPECT_TRUE(row["ResponseDateTime"].IsNull());
        EXPECT_TRUE(row["ResponseJSON"].IsNull());
    }
    EXPECT_TRUE(events_.lines.empty());
}

TEST_F(RequestLog, PasswordMaskCases) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {R"({"Password":"abc"})", R"({"Password":"********"})"},
        {R"({"Password":12345,"A":1})", R"({"Password":"********","A":1})"},
        {R"({"A":{"Password":"inner"},"Password":"x"})", R"({"A":{"Password":"inner"},"Password":"********"})"},
        {R"({"Pass\u0077ord":"abc"})", R"({"Pass\u0077ord":"********"})"},
        {R"({"Password":"a","Password":"b"})", R"({"Password":"********","Password":"********"})"},
        {R"({"password":"abc"})", R"({"password":"********"})"},
        {R"({"PASSWORD":"abc","PassWord":"d"})", R"({"PASSWORD":"********","PassWord":"********"})"},
        {R"({"pass\u0057ORD":"abc"})", R"({"pass\u0057ORD":"********"})"},
        {R"({"Passwords":"abc","Passwor":"d"})", R"({"Passwords":"abc","Passwor":"d"})"},
        {R"({"Password":"unterminated)", R"({"Password":"********")"},
        {"no json at all", "no json at all"},
        {R"({"A":"Password","B":"x"})", R"({"A":"Password","B":"x"})"},
        {R"({"A":"q\"\\","Password":"a\"b\\","C":"\\\"Password\""})",
         R"({"A":"q\"\\","Password":"********","C":"\\\"Password\""})"},
        {R"({"A":"\\\\\\","Password":"x)", R"({"A":"\\\\\\","Password":"********")"},
        {R"({"A":"x\)", R"({"A":"x\)"},
        // Values of other members that are no JSON: where a password may still follow, the
        // rest is masked, since no reader can tell where it stands.
        {R"({"A":01,"Password":"s"})", R"({"A":"********")"},
        {R"({"A":"\ud800","Password":"s"})", R"({"A":"********")"},
        {R"({A:1,"Password":"s"})", R"({"********")"},
        {R"({"A":1 "pass\u0077ord":"s"})", R"({"A":"********")"},
        {R"({"A":tru,"B":"x"})", R"({"A":tru,"B":"x"})"},
        {R"({"A":[1,{"B":"}"}],"Password":"s","C":[]})", R"({"A":[1,{"B":"}"}],"Password":"********","C":[]})"},
        {R"({"A":1}"Password":"s")", R"({"A":1}"Password":"s")"},
        {R"({"Password":"s" "A":1})", R"({"Password":"********" "A":1})"},
        {R"({"Password":"s" "Password":"t"})", R"({"Password":"********")"},
        {R"({"Password" "s"})", R"({"Password" "********")"},
    };
    for (auto& c : cases) EXPECT_EQ(MaskPassword(c.in), c.out) << c.in;
}

// Identical requests in one second still get consecutive numbers, and an answer goes only to the
// row whose number it was given.
TEST_F(RequestLog, EachRequestGetsItsOwnRow) {
    // Same second, action, mobile and address: each insert still answers its own row.
    const std::string request = R"({"Action":"DashBoard","MobileNo":"98"}<EOF>)";
    std::int32_t first = server_->InsertRequest("10.1.2.3", request);
    std::int32_t second = server_->InsertRequest("10.1.2.3", request);
    ASSERT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    server_->UpdateRequest(first, R"({"Status":1}<EOF>)");
    EXPECT_EQ(Row(first)["ResponseJSON"].ToText(), R"({"Status":1})");
    EXPECT_TRUE(Row(second)["ResponseJSON"].IsNull());
}

TEST_F(RequestLog, UpdateStoresTheAnswerOnce) {
    std::int32_t id = server_->InsertRequest("10.1.2.3", R"({"Action":"X","MobileNo":"98"}<EOF>)");
    clock_->AddSeconds(5);
    // The answer is stored as given, lower-case end marker included, with the clock's time at the
    // update, five seconds after the request.
    server_->UpdateRequest(id, "{\"Message\":\"It's done\"}<eof>");
    auto row = Row(id);
    EXPECT_EQ(row["ResponseJSON"].ToText(), "{\"Message\":\"It's done\"}<eof>");
    EXPECT_EQ(row["ResponseDateTime"].RawDouble(), MakeDate(SplitDate(clock_->Now())));
    server_->UpdateRequest(id + 100, R"({"Status":0}<EOF>)");  // no such row: nothing changes, nothing said
    EXPECT_TRUE(events_.lines.empty());
}

TEST_F(RequestLog, FailuresAreShownAsLines) {
    std::filesystem::remove(server_->cLogDatabaseFilePathName);
    // With the database file removed the insert gives -1 and the update writes nothing; each adds
    // one event line starting with its own text, carrying the error number and a part after " - ".
    EXPECT_EQ(server_->InsertRequest("10.1.2.3", R"({"Action":"X","MobileNo":"98"}<EOF>)"), -1);
    server_->UpdateRequest(1, "{}");
    ASSERT_EQ(events_.lines.size(), 2u);
    EXPECT_EQ(events_.lines[0].rfind("Error while Inserting Request in LogData. Error No.", 0), 0u) << events_.lines[0];
    EXPECT_NE(events_.lines[0].find(" - "), std::string::npos);
    EXPECT_EQ(events_.lines[1].rfind("Error while Updating Response in LogData. Error No.", 0), 0u) << events_.lines[1];
}

}  // namespace

namespace {

// Another program's connection to the request log.
struct OtherWriter {
    // One connection per instance; opening fails the test on any error, and the destructor closes
    // it, ending any lock it still holds.
    sqlite3* db = nullptr;
    explicit OtherWriter(const std::string& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK); }
    ~OtherWriter() { sqlite3_close(db); }
    // BEGIN IMMEDIATE or EXCLUSIVE run here keeps the write lock until this connection's COMMIT.
    void Run(const char* sql) { EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
};

}  // namespace

// The database stays open between requests: no checkpoint, no reopening for each row.
TEST_F(RequestLog, TheDatabaseStaysOpenBetweenRequests) {
    const std::int32_t id = server_->InsertRequest("10.1.2.3", R"({"Action":"X","MobileNo":"98"}<EOF>)");
    server_->UpdateRequest(id, R"({"Status":1}<EOF>)");
    // The -wal file still beside the database after the update shows the connection was not closed
    // between the two calls, since closing the last connection normally removes it.
    EXPECT_TRUE(std::filesystem::exists(server_->cLogDatabaseFilePathName + "-wal"));
    EXPECT_EQ(Row(id)["ResponseJSON"].ToText(), R"({"Status":1})");
}

// The write-ahead log reaches the database file itself without any request doing it: after
// a run of rows, and a while after the last row. A copy of the file without its log shows it.
TEST_F(RequestLog, TheLogIsCopiedIntoTheDatabaseInTheBackground) {
    // Ten rows past the checkpoint count, so at least one run of rows has reached it.
    const int rows = RequestLogWriter::kCheckpointRows + 10;
    for (int i = 0; i < rows; ++i)
        ASSERT_GE(server_->InsertRequest("10.1.2.3", R"({"Action":"X","MobileNo":"98"}<EOF>)"), 1);
    const std::string copy = program_ + "/copy.mdb";
    // Copying only the main file leaves out the -wal and -shm files, so the copy counts just the
    // rows already moved into the database file.
    auto rowsInTheFile = [&] {
        std::error_code ec;
        std::filesystem::copy_file(server_->cLogDatabaseFilePathName, copy,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        sqlite3* db = nullptr;
        sqlite3_stmt* count = nullptr;
        int n = -1;  // a copy taken in the middle of a checkpoint may not open
        if (!ec && sqlite3_open(copy.c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT count(*) FROM LogData", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            n = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
        // Opening the copy may create its own -wal and -shm; removing them lets the next try start
        // from a bare copy.
        for (const char* extra : {"", "-wal", "-shm"}) std::filesystem::remove(copy + extra, ec);
        return n;
    };
    bool reached = false;
    // Up to 1500 tries 20 ms apart, about thirty seconds, for the background work to reach the
    // file.
    for (int wait = 0; wait < 1500 && !reached; ++wait) {
        reached = rowsInTheFile() >= rows;
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(reached) << rowsInTheFile() << " of " << rows;
}

// A write lock held by another program delays the rows, in order, and not the caller: each
// call returns at once with the row's number, and the rows are written once the lock clears.
TEST_F(RequestLog, ALockHeldElsewhereDelaysTheRowsNotTheRequests) {
    EnsureApp();
    const std::int32_t first = server_->InsertRequest("10.1.2.3", R"({"Action":"A","MobileNo":"98"}<EOF>)");
    ASSERT_GE(first, 1);
    auto other = std::make_unique<OtherWriter>(server_->cLogDatabaseFilePathName);
    // BEGIN IMMEDIATE takes the write lock at once, so none of the server's next writes can reach
    // the file.
    other->Run("BEGIN IMMEDIATE;");
    const std::int32_t second = server_->InsertRequest("10.1.2.3", R"({"Action":"B","MobileNo":"98"}<EOF>)");
    const std::int32_t third = server_->InsertRequest("10.1.2.3", R"({"Action":"C","MobileNo":"98"}<EOF>)");
    server_->UpdateRequest(second, R"({"Answer":"B"}<EOF>)");
    server_->UpdateRequest(first, R"({"Answer":"A"}<EOF>)");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    // Four waiting entries: the inserts of second and third and the two answers, the answer for
    // the already written first row among them.
    EXPECT_EQ(server_->LogWriter().Waiting(), 4u);
    EXPECT_TRUE(events_.lines.empty());
    // Nothing from the locked period is in the file: the second row is absent and the first row
    // has no answer yet.
    EXPECT_TRUE(Row(second).empty());
    EXPECT_TRUE(Row(first)["ResponseJSON"].IsNull());

    other->Run("COMMIT;");
    other.reset();
    // Once the lock clears the queue drains in order, so each answer lands after the insert of its
    // row.
    ASSERT_TRUE(RunUntil([&] { return server_->LogWriter().Waiting() == 0; }));
    EXPECT_EQ(Row(first)["ResponseJSON"].ToText(), R"({"Answer":"A"})");
    EXPECT_EQ(Row(second)["Action"].ToText(), "B");
    EXPECT_EQ(Row(second)["ResponseJSON"].ToText(), R"({"Answer":"B"})");
    EXPECT_EQ(Row(third)["Action"].ToText(), "C");
    EXPECT_TRUE(events_.lines.empty());
}

// A lock another program took before the first row (the file as the template left it, not
// yet read): the rows wait as well, take their numbers after the rows there, and each answer
// reaches its own request.
TEST_F(RequestLog, ALockFromBeforeTheFirstRowDelaysTheRowsNotTheRequests) {
    EnsureApp();
    OtherWriter earlier(server_->cLogDatabaseFilePathName);
    // This row goes into the file before the server has read it, so the server's numbers have to
    // start after it.
    earlier.Run("INSERT INTO LogData (RequestDateTime, [Action]) VALUES (1, 'Earlier');");
    auto other = std::make_unique<OtherWriter>(server_->cLogDatabaseFilePathName);
    // The lock is taken before the server has written any row to this file.
    other->Run("BEGIN EXCLUSIVE;");
    std::map<std::string, std::int32_t> ids;
    for (const std::string action : {"A", "B"})
        ids[action] = server_->InsertRequest("10.1.2.3", R"({"Action":")" + action + R"(","MobileNo":"98"}<EOF>)");
    for (const std::string action : {"B", "A"}) server_->UpdateRequest(ids[action], R"({"Answer":")" + action + R"("}<EOF>)");
    EXPECT_GE(ids["A"], 1);
    EXPECT_GE(ids["B"], 1);
    // Only distinct positive numbers are checked here; the read after the lock shows A and B come
    // after the earlier row.
    EXPECT_NE(ids["A"], ids["B"]);
    EXPECT_EQ(server_->LogWriter().Waiting(), 4u);
    EXPECT_TRUE(events_.lines.empty());

    other->Run("COMMIT;");
    other.reset();
    ASSERT_TRUE(RunUntil([&] { return server_->LogWriter().Waiting() == 0; }));
    db::Connection c;
    c.Open(server_->cLogDatabaseFilePathName);
    db::Recordset rs;
    rs.Open("SELECT [Action], ResponseJSON FROM LogData ORDER BY RequestID", c);
    std::vector<std::string> rows;
    for (; !rs.Eof(); rs.MoveNext()) rows.push_back(rs["Action"].ToText() + " " + rs["ResponseJSON"].ToText());
    // The earlier row has no answer, so its line ends in a space after its action.
    EXPECT_EQ(rows, (std::vector<std::string>{"Earlier ", R"(A {"Answer":"A"})", R"(B {"Answer":"B"})"}));
    EXPECT_TRUE(events_.lines.empty());
}

// Rows written meanwhile by someone else keep their numbers; ours take the next free ones,
// also while they wait, and each answer still reaches its own request.
TEST_F(RequestLog, RowsOfAnotherWriterKeepTheirNumbers) {
    EnsureApp();
    const std::int32_t first = server_->InsertRequest("10.1.2.3", R"({"Action":"A","MobileNo":"98"}<EOF>)");
    OtherWriter other(server_->cLogDatabaseFilePathName);
    other.Run("INSERT INTO LogData (RequestDateTime, [Action]) VALUES (1, 'Other');");
    const std::int32_t second = server_->InsertRequest("10.1.2.3", R"({"Action":"B","MobileNo":"98"}<EOF>)");
    // The other program's row took the number after first, so the server's next number skips it.
    EXPECT_EQ(second, first + 2);
    EXPECT_EQ(Row(second)["Action"].ToText(), "B");
    EXPECT_EQ(Row(first + 1)["Action"].ToText(), "Other");

    // The other program holds the lock with its own uncommitted row while the server numbers C, so
    // after COMMIT the answer is checked by the action C rather than by number.
    other.Run("BEGIN IMMEDIATE; INSERT INTO LogData (RequestDateTime, [Action]) VALUES (1, 'Other');");
    const std::int32_t third = server_->InsertRequest("10.1.2.3", R"({"Action":"C","MobileNo":"98"}<EOF>)");
    server_->UpdateRequest(third, R"({"Answer":"C"}<EOF>)");
    other.Run("COMMIT;");
    ASSERT_TRUE(RunUntil([&] { return server_->LogWriter().Waiting() == 0; }));
    db::Connection c;
    c.Open(server_->cLogDatabaseFilePathName);
    db::Recordset rs;
    rs.Open("SELECT ResponseJSON FROM LogData WHERE [Action] = 'C'", c);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["ResponseJSON"].ToText(), R"({"Answer":"C"})");
    EXPECT_TRUE(events_.lines.empty());
}

// Within a batch (one request) the row is held and written once as the batch ends, with the
// answer when it came meanwhile; a request refused before its answer keeps a row without one;
// under another program's write lock the whole row waits and is written once it clears.
TEST_F(RequestLog, ABatchWritesItsRowOnceAsItEnds) {
    EnsureApp();
    std::int32_t answered = 0, refused = 0, waited = 0;
    {
        // A Batch spans one request: the row and its answer are held, and leaving the scope writes
        // them as one row.
        RequestLogWriter::Batch batch(server_->LogWriter());
        answered = server_->InsertRequest("10.1.2.3", R"({"Action":"A","MobileNo":"98"}<EOF>)");
        clock_->AddSeconds(2);
        server_->UpdateRequest(answered, R"({"Status":1}<EOF>)");
        EXPECT_TRUE(Row(answered).empty());
    }
    auto row = Row(answered);
    EXPECT_EQ(row["Action"].ToText(), "A");
    EXPECT_EQ(row["ResponseJSON"].ToText(), R"({"Status":1})");
    EXPECT_EQ(row["ResponseDateTime"].RawDouble(), MakeDate(SplitDate(clock_->Now())));
    // The answer came two seconds after the request, so its time is later.
    EXPECT_LT(row["RequestDateTime"].RawDouble(), row["ResponseDateTime"].RawDouble());
    {
        RequestLogWriter::Batch batch(server_->LogWriter());
        refused = server_->InsertRequest("10.1.2.3", R"({"Action":"B","MobileNo":"98"}<EOF>)");
    }
    // The number follows straight on, and a batch without an answer still writes its row, with a
    // null response.
    EXPECT_EQ(refused, answered + 1);
    EXPECT_EQ(Row(refused)["Action"].ToText(), "B");
    EXPECT_TRUE(Row(refused)["ResponseJSON"].IsNull());

    auto other = std::make_unique<OtherWriter>(server_->cLogDatabaseFilePathName);
    other->Run("BEGIN IMMEDIATE;");
    {
        RequestLogWriter::Batch batch(server_->LogWriter());
        waited = server_->InsertRequest("10.1.2.3", R"({"Action":"C","MobileNo":"98"}<EOF>)");
        server_->UpdateRequest(waited, R"({"Status":2}<EOF>)");
    }
    // One waiting entry, not two: inside the batch the insert and the answer became one row.
    EXPECT_EQ(server_->LogWriter().Waiting(), 1u);
    EXPECT_TRUE(Row(waited).empty());
    other->Run("COMMIT;");
    other.reset();
    ASSERT_TRUE(RunUntil([&] { return server_->LogWriter().Waiting() == 0; }));
    EXPECT_EQ(Row(waited)["Action"].ToText(), "C");
    EXPECT_EQ(Row(waited)["ResponseJSON"].ToText(), R"({"Status":2})");
    EXPECT_TRUE(events_.lines.empty());
}

// Grouped, the rows of the batches of one pass wait in memory and are stored together as the
// pass ends; Committed follows, and also comes when another program's lock makes them wait.
TEST_F(RequestLog, GroupedRowsAreStoredTogetherAsThePassEnds) {
    EnsureApp();
    RequestLogWriter& log = server_->LogWriter();
    // Grouped, the rows of every batch are held until the pass ends; the counter below counts each
    // Committed signal.
    log.SetGrouped(true);
    int committed = 0;
    QObject::connect(&log, &RequestLogWriter::Committed, [&] { ++committed; });
    const std::vector<std::string> actions{"A", "B", "C"};
    std::vector<std::int32_t> ids;
    for (const std::string& action : actions) {
        RequestLogWriter::Batch batch(log);
        ids.push_back(server_->InsertRequest("10.1.2.3", R"({"Action":")" + action + R"(","MobileNo":"98"}<EOF>)"));
        if (action != "B") server_->UpdateRequest(ids.back(), R"({"Answer":")" + action + R"("}<EOF>)");
    }
    // Numbers are given out at once and in sequence though nothing is written yet.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{ids[0], ids[0] + 1, ids[0] + 2}));
    EXPECT_TRUE(log.Uncommitted());
    for (std::int32_t id : ids) EXPECT_TRUE(Row(id).empty());
    EXPECT_EQ(committed, 0);

    // The three rows are stored together, with one Committed, when the event loop ends the pass.
    ASSERT_TRUE(RunUntil([&] { return committed == 1; }));
    EXPECT_FALSE(log.Uncommitted());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Row(ids[i])["Action"].ToText(), actions[i]);
    EXPECT_EQ(Row(ids[0])["ResponseJSON"].ToText(), R"({"Answer":"A"})");
    EXPECT_TRUE(Row(ids[1])["ResponseJSON"].IsNull());
    EXPECT_EQ(Row(ids[2])["ResponseJSON"].ToText(), R"({"Answer":"C"})");

    auto other = std::make_unique<OtherWriter>(server_->cLogDatabaseFilePathName);
    other->Run("BEGIN IMMEDIATE;");
    std::int32_t waited = 0;
    {
        RequestLogWriter::Batch batch(log);
        waited = server_->InsertRequest("10.1.2.3", R"({"Action":"D","MobileNo":"98"}<EOF>)");
        server_->UpdateRequest(waited, R"({"Answer":"D"}<EOF>)");
    }
    // Commit called directly stores at once; under the lock the row moves to the waiting queue and
    // Committed is still raised, so the count is 2 right away.
    log.Commit();
    EXPECT_EQ(committed, 2);
    EXPECT_FALSE(log.Uncommitted());
    EXPECT_EQ(log.Waiting(), 1u);
    other->Run("COMMIT;");
    other.reset();
    ASSERT_TRUE(RunUntil([&] { return log.Waiting() == 0; }));
    EXPECT_EQ(Row(waited)["ResponseJSON"].ToText(), R"({"Answer":"D"})");
    EXPECT_TRUE(events_.lines.empty());
}

// Rows a run leaves waiting for a lock are moved in by the next run, in order and each once,
// also when a run moved them in but ended before it could let go of them (a crash between
// the two leaves them in the log and in their file).
TEST_F(RequestLog, RowsLeftWaitingAreMovedInByTheNextRunEachOnce) {
    EnsureApp();
    // The answered row Z is written before the lock, so it takes number 1.
    server_->UpdateRequest(server_->InsertRequest("10.1.2.3", R"({"Action":"Z","MobileNo":"98"}<EOF>)"),
                           R"({"Answer":"Z"}<EOF>)");
    auto other = std::make_unique<OtherWriter>(server_->cLogDatabaseFilePathName);
    other->Run("BEGIN EXCLUSIVE;");
    for (const std::string action : {"A", "B", "C"})
        server_->UpdateRequest(
            server_->InsertRequest("10.1.2.3", R"({"Action":")" + action + R"(","MobileNo":"98"}<EOF>)"),
            R"({"Answer":")" + action + R"("}<EOF>)");
    const std::string waiting = server_->LogWriter().WaitingFile();
    // Stop reports six kept entries, three rows and three answers, left in the waiting file.
    EXPECT_EQ(server_->LogWriter().Stop().kept, 6u);  // three rows, three answers
    server_.reset();
    other->Run("COMMIT;");
    other.reset();
    // The copy lets the second run start from the same waiting file, as if the first run had moved
    // the rows in and stopped before letting go of them.
    std::filesystem::copy_file(waiting, waiting + ".copy");

    std::vector<std::string> expected = {R"(1 Z {"Answer":"Z"})", R"(2 A {"Answer":"A"})",
                                               R"(3 B {"Answer":"B"})", R"(4 C {"Answer":"C"})"};
    // The first run moves the rows in from the waiting file; the second finds the file put back
    // while the rows are already stored, and must not add them again.
    for (int run = 1; run <= 2; ++run) {
        server_ = MakeSetup();
        RequestLogWriter& log = server_->LogWriter();
        ASSERT_TRUE(RunUntil([&] { return log.Waiting() == 0; })) << run;
        db::Connection c;
        c.Open(server_->cLogDatabaseFilePathName);
        db::Recordset rs;
        rs.Open("SELECT RequestID, [Action], ResponseJSON FROM LogData ORDER BY RequestID", c);
        std::vector<std::string> rows;
        for (; !rs.Eof(); rs.MoveNext())
            rows.push_back(rs["RequestID"].ToText() + " " + rs["Action"].ToText() + " " + rs["ResponseJSON"].ToText());
        EXPECT_EQ(rows, expected) << run;
        // The next number follows the rows moved in.
        EXPECT_EQ(server_->InsertRequest("10.1.2.3", R"({"Action":"N","MobileNo":"98"}<EOF>)"), 4 + run) << run;
        // N gets no answer, so its line ends after a space.
        expected.push_back(std::to_string(4 + run) + " N ");
        server_.reset();
        // Putting the waiting file back recreates the crash case for the second run.
        std::filesystem::copy_file(waiting + ".copy", waiting, std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(events_.lines.empty());
}
