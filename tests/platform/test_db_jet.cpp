/*
 * Checks that Jet-dialect SQL run through Connection and Recordset over a SQLite file gives the
 * rows, errors and values Jet gives. JetTest writes the company script into a fresh temporary file
 * before each test and opens it. Run turns a statement into one rendered string per row through
 * Rows, so each expectation is a list compared in order. The case tables are looped over with
 * failures collected per case rather than stopping at the first. JetJoinChains builds its own
 * small database and compares the Connection's rows against SQLite evaluating the same bracketed
 * joins on a second handle.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DbFixture.h"
#include "JetFixture.h"
#include "JetRows.h"
#include "platform/RuntimeError.h"
#include "platform/db/Database.h"
#include "platform/db/jet/Schema.h"
#include "platform/db/jet/Translator.h"

using namespace orv;
using namespace orv::db;
using orv::dbtest::Rows;

namespace {

// Each test gets its own folder and freshly written database, so inserts and deletes in one test
// cannot change another's data. dir is declared before cn, so cn is destroyed first.
struct JetTest : ::testing::Test {
    dbtest::TempFolder dir;
    Connection cn;
    void SetUp() override {
        std::string file = dir.File("Orvandel.mdb");
        dbtest::WriteSqliteFile(file, dbtest::kCompanyScript);
        cn.Open(file);
    }
    // Any RuntimeError from opening the statement propagates out of Run; the error tests depend on
    // that to read the Jet number.
    std::vector<std::string> Run(const std::string& sql) {
        Recordset rs;
        rs.Open(sql, cn);
        return Rows(rs);
    }
};

// One translation check: what labels failures, and rows lists each expected row in the order
// returned, so a case without ORDER BY relies on the order the query yields.
struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> rows;
};

const std::string kGroupJoin =
    "LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
    "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON ";

// Each statement uses Jet rules SQLite does not share and must still return Jet's values. Examples
// are # date literals, even with blanks inside the #, and & treating Null as empty text unless
// every operand is Null, writing True as -1 and 1/3 as 0.333333333333333. / divides as reals, so
// 7/2 is 3.5, and ROUND halves to even on the decimal value, so ROUND(0.125, 2) is 0.12 yet
// ROUND(2.675, 2) is 2.68. Text is compared, matched by IN and LIKE, grouped and sorted without
// regard to case, also beyond ASCII.
const Case kCases[] = {
    {"True and False as values", "SELECT False AS Selected, Location FROM FolderLocations ",
     {"Selected=false, Location='D:\\Data'", "Selected=false, Location='D:\\Data2'"}},
    {"date literals, also with blanks and a time",
     "SELECT COUNT(*) AS N FROM FaAccountLedger WHERE DocumentDate >= # 05/01/2024 # AND "
     "DocumentDate <= #5/10/2024 23:59:59#",
     {"N=5&"}},
    {"balance part: nested parenthesised LEFT JOINs, IN, ROUND(SUM(ROUND())), ORDER BY IIF",
     "SELECT FaAccountGroupMaster.GroupType, ROUND(SUM(ROUND(OpeningBalance  + Month1Total + Month2Total, 2)), 2) "
     "AS Amount FROM FaAccountBalanceMaster LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
     "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON "
     "FaAccountBalanceMaster.AccountCode = FaAccountMaster.AccountCode WHERE FaAccountGroupMaster.GroupType IN "
     "('SA','PU') GROUP BY FaAccountGroupMaster.GroupType ORDER BY IIF(FaAccountGroupMaster.GroupType = 'SA', 1, 2) ",
     {"GroupType='SA', Amount=-1550.25@", "GroupType='PU', Amount=500@"}},
    {"UNION ALL whose first member keeps its ORDER BY, wrapped in a summary",
     "SELECT Summary.GroupType, ROUND(SUM(Summary.Amount), 2) AS Amount FROM ("
     "SELECT FaAccountGroupMaster.GroupType, SUM(Month1Total) AS Amount FROM FaAccountBalanceMaster "
     "LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
     "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON "
     "FaAccountBalanceMaster.AccountCode = FaAccountMaster.AccountCode WHERE FaAccountGroupMaster.GroupType IN "
     "('SA','PU') GROUP BY FaAccountGroupMaster.GroupType ORDER BY IIF(FaAccountGroupMaster.GroupType = 'SA', 1, 2) "
     "\r\nUNION ALL \r\n"
     "SELECT FaAccountGroupMaster.GroupType, ROUND(SUM(FaAccountLedger.Amount), 2) As Amount FROM FaAccountLedger "
     "LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
     "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON "
     "FaAccountLedger.AccountCode = FaAccountMaster.AccountCode WHERE FaAccountGroupMaster.GroupType IN "
     "('SA','PU') AND FaAccountLedger.DocumentDate >= #04/15/2024# AND FaAccountLedger.DocumentDate <= #07/10/2024# "
     "AND ( (False = False AND FaAccountLedger.DocumentDate >= #04/15/2024# AND FaAccountLedger.DocumentDate <= "
     "#04/30/2024# ) OR (False = False AND FaAccountLedger.DocumentDate >= #07/01/2024# AND "
     "FaAccountLedger.DocumentDate <= #07/10/2024# ) ) GROUP BY FaAccountGroupMaster.GroupType "
     ") AS Summary GROUP BY Summary.GroupType ORDER BY IIF(Summary.GroupType = 'SA', 1, 2) ",
     {"GroupType='SA', Amount=-1149@", "GroupType='PU', Amount=400@"}},
    {"a union's last ORDER BY sorts the whole union", "SELECT 'b' AS X UNION ALL SELECT 'a' AS X ORDER BY X",
     {"X='a'", "X='b'"}},
    {"IIF(IsNull(x) = False, x, '') over a LEFT JOIN; IN ignores case",
     "SELECT FaAccountMaster.AccountName, "
     "IIF(IsNull(FaAccountAddressMaster.PriceListCode) = False, FaAccountAddressMaster.PriceListCode, '') AS "
     "PriceListCode, IIF(IsNull(FaAccountAddressMaster.DiscPercentage) = False, "
     "FaAccountAddressMaster.DiscPercentage, 0) AS DiscPercentage FROM FaAccountMaster LEFT JOIN "
     "FaAccountAddressMaster ON FaAccountMaster.AccountCode = FaAccountAddressMaster.AccountCode WHERE "
     "FaAccountMaster.AccountCode IN ('d1', 'D3') ORDER BY FaAccountMaster.AccountCode",
     {"AccountName='Zeta Traders', PriceListCode='PL1', DiscPercentage=2.5#",
      "AccountName='Ølund Handel', PriceListCode='', DiscPercentage=0#"}},
    {"& counts Null as \"\" unless all are Null, numbers and dates as text",
     "SELECT Null & Null AS A, 'x' & Null AS B, 1.5 & '' AS C, 7 & 'x' AS D, #5/10/2024# & '' AS E, "
     "True & '' AS F, (1/3) & '' AS G",
     {"A=null, B='x', C='1.5', D='7x', E='2024-05-10', F='-1', G='0.333333333333333'"}},
    {"& of a number column and of currency", "SELECT '0' & StateCode AS StateCode, StartDate FROM Company",
     {"StateCode='07', StartDate=#2024-04-01#"}},
    {"& of currency", "SELECT Amount & '' AS C FROM FaAccountLedger WHERE Amount < -200 ORDER BY Amount",
     {"C='-300'", "C='-200.5'"}},
    {"credit period and due date joined to text, Null counting as \"\"",
     "SELECT (FaOSReg.CreditPeriod & ' - ' & DateAdd('d', FaOSReg.CreditPeriod, FaOSReg.DocumentDate)) AS "
     "CrpDueDate FROM FaAccountMaster LEFT JOIN FaOSReg ON FaAccountMaster.AccountCode = FaOSReg.AccountCode "
     "WHERE FaAccountMaster.AccountCode IN ('D2', 'D1') AND (FaOSReg.DocumentNo = 'P1' OR FaOSReg.DocumentNo IS NULL) "
     "ORDER BY FaAccountMaster.AccountCode",
     {"CrpDueDate='10 - 2024-05-11'", "CrpDueDate=' - '"}},
    {"due date and overdue days: DateAdd, DateDiff, IIF with a no-date literal",
     "SELECT FaOSReg.DocumentNo, IIF(FaOSReg.Amount > 0, DateAdd('d', FaOSReg.CreditPeriod, "
     "IIF(FaOSReg.DocumentType IN ('PUR','EXP','SNT') AND FaOSReg.BillDate <> #12/30/1899#, FaOSReg.BillDate, "
     "FaOSReg.DocumentDate)), #12/30/1899#) AS DueDate, IIF(FaOSReg.Amount > 0, DateDiff('d', DateAdd('d', "
     "FaOSReg.CreditPeriod, IIF(FaOSReg.DocumentType IN ('PUR','EXP','SNT') AND FaOSReg.BillDate <> #12/30/1899#, "
     "FaOSReg.BillDate, FaOSReg.DocumentDate)), #05/20/2024#), 0) AS OverDue FROM FaOSReg WHERE "
     "FaOSReg.AccountCode = 'D1' ORDER BY FaOSReg.DocumentNo",
     {"DocumentNo='I1', DueDate=#2024-05-06#, OverDue=14&", "DocumentNo='P1', DueDate=#2024-05-10#, OverDue=10&",
      "DocumentNo='S1', DueDate=#2024-05-30#, OverDue=-10&"}},
    {"company year: DateAdd by years (also negative), a date minus a number",
     "SELECT IIF(#05/20/2024# >= DateAdd('yyyy', 1, Company.StartDate) AND DateAdd('yyyy', 1, Company.StartDate) < "
     "Company.LastDate, Company.LastDate, DateAdd('yyyy', 1, Company.StartDate) - 1) AS LastDate, "
     "DateAdd('yyyy', -1, Company.StartDate) AS PrevStart, DateAdd('d', -1, Company.StartDate) AS DayBefore, "
     "DateAdd('yyyy', 1, #2/29/2024#) AS Leap FROM Company",
     {"LastDate=#2025-03-31#, PrevStart=#2023-04-01#, DayBefore=#2024-03-31#, Leap=#2025-02-28#"}},
    {"date arithmetic", "SELECT #5/10/2024# - 1 AS A, #5/10/2024# - #5/1/2024# AS B, #5/10/2024 12:00:00# + 1 AS C",
     {"A=#2024-05-09#, B=9#, C=#2024-05-11 12:00:00#"}},
    {"ROUND half to even on the decimal value, / as real division, ABS",
     "SELECT ROUND(0.125, 2) AS A, ROUND(2.675, 2) AS B, ROUND(-0.125, 2) AS C, ROUND(2.5, 0) AS D, ROUND(3.5) AS E, "
     "ROUND(0.135, 2) AS F, 7/2 AS G, ABS(-3) AS H, ROUND(7, 2) AS I",
     {"A=0.12#, B=2.68#, C=-0.12#, D=2#, E=4#, F=0.14#, G=3.5#, H=3&, I=7&"}},
    {"TOP 1 with ORDER BY, text equality ignoring case",
     "SELECT TOP 1 RequestID FROM LogData WHERE Action = 'login' ORDER BY RequestID DESC ", {"RequestID=3&"}},
    {"DateValue keeps whole days; a date and time column",
     "SELECT LogData.RequestID, LogData.RequestDateTime, 'Click Button' AS RequestAndResponse FROM LogData WHERE "
     "DateValue(LogData.RequestDateTime) >= #05/10/2024# AND DateValue(LogData.RequestDateTime) <= #05/10/2024# "
     "ORDER BY LogData.RequestDateTime DESC ",
     {"RequestID=2&, RequestDateTime=#2024-05-10 18:00:00#, RequestAndResponse='Click Button'",
      "RequestID=1&, RequestDateTime=#2024-05-10 06:00:00#, RequestAndResponse='Click Button'"}},
    {"rights phrase: EXISTS, NOT EXISTS and TOP 1 in correlated subqueries; ORDER BY ignores case",
     "SELECT FaAccountMaster.AccountCode FROM FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
     "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode WHERE FaAccountGroupMaster.GroupType = "
     "'SD' AND ( EXISTS (SELECT TOP 1 FaAccountBranchRights.AccountCode FROM FaAccountBranchRights WHERE "
     "FaAccountBranchRights.AccountCode = FaAccountMaster.AccountCode AND FaAccountBranchRights.BranchCode IN ('b1')) "
     "OR NOT EXISTS (SELECT TOP 1 FaAccountBranchRights.AccountCode FROM FaAccountBranchRights WHERE "
     "FaAccountBranchRights.AccountCode = FaAccountMaster.AccountCode)  ) ORDER BY FaAccountMaster.AccountName",
     {"AccountCode='D3'", "AccountCode='D1'"}},
    {"LIKE with % ignores case, also beyond ASCII",
     "SELECT AccountName FROM FaAccountMaster WHERE AccountName LIKE 'ALPHA%' OR AccountName LIKE 'ølund%' "
     "ORDER BY AccountName",
     {"AccountName='alpha stores'", "AccountName='Ølund Handel'"}},
    {"NOT LIKE and NOT IN", "SELECT AccountCode FROM FaAccountMaster WHERE ParentGroupCode NOT IN ('g1','G2','G4') "
                           "AND AccountName NOT LIKE '%TRADERS' ORDER BY AccountCode",
     {"AccountCode='D2'", "AccountCode='D3'"}},
    {"ORDER BY text ignores case", "SELECT AccountName FROM FaAccountMaster WHERE ParentGroupCode = 'g3' ORDER BY AccountName",
     {"AccountName='alpha stores'", "AccountName='Ølund Handel'", "AccountName='Zeta Traders'"}},
    {"GROUP BY and ORDER BY an expression ignore case",
     "SELECT COUNT(*) AS N FROM FaAccountLedger WHERE Left(DocumentType, 3) IN ('inv', 'JOV') "
     "GROUP BY Left(FaAccountLedger.DocumentType, 3) ORDER BY Left(FaAccountLedger.DocumentType, 3) DESC",
     {"N=1&", "N=3&"}},
    {"a comparison of joined texts ignores case",
     "SELECT FaAccountLedger.AccountCode FROM FaAccountLedger WHERE "
     "(FaAccountLedger.DocumentType & FaAccountLedger.DocumentClassCode) = 'JOV07'",
     {"AccountCode='D1'"}},
    {"Left(x, 4) IN (...) ignores case",
     "SELECT FaGSTMaster.GSTCode FROM FaGSTMaster WHERE Left(FaGSTMaster.GSTCategory, 4) IN ('CGST','SGST','UGST') "
     "ORDER BY FaGSTMaster.GSTCode",
     {"GSTCode='G5'", "GSTCode='S5'"}},
    {"RIGHT JOIN onto a bracketed join chain",
     "SELECT Schedule.DocumentNo, Products.ItemCode, ItemMaster.ItemName, Schedule.DeliveryDate, Register.AccountCode "
     "FROM ((FaSalesOrderProducts AS Products LEFT JOIN FaItemMaster AS ItemMaster ON Products.ItemCode = "
     "ItemMaster.ItemCode) LEFT JOIN FaSalesOrderRegister AS Register ON Products.DocumentNo = Register.DocumentNo) "
     "RIGHT JOIN FaSalesOrderSchedule AS Schedule ON Products.DocumentNo = Schedule.DocumentNo AND "
     "Products.ItemCode = Schedule.ItemCode AND Products.ItemSno = Schedule.ItemSno "
     "WHERE Products.Cancelled = False OR Products.Cancelled IS NULL ORDER BY Schedule.DeliveryDate, Schedule.DocumentNo",
     {"DocumentNo='O1', ItemCode='I1', ItemName='Bolt', DeliveryDate=#2024-05-25#, AccountCode='D1'",
      "DocumentNo='O1', ItemCode='I1', ItemName='Bolt', DeliveryDate=#2024-06-05#, AccountCode='D1'",
      "DocumentNo='O9', ItemCode=null, ItemName=null, DeliveryDate=#2024-06-05#, AccountCode=null"}},
    {"a derived table joined to its table",
     "SELECT FaOSReg.DocumentNo, ROUND(FaOSReg.PendingAmount - IIF(IsNull(OSAdj.Amount) = False, OSAdj.Amount, 0), 2) "
     "AS Pending FROM FaOSReg LEFT JOIN (SELECT FaOSReg.DocumentNo, ROUND(SUM(FaOSReg.Amount), 2) AS Amount FROM "
     "FaOSReg WHERE FaOSReg.DocumentType = 'INV' GROUP BY FaOSReg.DocumentNo) AS OSAdj ON FaOSReg.DocumentNo = "
     "OSAdj.DocumentNo WHERE FaOSReg.AccountCode = 'D1' ORDER BY FaOSReg.DocumentNo",
     {"DocumentNo='I1', Pending=-200@", "DocumentNo='P1', Pending=500@", "DocumentNo='S1', Pending=50@"}},
    {"a derived table opening a bracketed join chain",
     "SELECT S.AccountCode, FaAccountMaster.AccountName, IIF(IsNull(FaAccountAddressMaster.Place), '', "
     "FaAccountAddressMaster.Place) AS Place, S.Amount FROM ((SELECT FaAccountLedger.AccountCode, "
     "ROUND(SUM(FaAccountLedger.Amount), 2) AS Amount FROM FaAccountLedger WHERE FaAccountLedger.AccountCode IN "
     "('D1','A2') GROUP BY FaAccountLedger.AccountCode) AS S LEFT JOIN FaAccountMaster ON S.AccountCode = "
     "FaAccountMaster.AccountCode) LEFT JOIN FaAccountAddressMaster ON S.AccountCode = "
     "FaAccountAddressMaster.AccountCode ORDER BY FaAccountMaster.AccountName ",
     {"AccountCode='A2', AccountName='Purchase Account', Place='', Amount=150@",
      "AccountCode='D1', AccountName='Zeta Traders', Place='Pune', Amount=75@"}},
    {"a bracketed union as a derived table",
     "SELECT U.X FROM ((SELECT 'b' AS X) UNION ALL (SELECT 'a' AS X)) AS U ORDER BY U.X", {"X='a'", "X='b'"}},
    {"SELECT without FROM", "SELECT 0 AS DocumentYear, 'Total' AS DocumentNo, #12/30/1899# AS DocumentDate, "
                            "12.5 AS Quantity, 1 AS Per",
     {"DocumentYear=0&, DocumentNo='Total', DocumentDate=#1899-12-30#, Quantity=12.5#, Per=1&"}},
    {"alias.* typed by the schema",
     "SELECT Register.*, IIF(IsNull(Register.DocumentDate), #12/30/1899#, Register.DocumentDate) AS D "
     "FROM FaSalesOrderRegister AS Register WHERE Register.DocumentNo = 'O1'",
     {"DocumentNo='O1', AccountCode='D1', DocumentDate=#2024-05-10#, D=#2024-05-10#"}},
    {"bracketed names", "SELECT [Order Details].[Qty] AS [Quantity Ordered], [Action] FROM [Order Details], LogData "
                        "WHERE [RequestID] = 2",
     {"Quantity Ordered=5%, Action='DashBoard'"}},
    {"nothing inside quotes is rewritten",
     "SELECT 'a & b #1/1/2020# IIF(x) [y] True ''q'' -- % \"' AS T, \"dq 'x' \"\" #\" AS U",
     {"T='a & b #1/1/2020# IIF(x) [y] True 'q' -- % \"', U='dq 'x' \" #'"}},
    {"Yes/No column and a comparison come back as Boolean",
     "SELECT NonAccountingGroup, (AccountHead > 2) AS Big FROM FaAccountGroupMaster WHERE AccountGroupCode = 'g1' "
     "AND NonAccountingGroup = False",
     {"NonAccountingGroup=false, Big=true"}},
    {"Chr and text joins", "SELECT 'a' & Chr(13) & Chr(10) & 'b' AS T", {"T='a\r\nb'"}},
};

// Each case is wrapped in its own try, so a statement that throws is reported with its Jet number
// and description, and the loop goes on to the remaining cases instead of ending the test.
TEST_F(JetTest, QueriesKeepJetMeaning) {
    for (const auto& c : kCases) {
        try {
            EXPECT_EQ(Run(c.sql), c.rows) << c.what;
        } catch (const RuntimeError& e) {
            ADD_FAILURE() << c.what << ": error " << e.Number() << " " << e.Description();
        }
    }
}

TEST_F(JetTest, ErrorsHaveNumbersAndNeverQuoteTheStatement) {
    struct ErrorCase { const char* sql; long number; };
    // The statements fail in different ways: division by zero on a literal and on a column value,
    // an unknown function, a missing table, an unclosed string, an impossible date literal, too
    // few IIF arguments, an unknown DateAdd interval, an unknown column and text after the
    // statement. Each carries SECRET only inside its SQL.
    const ErrorCase cases[] = {
        {"SELECT 1/0 AS X, 'SECRET' AS P", 11},
        {"SELECT FaAccountLedger.Amount / 0 AS X FROM FaAccountLedger WHERE AccountCode <> 'SECRET'", 11},
        {"SELECT Nope('SECRET') AS X", 3085},
        {"SELECT * FROM Missing WHERE Password = 'SECRET'", 3078},
        {"SELECT Password FROM stdUsers WHERE UserID = 'SECRET", 3075},
        {"SELECT #13/45/2024# AS D, 'SECRET' AS P", 3075},
        {"SELECT IIF(1, 'SECRET') AS X", 3075},
        {"SELECT DateAdd('zz', 1, #1/1/2024#) AS X, 'SECRET' AS P", 5},
        {"SELECT AccountCode FROM FaAccountMaster WHERE Password = 'SECRET'", 3061},
        {"SELECT AccountCode FROM FaAccountMaster WHERE AccountCode = 'SECRET' GARBAGE", 3075},
    };
    // Run returning at all counts as a failure, since every listed statement must throw.
    for (const auto& c : cases) {
        try {
            Run(c.sql);
            ADD_FAILURE() << c.sql;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.sql << ": " << e.Description();
            // npos means no part of the SQL, including its literals, made it into the description,
            // whichever stage raised the error.
            EXPECT_EQ(e.Description().find("SECRET"), std::string::npos) << e.Description();
        }
    }
}

// Found by fuzzing: a date beyond Jet's calendar (1 Jan 100 to 31 Dec 9999) was turned into
// days and parts unchecked. Jet's answer is its overflow error, wherever the date is read or
// written as text; a number beyond what a function's argument can be is an invalid argument.
TEST_F(JetTest, DatesAndNumbersBeyondTheirKindAreJetsErrors) {
    struct ErrorCase { const char* sql; long number; };
    // Overflow is tied to the date, not to the size of the number: one day past the last calendar
    // day, or before the first, already overflows, just as adding 6E88 days does. A huge value
    // given as the date to DateAdd, DateDiff or DateValue also overflows. The same value as
    // DateAdd's count, ROUND's digits or Chr's code is an invalid procedure call instead. Adding &
    // to a case makes the date become text, which must fail the same way.
    const ErrorCase cases[] = {
        {"SELECT #5/1/2# + 6E88 & 6 AS T", err::Overflow},
        {"SELECT #5/1/2# + 6E88 AS D", err::Overflow},
        {"SELECT #5/1/2# - 6E88 & '' AS T", err::Overflow},
        {"SELECT #12/31/9999# + 1 & '' AS T", err::Overflow},
        {"SELECT #1/1/100# - 1 AS D", err::Overflow},
        {"SELECT DocumentDate + 1E300 AS D FROM FaAccountLedger", err::Overflow},
        {"SELECT DateAdd('d', 1, 6E88) AS D", err::Overflow},
        {"SELECT DateAdd('m', 1, -1E300) AS D", err::Overflow},
        {"SELECT DateDiff('d', #1/1/2024#, 1E300) AS N", err::Overflow},
        {"SELECT DateValue(6E88) AS D", err::Overflow},
        {"SELECT DateValue('1E300') AS D", err::Overflow},
        {"SELECT DateAdd('d', 1E300, #1/1/2024#) AS D", err::InvalidProcedureCall},
        {"SELECT ROUND(1.5, 1E300) AS R", err::InvalidProcedureCall},
        {"SELECT ROUND(1.5, -1E300) AS R", err::InvalidProcedureCall},
        {"SELECT Chr(1E300) AS C", err::InvalidProcedureCall},
        {"SELECT Chr(-1E300) AS C", err::InvalidProcedureCall},
    };
    // A statement that returns instead of throwing is reported with its first row, or no row, so
    // the failure shows what came back.
    for (const auto& c : cases) {
        try {
            const auto rows = Run(c.sql);
            ADD_FAILURE() << c.sql << " gave " << (rows.empty() ? "no row" : rows[0]);
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), c.number) << c.sql << ": " << e.Description();
        }
    }
    // The ends of the calendar themselves are dates.
    EXPECT_EQ(Run("SELECT #12/31/9999 23:59:59# & '' AS T, #1/1/100# + 0 AS D"),
              std::vector<std::string>{"T='9999-12-31 23:59:59', D=#0100-01-01#"});
    // Stepping back one day lands exactly on the first day, and DateValue drops the half-day
    // fraction of the number, leaving the last day with no time.
    EXPECT_EQ(Run("SELECT DateAdd('d', -1, #1/2/100#) AS D, DateValue(2958465.5) AS E"),
              std::vector<std::string>{"D=#0100-01-01#, E=#9999-12-31#"});
}

// Register.* yields the register's three columns, DocumentNo among them, and the alias adds a
// fourth with the same name; the two must stay separate fields.
TEST_F(JetTest, TheAliasedColumnWinsOverASameNamedOne) {
    Recordset rs;
    rs.Open("SELECT Register.*, 'X' AS DocumentNo FROM FaSalesOrderRegister AS Register WHERE Register.DocumentNo = 'O1'",
            cn);
    EXPECT_EQ(rs.FieldCount(), 4);
    // Lookup by name ignores case and, between the two DocumentNo fields, picks the aliased one;
    // by position, field 0 still holds the table's value.
    EXPECT_EQ(rs["documentno"].RawString(), "X");
    EXPECT_EQ(rs.FieldValue(0).RawString(), "O1");
}

// Writes a request with a time literal, finds it again by that same literal, then updates and
// deletes it by its id, so a date and time must compare equal after a round trip through storage.
TEST_F(JetTest, RequestLogInsertFindsItsRowByTheSameTime) {
    const std::string time = "#05/11/2024 13:05:07#";
    // Execute returns the number of rows touched; the doubled quote in '9''8' stores one quote,
    // and the WHERE below must match it the same way.
    EXPECT_EQ(cn.Execute("INSERT INTO LogData (RequestDateTime, [Action], MobileNo, RequestJSON) VALUES (" + time +
                         ", 'Login', '9''8', '{\"Password\":\"x\"}') "),
              1);
    Recordset rs;
    // Newest matching row first, so the id found must be the one LastInsertId reports for the
    // insert.
    rs.Open("SELECT TOP 1 RequestID FROM LogData WHERE RequestDateTime = " + time +
                " AND Action = 'Login' AND MobileNo = '9''8' ORDER BY RequestID DESC ",
            cn);
    // Stops here if the row was not found, since reading RequestID from an empty set would be
    // meaningless.
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["RequestID"].ToLong(), cn.LastInsertId());
    rs.Close();
    EXPECT_EQ(cn.Execute("UPDATE LogData SET ResponseDateTime = #05/11/2024 13:05:08#, ResponseJSON = 'a''b' WHERE "
                         "RequestID = " + std::to_string(cn.LastInsertId())),
              1);
    // Id 4 assumes the script's log rows stop at 3; the result also shows that 'a''b' was stored
    // as a'b.
    EXPECT_EQ(Run("SELECT ResponseDateTime, ResponseJSON FROM LogData WHERE RequestID = 4"),
              std::vector<std::string>{"ResponseDateTime=#2024-05-11 13:05:08#, ResponseJSON='a'b'"});
    // DELETE * is the Jet form; a count of 1 confirms the inserted row was the only one past id 3.
    EXPECT_EQ(cn.Execute("DELETE * FROM LogData WHERE RequestID > 3"), 1);
}

// Document lines paired with the other lines of their document, and accounts: a document
// with one line, lines whose account is missing or Null, a line without document, an
// account without code and one without group.
const char* kPairingScript = R"(
CREATE TABLE Line (Doc TEXT COLLATE JETTEXT, Sno INTEGER, Acct TEXT COLLATE JETTEXT, Amt INTEGER);
INSERT INTO Line VALUES ('D1',1,'a1',10), ('D1',2,'A2',-10), ('D2',1,'a1',5), ('d3',1,'X9',7), ('D3',2,NULL,-7),
  (NULL,1,'a1',3);
CREATE TABLE Acct (Code TEXT COLLATE JETTEXT, Grp TEXT COLLATE JETTEXT);
INSERT INTO Acct VALUES ('A1','CH'), ('a2','SD'), (NULL,'ZZ'), ('A3',NULL), ('A4','ch');
)";

// One shape of nested LEFT JOIN: the clause is run both translated and as SQLite reads it, and
// flattened says which way the translator must write it.
struct PairingCase {
    const char* what;
    const char* join;  // the FROM clause
    // true when the translated SQL must no longer contain 'JOIN (', meaning the bracketed right
    // side became part of a flat chain.
    bool flattened;
};

// A LEFT JOIN (B LEFT JOIN C ON p) ON q is written as a chain only where that keeps every
// row; every shape must give the rows SQLite gives for the bracketed text.
const PairingCase kPairingCases[] = {
    {"lines paired with their document's other lines",
     "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Acct = C2.Code) ON Line.Doc = L2.Doc AND "
     "Line.Sno <> L2.Sno", true},
    {"p compares a B column with a constant",
     "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Amt < 0 AND C2.Code = L2.Acct) ON Line.Doc = L2.Doc",
     true},
    {"p asks for a B column that is not Null",
     "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Acct IS NOT NULL AND C2.Grp = 'CH') ON "
     "Line.Doc = L2.Doc", true},
    {"chains on both sides, C itself a chain",
     "(Line LEFT JOIN Acct ON Line.Acct = Acct.Code) LEFT JOIN (Line AS L2 LEFT JOIN (Acct AS C2 LEFT JOIN "
     "Acct AS C3 ON C2.Grp = C3.Grp) ON L2.Acct = C2.Code) ON Line.Doc = L2.Doc AND Line.Sno <> L2.Sno", true},
    {"q reads C", "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Acct = C2.Code) ON Line.Doc = L2.Doc AND "
                  "C2.Grp <> 'SD'", false},
    {"p holds for a Null B",
     "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON (L2.Acct IS NULL) = (C2.Code IS NULL)) ON "
     "Line.Doc = L2.Doc", false},
    {"p is an OR", "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Acct = C2.Code OR C2.Grp = 'ZZ') ON "
                   "Line.Doc = L2.Doc", false},
    {"p asks for a B column that is Null",
     "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Acct IS NULL) ON Line.Doc = L2.Doc", false},
    {"an unqualified name that may be C's",
     "Line LEFT JOIN (Line AS L2 LEFT JOIN Acct AS C2 ON L2.Acct = C2.Code) ON Line.Doc = L2.Doc AND Grp = 'CH'",
     false},
    {"an inner join in the brackets",
     "Line LEFT JOIN (Line AS L2 INNER JOIN Acct AS C2 ON L2.Acct = C2.Code) ON Line.Doc = L2.Doc", false},
    {"a master looked up by the lines",
     "Line LEFT JOIN (Acct AS L2 LEFT JOIN Acct AS C2 ON L2.Grp = C2.Grp) ON Line.Acct = L2.Code", false},
};

// Renders Null as null to match the SQLite side, where a NULL column comes back as a null text
// pointer and is written null.
std::string Shown(const Variant& v) { return v.IsNull() ? "null" : v.ToString(); }

// Both row lists are sorted before comparing, since neither statement has ORDER BY. The expected
// rows come from SQLite running the untranslated bracketed text on a second, read-only handle; the
// actual rows come from the Connection after translation.
TEST(JetJoinChains, FlatteningKeepsEveryRow) {
    dbtest::TempFolder dir;
    std::string file = dir.File("pairs.db");
    dbtest::WriteSqliteFile(file, kPairingScript);
    Connection cn;
    cn.Open(file);
    sqlite3* raw = nullptr;
    // A second handle on the same file, opened read-only, evaluates the bracketed joins as SQLite
    // understands them.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The extensions are added before the schema is read or any statement is prepared. The
    // script's columns are declared with COLLATE JETTEXT, and SQLite rejects statements that use a
    // collation it does not know.
    RegisterSqliteExtensions(raw);
    auto schema = jet::Schema::Of(raw);
    for (const auto& c : kPairingCases) {
        // L2.* brings every column of the inner copy and C2.Grp one of the innermost table, so a
        // row dropped, duplicated or wrongly filled with Null by flattening changes the text.
        std::string sql = std::string("SELECT Line.Doc, Line.Sno, L2.*, C2.Grp FROM ") + c.join;
        std::vector<std::string> expected;
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << c.what;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                // Columns are joined with '|', and a NULL, given as a null pointer, is written
                // null, so each row becomes one comparable string.
                row += (i ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : "null");
            }
            expected.push_back(row);
        }
        sqlite3_finalize(st);
        Recordset rs;
        rs.Open(sql, cn);
        std::vector<std::string> got;
        for (; !rs.Eof(); rs.MoveNext()) {
            std::string row;
            for (int i = 0; i < rs.FieldCount(); ++i) row += (i ? "|" : "") + Shown(rs.FieldValue(i));
            got.push_back(row);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.what;
        // Rows alone cannot tell whether flattening happened, so the translation is inspected too:
        // a flattened chain leaves no 'JOIN (' behind, and that must match the case's flattened
        // flag exactly.
        std::string translated = jet::Translator::TranslateUncached(sql, *schema, raw).sql;
        EXPECT_EQ(translated.find("JOIN (") == std::string::npos, c.flattened) << c.what << ": " << translated;
    }
    sqlite3_close(raw);
}

}  // namespace
