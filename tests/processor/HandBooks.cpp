// A small set of books whose ledger and dashboard rows the tests write out by hand, so that a
// misread ordering rule cannot pass by being misread twice, in the handler and in the test.
#include <string>
#include <vector>

#include "ProcessorFixture.h"

namespace orv::ptest {

// A copy of the test-mode company (1 April 2004 to 31 March 2005) holding only these books.
// Group heads: debtors, cash and bank 2 (assets); creditors 1; sales 3; purchases 4.
//
//   branch type series no  date        lines (Sno: account amount)
//   02 BRE A 4             2004-04-09  1: HANDBANK +30    2: HAND01 -30
//   02 SAL A 7             2004-04-10  1: HAND01 +500     2: HANDSALE -500
//   01 BRE A 3             2004-04-10  1: HANDBANK +200   2: HAND01 -200
//   01 JOV A 1 (class 07)  2004-04-10  1: HAND01 +50      2: HANDEXP -50
//   01 SAL B 1             2004-04-10  1: HAND01 +100     2: HANDSALE -100
//   01 SAL C 1             2004-04-10  1: HAND01 0        2: HANDSALE 0
//   01 CPA A 2             2004-04-10  1: HANDEXP +40     2: HANDCASH -40
//   01 SAL A 10            2004-04-11  1: HAND01 +70      2: HANDSALE -70
//   01 SAL A 9             2004-04-11  1: HAND01 +20      2: HANDSALE -20
//   01 CRE A 5             2004-04-12  1: HANDCASH +300   2: HANDEXP -50   3: HAND01 -250 "Bill 12"
//   01 PUR A 1             2004-04-15  1: HANDPUR +80     2: HANDCRED -80
//
// Opening balances, branch 01: HAND01 100, HANDCASH 10, HANDCRED -5.
const std::string& ProcessorTest::HandBooks() {
    static const std::string folder = [] {
        struct Line {
            const char *branch, *type, *series, *no, *date, *classCode, *account;
            int amount;
            const char* narration;
        };
        const Line lines[] = {
            {"02", "BRE", "A", "4", "4/9/2004", "", "HANDBANK", 30, ""},
            {"02", "BRE", "A", "4", "4/9/2004", "", "HAND01", -30, ""},
            {"02", "SAL", "A", "7", "4/10/2004", "", "HAND01", 500, ""},
            {"02", "SAL", "A", "7", "4/10/2004", "", "HANDSALE", -500, ""},
            {"01", "BRE", "A", "3", "4/10/2004", "", "HANDBANK", 200, ""},
            {"01", "BRE", "A", "3", "4/10/2004", "", "HAND01", -200, ""},
            {"01", "JOV", "A", "1", "4/10/2004", "07", "HAND01", 50, ""},
            {"01", "JOV", "A", "1", "4/10/2004", "07", "HANDEXP", -50, ""},
            {"01", "SAL", "B", "1", "4/10/2004", "", "HAND01", 100, ""},
            {"01", "SAL", "B", "1", "4/10/2004", "", "HANDSALE", -100, ""},
            {"01", "SAL", "C", "1", "4/10/2004", "", "HAND01", 0, ""},
            {"01", "SAL", "C", "1", "4/10/2004", "", "HANDSALE", 0, ""},
            {"01", "CPA", "A", "2", "4/10/2004", "", "HANDEXP", 40, ""},
            {"01", "CPA", "A", "2", "4/10/2004", "", "HANDCASH", -40, ""},
            {"01", "SAL", "A", "10", "4/11/2004", "", "HAND01", 70, ""},
            {"01", "SAL", "A", "10", "4/11/2004", "", "HANDSALE", -70, ""},
            {"01", "SAL", "A", "9", "4/11/2004", "", "HAND01", 20, ""},
            {"01", "SAL", "A", "9", "4/11/2004", "", "HANDSALE", -20, ""},
            {"01", "CRE", "A", "5", "4/12/2004", "", "HANDCASH", 300, ""},
            {"01", "CRE", "A", "5", "4/12/2004", "", "HANDEXP", -50, ""},
            {"01", "CRE", "A", "5", "4/12/2004", "", "HAND01", -250, "Bill 12"},
            {"01", "PUR", "A", "1", "4/15/2004", "", "HANDPUR", 80, ""},
            {"01", "PUR", "A", "1", "4/15/2004", "", "HANDCRED", -80, ""},
        };
        const std::string f = CopyOf(demo::CompanyRole::TestMode);
        std::vector<std::string> sql;
        for (const char* table : {"FaAccountLedger", "FaAccountBalanceMaster", "FaItemLedger", "FaStockMaster", "FaOSReg",
                                  "FaSalesOrderRegister", "FaSalesOrderProducts", "FaSalesOrderSchedule",
                                  "FaPurchaseOrderRegister", "FaPurchaseOrderProducts", "FaPurchaseOrderSchedule"})
            sql.push_back(std::string("DELETE FROM ") + table);
        for (const char* account : {"'HAND01', 'Hand Debtor', 'G04'", "'HANDCASH', 'Hand Cash', 'G05'",
                                    "'HANDBANK', 'Hand Bank', 'G06'", "'HANDSALE', 'Hand Sales', 'G07'",
                                    "'HANDPUR', 'Hand Purchase', 'G08'", "'HANDEXP', 'Hand Discount', 'G09'",
                                    "'HANDCRED', 'Hand Creditor', 'G02'"})
            sql.push_back(std::string("INSERT INTO FaAccountMaster (AccountCode, AccountName, ParentGroupCode) VALUES (") +
                          account + ")");
        for (const char* opening : {"'HAND01', 100", "'HANDCASH', 10", "'HANDCRED', -5"})
            sql.push_back(std::string("INSERT INTO FaAccountBalanceMaster (AccountCode, OpeningBalance, BranchCode) "
                                      "VALUES (") + opening + ", '01')");
        int sno = 0;
        std::string document;
        for (const Line& l : lines) {
            const std::string key = std::string(l.branch) + l.type + l.series + l.no;
            sno = key == document ? sno + 1 : 1;
            document = key;
            sql.push_back(std::string("INSERT INTO FaAccountLedger (DocumentYear, BranchCode, DocumentType, SeriesCode, "
                                      "DocumentNo, Sno, AccountSno, DocumentDate, DocumentClassCode, AccountCode, "
                                      "ChequeNo, Narration, Amount) VALUES (2004, '") +
                          l.branch + "', '" + l.type + "', '" + l.series + "', '" + l.no + "', " + std::to_string(sno) +
                          ", " + std::to_string(sno) + ", #" + l.date + "#, '" + l.classCode + "', '" + l.account +
                          "', '', '" + l.narration + "', " + std::to_string(l.amount) + ")");
        }
        Change(f, sql);
        return f;
    }();
    return folder;
}

}  // namespace orv::ptest
