// Request values that try to break out of their SQL literal, fill placeholders, act as
// wildcards, overflow or leave ASCII: each gets an ordinary answer.
#include "ProcessorFixture.h"

#include <cctype>

#include "processor/clsClient.h"

using namespace orv;
using namespace orv::ptest;

namespace {

using Texts = std::vector<std::string>;

const Texts& HostileValues() {
    static const Texts values = {
        "O'Brien", "'", "''", "x' OR '1'='1", "'; DROP TABLE FaItemMaster; --", "@pStateCode", "@pItemCode'",
        "%", "_", "[", "a\\b\"c", "\t\r\n", "Müller Ümit €", "日本語", std::string(100000, 'x'),
        std::string(20000, '\''),
    };
    return values;
}

// A request with one hostile member, and whether the answer is a success or a refusal by a
// step (never a run-time error of the handler's own SQL).
struct Probe {
    Fields request;
    const char* member;
    const char* stepMessage;  // "" for a success
};

}  // namespace

TEST_F(ProcessorTest, HostileValuesGiveOrdinaryAnswers) {
    const Probe probes[] = {
        {{{"Action", "BranchList"}}, "Initials", ""},
        {{{"Action", "StoreList"}}, "Initials", ""},
        {{{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}}, "Initials", ""},
        {{{"Action", "PartyList"}, {"FieldName", "PartyCode"}}, "GroupType", ""},
        {{{"Action", "PartyList"}, {"GroupType", "SD"}}, "FieldName", ""},
        {{{"Action", "SalesmanList"}}, "Initials", ""},
        {{{"Action", "AgentList"}}, "Initials", ""},
        {{{"Action", "SeriesList"}, {"DocumentType", "INV"}}, "Initials", ""},
        {{{"Action", "SeriesList"}}, "DocumentType", ""},
        {{{"Action", "ItemList"}}, "Initials", ""},
        {{{"Action", "ItemList"}, {"UserID", "CLERK"}, {"Password", "clerk123"}}, "StoreCode", ""},
        {{{"Action", "PartyDetail"}}, "AccountCode", ""},
        {{{"Action", "PartyDetail"}, {"AccountCode", "D0001"}}, "BranchCode", "Unable to Get Branch Information."},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}}, "ItemCode", ""},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0001"}}, "GSTSupplyType", ""},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0001"}}, "DocumentType", ""},
        {{{"Action", "ItemDetail"}, {"ItemCode", "I0001"}}, "AccountCode", "Unable to get Party Information for Item Detail."},
        {{{"Action", "SupplyTypes"}}, "AccountCode", "Unable to get Party Information for GST Supply Types."},
        {{{"Action", "GSTList"}}, "Initials", ""},
        {{{"Action", "GSTList"}}, "FieldName", ""},
        {{{"Action", "GSTList"}}, "GSTSupplyType", ""},
        {{{"Action", "GSTDetail"}}, "GSTCode", ""},
        {{{"Action", "SalesmanList"}}, "UserID", "User doesn't exist or Locked."},
        {{{"Action", "GSTDetail"}}, "Password", "User doesn't exist or Locked."},
    };
    for (const Probe& p : probes) {
        for (const std::string& value : HostileValues()) {
            Fields request = p.request;
            request.emplace_back(p.member, value);
            const std::string what = request[0].second + " " + p.member + "=" + value.substr(0, 30);
            const std::string text = Raw(request);
            ASSERT_TRUE(text.ends_with("}<EOF>")) << what;
            JsonObject answer;
            answer.Load(text);
            const std::string message = answer.StringOf("Message");
            if (std::string(p.stepMessage).empty()) {
                EXPECT_EQ(answer.IntOf("Status"), 1) << what << "\n" << message.substr(0, 300);
            } else {
                EXPECT_EQ(answer.IntOf("Status"), 0) << what;
                EXPECT_NE(message.find("\r\n" + std::string(p.stepMessage) + "\r\n"), std::string::npos)
                    << what << "\n" << message.substr(0, 300);
                EXPECT_EQ(message.find("\r\nError "), std::string::npos) << what << "\n" << message.substr(0, 300);
            }
        }
    }
    // Nothing was run but the queries: the item master is still there.
    EXPECT_EQ(Rows(Ask({{"Action", "ItemList"}})).size(), Rows(Ask({{"Action", "ItemList"}, {"Initials", "%"}})).size());
}

TEST_F(ProcessorTest, QuotesAndAccentsAreMatchedLiterally) {
    EXPECT_EQ(Rows(Ask({{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}, {"Initials", "d'sou"}})),
              Texts{R"({"ActCd":"D0004","ActNm":"D'Souza Brothers"})"});
    EXPECT_EQ(Members(Ask({{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}, {"Initials", "CAFÉ"}}),
                      "ActNm"),
              Texts{"Café Corner Stores(Pune)"});
    EXPECT_EQ(Members(Ask({{"Action", "ItemList"}, {"Initials", "Men's"}}), "ItmCd"), Texts{"I0008"});
    // An unknown action keeps its text in the answer, whatever it holds.
    const std::string odd = "Dash'Board \"€\" " + std::string(5000, '@');
    JsonObject answer = Ask({{"Action", odd}, {"MobileNo", "+91 'x'"}});
    EXPECT_EQ(answer.StringOf("Action"), odd);
    EXPECT_EQ(answer.StringOf("MobileNo"), "+91 'x'");
    EXPECT_EQ(answer.StringOf("Message"), "Improper Action.");
}

// Found by fuzzing: a request value holding the end marker (sent as "\u003cEOF\u003e") came
// back in the answer as it was, so the peer would cut the answer at that marker.
TEST_F(ProcessorTest, AnEchoedEndMarkerLeavesTheAnswerOneFrame) {
    JsonObject request;
    request.Load(R"({"Action":"\u003cEOF\u003e","MobileNo":"98\u003ceof>","Initials":"a<EOF"})");
    for (const std::string& action : {request.StringOf("Action"), std::string("ItemList")}) {
        const std::string text = Raw({{"Action", action}, {"MobileNo", request.StringOf("MobileNo")},
                                      {"Initials", request.StringOf("Initials")}});
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper.find("<EOF>"), text.size() - 5) << text.substr(0, 300);
        JsonObject answer;
        ASSERT_EQ(answer.Load(text), 1);
        EXPECT_EQ(answer.StringOf("Action"), action);
        EXPECT_EQ(answer.StringOf("MobileNo"), "98<eof>");
    }
}

// Codes that begin with "@", as a placeholder does, name their rows as any code does: a
// document, a voucher, an account, an item, a store and a GST code renamed to such a text is
// answered as it was under its old code, in every action that takes it from the request.
TEST_F(ProcessorTest, CodesThatBeginWithAnAtSignAreFound) {
    const std::string folder = CopyOf();
    const std::string dates = Query(folder, "SELECT StartDate, LastDate FROM Company").at(0);  // "start|last"
    const std::vector<std::string> company = {dates.substr(0, dates.find('|')), dates.substr(dates.find('|') + 1)};
    const Fields year{{"FolderName", folder}, {"StartDate", company.at(0)}, {"LastDate", company.at(1)}};
    // OLD and NEW stand for the code before and after the renaming.
    std::vector<std::string> document, documentBranch, voucher, voucherBranch, account, item, store;
    for (const char* table : {"FaSalesInvoiceRegister", "FaSalesInvoiceProducts", "FaGSTRegister"}) {
        document.push_back(std::string("UPDATE ") + table +
                           " SET DocumentNo = 'NEW' WHERE DocumentType = 'INV' AND DocumentNo = 'OLD'");
        documentBranch.push_back(std::string("UPDATE ") + table +
                                 " SET BranchCode = 'NEW' WHERE DocumentType = 'INV' AND DocumentNo = '1' AND "
                                 "BranchCode = 'OLD'");
    }
    documentBranch.push_back("UPDATE FaBranchMaster SET BranchCode = 'NEW' WHERE BranchCode = 'OLD'");
    for (const char* table : {"FaAccountLedger", "FaOSReg"}) {
        voucher.push_back(std::string("UPDATE ") + table +
                          " SET DocumentNo = 'NEW' WHERE DocumentType = 'PTY' AND DocumentNo = 'OLD'");
        voucherBranch.push_back(std::string("UPDATE ") + table +
                                " SET BranchCode = 'NEW' WHERE DocumentType = 'PTY' AND DocumentNo = '1' AND "
                                "BranchCode = 'OLD'");
    }
    for (const char* table : {"FaAccountMaster", "FaAccountLedger", "FaAccountBalanceMaster", "FaAccountAddressMaster",
                              "FaOSReg", "FaAccountBranchRights"})
        account.push_back(std::string("UPDATE ") + table + " SET AccountCode = 'NEW' WHERE AccountCode = 'OLD'");
    for (const char* table : {"FaItemMaster", "FaItemLedger", "FaStockMaster", "FaItemStoreRights", "FaPriceListMaster"})
        item.push_back(std::string("UPDATE ") + table + " SET ItemCode = 'NEW' WHERE ItemCode = 'OLD'");
    for (const char* table : {"FaStoreMaster", "FaItemLedger", "FaStockMaster", "FaItemStoreRights"})
        store.push_back(std::string("UPDATE ") + table + " SET StoreCode = 'NEW' WHERE StoreCode = 'OLD'");
    const std::vector<std::string> gst = {"UPDATE FaGSTMaster SET GSTCode = 'NEW' WHERE GSTCode = 'OLD'"};
    auto with = [](Fields a, const Fields& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Fields voucherKey{{"Action", "Voucher"}, {"DocumentYear", company.at(0).substr(0, 4)},
                            {"DocumentType", "PTY"}, {"SeriesCode", "A"}};
    const Fields invoiceKey{{"Action", "Document"}, {"DocumentYear", company.at(0).substr(0, 4)},
                            {"DocumentType", "INV"}, {"SeriesCode", "A"}};
    struct Case {
        Fields request;   // the code's member is added
        const char* member;
        const char* code;  // the old code
        const std::vector<std::string>& rename;
        const char* echo = ":";  // what the code's value follows in the answer
    } cases[] = {
        {with(invoiceKey, {{"BranchCode", "01"}}), "DocumentNo", "1", document, R"("Document No.","FldVl":)"},
        {with(invoiceKey, {{"DocumentNo", "1"}}), "BranchCode", "01", documentBranch},
        {with(voucherKey, {{"BranchCode", "01"}}), "DocumentNo", "1", voucher},
        {with(voucherKey, {{"DocumentNo", "1"}}), "BranchCode", "01", voucherBranch},
        {with(year, {{"Action", "AccountLedger"}, {"GroupType", "SD"}, {"BranchCode", ""}}), "AccountCode", "D0001", account},
        {with(year, {{"Action", "Outstanding"}, {"GroupType", "SD"}, {"BranchCode", ""}}), "AccountCode", "D0001", account},
        {{{"Action", "PartyDetail"}}, "AccountCode", "D0001", account},
        {{{"Action", "SupplyTypes"}}, "AccountCode", "D0001", account},
        {{{"Action", "ItemDetail"}, {"ItemCode", "I0001"}}, "AccountCode", "D0002", account},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}}, "ItemCode", "I0001", item},
        {with(year, {{"Action", "ItemLedger"}, {"GroupType", "ST"}, {"StoreCode", ""}}), "ItemCode", "I0001", item},
        {with(year, {{"Action", "ItemStoreSummary"}, {"GroupType", "ST"}, {"StoreCode", ""}}), "ItemCode", "I0001", item},
        {with(year, {{"Action", "ItemLedger"}, {"GroupType", "ST"}, {"ItemCode", "I0001"}}), "StoreCode", "S01", store},
        {{{"Action", "GSTDetail"}}, "GSTCode", "CG025", gst},
    };
    auto renamed = [](const std::vector<std::string>& statements, const std::string& from, const std::string& to) {
        std::vector<std::string> out;
        for (std::string s : statements) {
            for (auto [mark, value] : {std::pair{"'OLD'", from}, std::pair{"'NEW'", to}})
                for (size_t at; (at = s.find(mark)) != std::string::npos;) s.replace(at, 5, "'" + value + "'");
            out.push_back(s);
        }
        return out;
    };
    for (const Case& c : cases) {
        Fields request = with(c.request, {{"FolderName", folder}});
        request.emplace_back(c.member, c.code);
        const std::string before = Raw(request);
        ASSERT_NE(before.find("\"Status\":1"), std::string::npos) << c.request[0].second << ": " << before.substr(0, 300);
        for (const std::string& code :
             {"@" + std::string(c.code), "@p" + std::string(c.code), std::string("@@"), std::string("@pTableName")}) {
            SCOPED_TRACE(c.request[0].second + " " + c.member + " " + code);
            Change(folder, renamed(c.rename, c.code, code));
            request.back().second = code;
            const std::string after = Raw(request);
            Change(folder, renamed(c.rename, code, c.code));
            // The old answer with the code's value (a whole text) renamed.
            std::string expected = before;
            const std::string from = c.echo + JsonQuote(c.code), to = c.echo + JsonQuote(code);
            for (size_t at = 0; (at = expected.find(from, at)) != std::string::npos; at += to.size())
                expected.replace(at, from.size(), to);
            EXPECT_EQ(after, expected);
        }
    }
}

// Texts that are no UTF-8, as a caller may hand them over (a lone surrogate as a lenient
// encoder writes it, a character cut short, bytes no character starts with): the answer keeps
// its whole header, each such text written as it stands, as a failure answer writes it.
TEST_F(ProcessorTest, TextsThatAreNoUtf8KeepTheAnswersHeader) {
    const std::string dates = Query(Folder(), "SELECT StartDate, LastDate FROM Company").at(0);  // "start|last"
    const Fields year{{"StartDate", dates.substr(0, dates.find('|'))}, {"LastDate", dates.substr(dates.find('|') + 1)}};
    auto with = [](Fields a, const Fields& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        Fields request;      // the odd member is added
        const char* member;  // the member that holds the odd text
        const char* plain;   // a text in its place that gives the same answer otherwise
        const char* echo;    // the answer's member that repeats it
    } cases[] = {
        {{{"Action", "BranchList"}}, "MobileNo", "9876500001", "MobileNo"},
        {{{"Action", "GSTDetail"}, {"GSTCode", "CG025"}}, "MobileNo", "9876500001", "MobileNo"},
        {with(year, {{"Action", "DashBoard"}}), "MobileNo", "9876500001", "MobileNo"},
        {with(year, {{"Action", "ItemLedger"}, {"ItemCode", "I0001"}, {"StoreCode", ""}}), "GroupType", "XX", "GrpTy"},
        {{{"Action", "BranchList"}, {"UserID", "NOBODY"}}, "MobileNo", "9876500001", "MobileNo"},
    };
    const Texts odd = {"\xED\xB2\x80", "\xC3", "ab\xE2\x82", "\xFF\xFE", "\xC0\xAF", "\xF4\x90\x80\x80"};
    for (const Case& c : cases) {
        Fields request = c.request;
        request.emplace_back(c.member, c.plain);
        const std::string plain = Raw(request);
        const std::string echoed = "\"" + std::string(c.echo) + "\":\"";
        const size_t at = plain.find(echoed + c.plain + "\"");
        ASSERT_NE(at, std::string::npos) << plain.substr(0, 300);
        for (const std::string& text : odd) {
            SCOPED_TRACE(c.request[0].second + " " + c.member + " " + text);
            request.back().second = text;
            std::string expected = plain;
            expected.replace(at + echoed.size(), std::string_view(c.plain).size(), text);
            EXPECT_EQ(Raw(request), expected);
        }
    }
}

// The mobile number as the success header repeats it: a plain text as it stands, any other
// quoted with its escapes, at the edges of a scan eight bytes at a time too.
TEST_F(ProcessorTest, SuccessHeaderWritesTheMobileNumberAsAnyText) {
    const std::string dates = Query(Folder(), "SELECT StartDate, LastDate FROM Company").at(0);  // "start|last"
    const Fields requests[] = {
        {{"Action", "BranchList"}},
        {{"Action", "DashBoard"}, {"StartDate", dates.substr(0, dates.find('|'))},
         {"LastDate", dates.substr(dates.find('|') + 1)}},
    };
    const Texts texts = {"", "9", "12345678", "98765\"01", "a\\b", "tab\there", "line\r\n", "<EOF>", "x<y",
                         "Müller", "12345678é", "1234567\x7F", "\xC2\x85", "1234\xC2\x85xyz", "12345678\"", "1234567<EOF>"};
    const std::string plain = "9876500001", echoed = "\"MobileNo\":";
    for (const Fields& base : requests) {
        Fields request = base;
        request.emplace_back("MobileNo", plain);
        const std::string before = Raw(request);
        const size_t at = before.find(echoed + JsonQuote(plain));
        ASSERT_NE(at, std::string::npos) << before.substr(0, 300);
        ASSERT_NE(before.find("\"Status\":1"), std::string::npos) << before.substr(0, 300);
        for (const std::string& text : texts) {
            SCOPED_TRACE(base[0].second + " " + text);
            request.back().second = text;
            std::string expected = before;
            expected.replace(at + echoed.size(), plain.size() + 2, JsonQuote(text));
            EXPECT_EQ(Raw(request), expected);
        }
    }
}

// The request's common members are read as texts whatever their kind and wherever they stand:
// the echoed number and the user check alike.
TEST_F(ProcessorTest, CommonMembersOfAnyKindReadAsTexts) {
    struct Case {
        std::string members;  // between the action and the company folder
        std::string head;     // the answer's beginning
    };
    const std::string ok = R"(,"Status":1,"Message":"Success")", refused = R"(,"Status":0,)";
    const Case cases[] = {
        {R"("MobileNo":98765,"UserID":"ADMIN","Password":"admin123")", R"("MobileNo":"98765")" + ok},
        {R"("MobileNo":null,"Password":"admin123","UserID":"ADMIN")", R"("MobileNo":"")" + ok},
        {R"("MobileNo":true,"UserID":"ADMIN","Password":"admin123")", R"("MobileNo":"true")" + ok},
        {R"("MobileNo":{"a":[1,"b"]},"UserID":"ADMIN","Password":"admin123")", R"("MobileNo":"{\"a\":[1,\"b\"]}")" + ok},
        {R"("MobileNo":"1","UserID":["ADMIN"],"Password":"admin123")", R"("MobileNo":"1")" + refused},
        {R"("Password":"admin123","MobileNo":-1.5e3,"UserID":"ADMIN")", R"("MobileNo":"-1.5e3")" + ok},
    };
    for (const Case& c : cases) {
        JsonObject request;
        request.Load(R"({"Action":"BranchList",)" + c.members + R"(,"FolderName":)" + JsonQuote(Folder()) + "}");
        clsClient client;
        client.nPasswordShift = Demo().passwordShift;
        EXPECT_EQ(client.GetData(request).substr(0, 23 + c.head.size()), R"({"Action":"BranchList",)" + c.head) << c.members;
    }
}
