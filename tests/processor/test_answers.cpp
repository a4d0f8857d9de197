// Whole answers of the actions on the demo company: member order, JSON types, rows, and
// the failure texts.
#include <algorithm>

#include "ProcessorFixture.h"

using namespace orv;
using namespace orv::ptest;

namespace {

// This is the fixed head of every success answer. The mobile number is the one Raw sends by
// default, and "@A" marks where Success puts the action name.
const std::string kHead = R"j({"Action":"@A","MobileNo":"9876500001","Status":1,"Message":"Success","Data":[)j";

std::string Success(const std::string& action, const std::string& rows) {
    std::string head = kHead;
    // Only the first "@A" is replaced; the head holds exactly one.
    head.replace(head.find("@A"), 2, action);
    // rows is the comma-joined text of the Data objects, so an empty string gives "Data":[]. The
    // answer text ends in the "<EOF>" marker after the JSON.
    return head + rows + "]}<EOF>";
}

}  // namespace

// Each case compares the whole answer text, so member order, JSON types such as the unquoted
// 117.78 and 15, and row order are all checked at once.
TEST_F(ProcessorTest, SuccessAnswersOfTheActions) {
    // rows holds the expected Data objects already joined by commas, in the order the answer must
    // list them. An empty string means a success with no rows, as for an empty document type or an
    // unknown GST code.
    struct Case {
        Fields request;
        std::string rows;
    } cases[] = {
        {{{"Action", "BranchList"}},
         R"j({"BrnCd":"","BrnNm":"All Branch"},{"BrnCd":"01","BrnNm":"Head Office Ahmedabad"},)j"
         R"j({"BrnCd":"02","BrnNm":"Mumbai Branch"},{"BrnCd":"03","BrnNm":"SEZ Unit Surat"})j"},
        {{{"Action", "StoreList"}, {"Initials", "m"}},
         R"j({"StoCd":"","StoNm":"All Store"},{"StoCd":"S01","StoNm":"Main Godown"},{"StoCd":"S03","StoNm":"Mumbai Godown"})j"},
        {{{"Action", "SalesmanList"}},
         R"j({"SmnCd":"SM03","SmnNm":"Anita Desai"},{"SmnCd":"SM05","SmnNm":"Meena Iyer"},)j"
         R"j({"SmnCd":"SM01","SmnNm":"Ramesh Patel"},{"SmnCd":"SM02","SmnNm":"Sunil Shah"},{"SmnCd":"SM04","SmnNm":"Vikram Joshi"})j"},
        {{{"Action", "AgentList"}, {"Initials", "ME"}}, R"j({"AgtCd":"AG02","AgtNm":"Mehta & Sons Brokers"})j"},
        {{{"Action", "SeriesList"}, {"DocumentType", "INV"}},
         R"j({"SerCd":"B","SerNm":"Sales Invoice - Export"},{"SerCd":"A","SerNm":"Sales Invoice - Main"})j"},
        {{{"Action", "SeriesList"}, {"DocumentType", ""}}, ""},
        {{{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}, {"Initials", "bharat"}},
         R"j({"ActCd":"D0002","ActNm":"Bharat Textiles(Surat)"},{"ActCd":"D0023","ActNm":"Bharat Traders(Kolkata)"})j"},
        // Consignees come from the debtors' and creditors' groups, non-accounting ones included.
        {{{"Action", "PartyList"}, {"FieldName", "ConsigneeCode"}, {"GroupType", "XX"}, {"Initials", "Lalit W"}},
         R"j({"ActCd":"N0003","ActNm":"Lalit Warehouse(Delhi)"})j"},
        {{{"Action", "PartyList"}, {"FieldName", "consigneecode"}, {"GroupType", "SD"}, {"Initials", "Lalit W"}}, ""},
        {{{"Action", "ItemList"}, {"Initials", "Men's"}}, R"j({"ItmCd":"I0008","ItemNm":"Men's Safety Gloves"})j"},
        {{{"Action", "PartyDetail"}, {"AccountCode", "D0002"}},
         R"j({"Crp":15,"SmnCd":"SM02","SmnNm":"Sunil Shah","AgtCd":"","AgtNm":"","TrnNm":"Gati Ltd","SupTy":"IN"})j"},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0002"}, {"GSTSupplyType", "IS"},
          {"DocumentType", "INV"}},
         R"j({"Rate":117.78,"Per":1,"CGCd":"CG025","SGCd":"SG025","DisPer":0})j"},
        {{{"Action", "SupplyTypes"}, {"AccountCode", "D0002"}},
         R"j({"SupTy":"IS","SupDes":"Intra State (Within State)"},{"SupTy":"OS","SupDes":"Inter State (Out of State)"})j"},
        {{{"Action", "GSTList"}, {"FieldName", "SGSTCode"}, {"GSTSupplyType", "IS"}, {"Initials", "SGST 1"}},
         R"j({"GSTCd":"SG140","GSTDes":"SGST 14%"})j"},
        {{{"Action", "GSTDetail"}, {"GSTCode", "CG090"}}, R"j({"GSTDes":"CGST 9%","GSTPer":9,"SGCD":"SG090"})j"},
        {{{"Action", "GSTDetail"}, {"GSTCode", "XX"}}, ""},
    };
    // The first request field is always Action, so its value both labels the case in failure
    // output and fills the expected head.
    for (const Case& c : cases)
        EXPECT_EQ(Raw(c.request), Success(c.request[0].second, c.rows)) << c.request[0].second;
}

// Action names match in any letter case; the answer echoes the name as received.
TEST_F(ProcessorTest, ActionNameInAnyCase) {
    // The mixed-case name is echoed as sent, so the expected head is built from the same text.
    EXPECT_EQ(Raw({{"Action", "aGENTlIST"}, {"Initials", "W"}}),
              Success("aGENTlIST", R"j({"AgtCd":"AG03","AgtNm":"Western Trade Links"})j"));
}

TEST_F(ProcessorTest, FailureAnswers) {
    // There are three private copies: broken lacks the SNT calculation rows and the agent table,
    // noCompany has an empty Company table, and ghost holds an address without an account. Working
    // on copies leaves the shared demo folder unchanged for the other tests.
    const std::string broken = CopyOf();
    Change(broken, {"DELETE FROM FaCalculationDef WHERE SetupDocumentType = 'SNT'", "DROP TABLE FaAgentMaster"});
    const std::string noCompany = CopyOf();
    Change(noCompany, {"DELETE FROM Company"});
    // An address record whose account the account master does not hold.
    const std::string ghost = CopyOf();
    Change(ghost, {"INSERT INTO FaAccountAddressMaster (AccountCode, CreditPeriod, StateCode) VALUES ('GHOST', 0, '024')"});
    // This is the database's no-current-record text, expected after the handler's own line when a
    // lookup finds no row.
    const std::string noRecord = "3021-Either BOF or EOF is True, or the current record has been deleted.";
    // Parts of a message are joined by \r\n, and a database error whose text varies is fixed only
    // up to its number by a trailing "...". A request with an empty FieldName names no list, hence
    // the two spaces in "getting  List".
    struct Case {
        Fields request;
        std::string message;  // the whole text, or its beginning when it ends in "..."
    } cases[] = {
        {{{"Action", "SalesmanList"}, {"Password", "wrong"}},
         "Error while getting Salesman List.\r\nUser doesn't exist or Locked.\r\n"},
        {{{"Action", "SalesmanList"}, {"UserID", "OLDUSER"}, {"Password", "old123"}},
         "Error while getting Salesman List.\r\nUser doesn't exist or Locked.\r\n"},
        {{{"Action", "PartyList"}, {"FieldName", ""}, {"UserID", "NOBODY"}},
         "Error while getting  List.\r\nUser doesn't exist or Locked.\r\n"},
        {{{"Action", "SalesmanList"}, {"FolderName", Demo().root + "/NoSuchCompany"}},
         "Error while getting Salesman List.\r\n\r\nError 3024-..."},
        {{{"Action", "StoreList"}, {"FolderName", ""}}, "Error while getting Store List.\r\n\r\nError 3024-..."},
        {{{"Action", "AgentList"}, {"FolderName", broken}}, "Error while getting Agent List.\r\n\r\nError 3078-..."},
        {{{"Action", "PartyDetail"}, {"AccountCode", "D0002"}, {"BranchCode", "ZZ"}},
         "Error while getting Party Detail.\r\nUnable to Get Branch Information.\r\n" + noRecord},
        {{{"Action", "PartyDetail"}, {"AccountCode", "D0002"}, {"FolderName", noCompany}},
         "Error while getting Party Detail.\r\nUnable to Get Compoany Information.\r\n" + noRecord},
        {{{"Action", "ItemDetail"}, {"AccountCode", "NOSUCH"}, {"ItemCode", "I0002"}},
         "Error while getting Item Detail.\r\nUnable to get Party Information for Item Detail.\r\n" + noRecord},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"DocumentType", "SNT"}, {"FolderName", broken}},
         "Error while getting Item Detail.\r\nUnable to get Calculation Information for Item Detail.\r\n" + noRecord},
        {{{"Action", "SupplyTypes"}, {"AccountCode", "D0002"}, {"BranchCode", "ZZ"}},
         "Error while getting GST SupplyTypes.\r\nUnable to get Branch Information for GST Supply Types.\r\n" + noRecord},
        {{{"Action", "SupplyTypes"}, {"AccountCode", "D0002"}, {"FolderName", noCompany}},
         "Error while getting GST SupplyTypes.\r\nUnable to get Compoany Information for GST Supply Types.\r\n" + noRecord},
        {{{"Action", "SupplyTypes"}, {"AccountCode", "NOSUCH"}},
         "Error while getting GST SupplyTypes.\r\nUnable to get Party Information for GST Supply Types.\r\n" + noRecord},
        {{{"Action", "SupplyTypes"}, {"AccountCode", "GHOST"}, {"FolderName", ghost}},
         "Error while getting GST SupplyTypes.\r\nUnable to get Party Information for GST Supply Types.\r\n" + noRecord},
        {{{"Action", "GSTList"}, {"FolderName", noCompany}},
         "Error while getting GST List.\r\nUnable to get Compoany Information for GST List.\r\n" + noRecord},
        {{{"Action", "GSTDetail"}, {"UserID", "CLERK"}, {"Password", "sales123"}},
         "Error while getting GST Detail.\r\nUser doesn't exist or Locked.\r\n"},
    };
    for (const Case& c : cases) {
        JsonObject answer = Ask(c.request);
        // The label joins the action and the first 40 characters of the expected message, so cases
        // with the same action stay apart in failure output.
        const std::string what = c.request[0].second + " " + c.message.substr(0, 40);
        // A failure answer still echoes the requested action.
        EXPECT_EQ(answer.StringOf("Action"), c.request[0].second);
        ExpectFailure(answer, c.message, what);
    }
}

// The password is compared in its upper-case form, the user id by the database's text
// comparison.
TEST_F(ProcessorTest, PasswordInAnyCase) {
    // The user id is sent in lower case and each password in a different case; every combination
    // must be accepted with Status 1.
    for (const char* password : {"admin123", "ADMIN123", "aDmIn123"})
        EXPECT_EQ(Ask({{"Action", "AgentList"}, {"UserID", "admin"}, {"Password", password}}).IntOf("Status"), 1)
            << password;
}

// An empty code in a request matches only the rows whose column is empty.
TEST_F(ProcessorTest, EmptyCodesMatchOnlyEmptyColumns) {
    // A copy is used because a series with an empty document type is added; the PartyList request
    // below still reads the unchanged current company.
    const std::string folder = CopyOf();
    Change(folder, {"INSERT INTO FaSeriesMaster (DocumentType, SeriesCode, SeriesName) VALUES ('', 'Z', 'Untyped Series')"});
    // With GroupType empty, the expected accounts are those under groups whose GroupType is empty
    // and that are accounting groups, read straight from the database.
    JsonObject untyped = Ask({{"Action", "PartyList"}, {"GroupType", ""}, {"FieldName", "PartyCode"}});
    auto listed = Members(untyped, "ActCd");
    auto expected = Query(Folder(), "SELECT FaAccountMaster.AccountCode FROM FaAccountMaster INNER JOIN FaAccountGroupMaster "
                                    "ON FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode "
                                    "WHERE FaAccountGroupMaster.GroupType = '' AND FaAccountGroupMaster.NonAccountingGroup = False");
    // Both sides are sorted because only the set of codes is compared, not the answer's order.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    // This keeps the test from passing by comparing two empty lists when the demo holds no such
    // accounts.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(listed, expected);
    // The request names no DocumentType, and the answer must hold only the added series whose type
    // is empty.
    EXPECT_EQ(Raw({{"Action", "SeriesList"}, {"FolderName", folder}}),
              Success("SeriesList", R"j({"SerCd":"Z","SerNm":"Untyped Series"})j"));
}
