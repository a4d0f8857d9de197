// Party detail, item detail, supply types and the GST list: the choices the Parts make from
// the party's, the unit's and the item's facts.
#include <algorithm>

#include "ProcessorFixture.h"

using namespace orv;
using namespace orv::ptest;

namespace {
using Texts = std::vector<std::string>;
}

// Demo parties: D0001 Ahmedabad (the company's state 024), D0005 Mumbai (027), D0010 abroad
// with two addresses, D0013 in a special economic zone, D0004 without address. Branch 02
// lies in 027, branch 03 is an SEZ unit.
TEST_F(ProcessorTest, PartyDetailSupplyType) {
    const std::string noState = CopyOf();
    Change(noState, {"UPDATE FaBranchMaster SET StateCode = '' WHERE BranchCode = '02'"});
    // A state code with a quote goes into the query as a text, the same on both sides.
    const std::string quoted = CopyOf();
    Change(quoted, {"UPDATE FaBranchMaster SET StateCode = '0''7' WHERE BranchCode = '02'",
                    "UPDATE FaAccountAddressMaster SET StateCode = '0''7' WHERE AccountCode = 'D0005'"});
    struct Case {
        const char* account;
        const char* branch;
        std::string folder;
        Texts supply;
    } cases[] = {
        {"D0001", "", Folder(), {"IN"}},          {"D0005", "", Folder(), {"OS"}},
        {"D0010", "", Folder(), {"EW", "EW"}},    {"D0013", "", Folder(), {"EW"}},
        {"D0004", "", Folder(), {}},              {"D0001", "02", Folder(), {"OS"}},
        {"D0005", "02", Folder(), {"IN"}},        {"D0001", "03", Folder(), {"EW"}},
        {"D0005", "02", noState, {"IN"}},         {"D0010", "02", noState, {"EW", "EW"}},
        {"D0005", "02", quoted, {"IN"}},          {"D0001", "02", quoted, {"OS"}},
    };
    for (const Case& c : cases) {
        JsonObject answer =
            Ask({{"Action", "PartyDetail"}, {"AccountCode", c.account}, {"BranchCode", c.branch}, {"FolderName", c.folder}});
        EXPECT_EQ(answer.IntOf("Status"), 1);
        EXPECT_EQ(Members(answer, "SupTy"), c.supply) << c.account << " at " << c.branch;
    }
    // A salesman or agent code that names no master record keeps its code, with no name.
    const std::string orphan = CopyOf();
    Change(orphan, {"DELETE FROM FaSalesmanMaster WHERE SalesmanCode = 'SM01'"});
    EXPECT_EQ(Rows(Ask({{"Action", "PartyDetail"}, {"AccountCode", "D0001"}, {"FolderName", orphan}})),
              Texts{R"({"Crp":0,"SmnCd":"SM01","SmnNm":"","AgtCd":"AG01","AgtNm":"Kothari Agencies","TrnNm":"VRL Logistics","SupTy":"IN"})"});
}

TEST_F(ProcessorTest, ItemDetailSources) {
    // Item-wise GST off for invoices, and D0005 (GST codes CG090/SG090/IG18) on price list PL01.
    const std::string partyGst = CopyOf();
    Change(partyGst, {"UPDATE FaCalculationDef SET ItemWiseGST = False WHERE SetupDocumentType = 'INV'",
                      "UPDATE FaAccountAddressMaster SET PriceListCode = 'PL01' WHERE AccountCode = 'D0005'"});
    struct Case {
        const char* account;
        const char* item;
        const char* supply;
        const char* document;
        std::string folder;
        const char* row;
    } cases[] = {
        // PL01 holds I0001 with a discount; the list has no GST codes, the item has.
        {"D0002", "I0001", "IS", "INV", Folder(), R"({"Rate":23.75,"Per":1,"CGCd":"CG025","SGCd":"SG025","DisPer":1.5})"},
        // PL02 gives its own codes; outside the state only the integrated one.
        {"D0003", "I0001", "OS", "INV", Folder(), R"({"Rate":22.5,"Per":1,"CGCd":"IG12","SGCd":"","DisPer":0})"},
        // Not on the party's list: the item master, whose item leaves its codes to the party.
        {"D0002", "I0010", "IS", "INV", Folder(), R"({"Rate":315.88,"Per":1,"CGCd":"","SGCd":"","DisPer":0})"},
        {"D0005", "I0010", "IS", "INV", Folder(), R"({"Rate":315.88,"Per":1,"CGCd":"CG090","SGCd":"SG090","DisPer":0})"},
        // No price list; the sale note reads its own flags (no item-wise discount): the party's 2%.
        {"D0001", "I0001", "is", "SNT", Folder(), R"({"Rate":25,"Per":1,"CGCd":"IG05","SGCd":"","DisPer":2})"},
        // Item-wise GST off: the party's codes, the state code also outside the state from a list.
        {"D0005", "I0001", "OS", "INV", partyGst, R"({"Rate":23.75,"Per":1,"CGCd":"CG090","SGCd":"SG090","DisPer":1.5})"},
        {"D0005", "I0010", "OS", "INV", partyGst, R"({"Rate":315.88,"Per":1,"CGCd":"CG090","SGCd":"","DisPer":0})"},
        {"D0005", "I0010", "IS", "snt", partyGst, R"({"Rate":315.88,"Per":1,"CGCd":"CG090","SGCd":"SG090","DisPer":0})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(Ask({{"Action", "ItemDetail"}, {"AccountCode", c.account}, {"ItemCode", c.item},
                            {"GSTSupplyType", c.supply}, {"DocumentType", c.document}, {"FolderName", c.folder}})),
                  Texts{c.row})
            << c.account << " " << c.item << " " << c.supply << " " << c.document;
    JsonObject none = Ask({{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "NOSUCH"}});
    EXPECT_EQ(none.IntOf("Status"), 1);
    EXPECT_EQ(Rows(none), Texts{});
}

TEST_F(ProcessorTest, SupplyTypesOfAParty) {
    const std::string lowerCountry = CopyOf();
    Change(lowerCountry, {"UPDATE FaAccountAddressMaster SET CountryCode = 'in' WHERE AccountCode = 'D0001'"});
    const std::string noCompany = CopyOf();
    Change(noCompany, {"DELETE FROM Company"});
    const Texts domestic{"IS", "OS"}, foreign{"ED", "EW"};
    struct Case {
        const char* account;
        const char* branch;
        std::string folder;
        Texts types;
    } cases[] = {
        {"D0001", "", Folder(), domestic},   {"D0001", "03", Folder(), foreign}, {"D0013", "", Folder(), foreign},
        {"D0010", "", Folder(), foreign},    {"D0004", "", Folder(), domestic},  {"D0001", "", lowerCountry, foreign},
        {"D0001", "01", noCompany, domestic},  // a branch's facts alone decide
    };
    for (const Case& c : cases)
        EXPECT_EQ(Members(Ask({{"Action", "SupplyTypes"}, {"AccountCode", c.account}, {"BranchCode", c.branch},
                               {"FolderName", c.folder}}),
                          "SupTy"),
                  c.types)
            << c.account << " at " << c.branch;
}

TEST_F(ProcessorTest, GSTListCategories) {
    const std::string territoryBranch = CopyOf();
    Change(territoryBranch, {"UPDATE FaBranchMaster SET StateCode = '007' WHERE BranchCode = '02'"});
    const std::string delhi = Folder(demo::CompanyRole::SecondLocation);  // stored state code 7
    struct Case {
        const char* field;
        const char* supply;
        const char* branch;
        std::string folder;
        Texts codes;
    } cases[] = {
        {"GSTCode", "IS", "", Folder(), {"CG140", "CG025", "CG060", "CG090"}},
        {"GSTCode", "OS", "", Folder(), {"IG12", "IG18", "IG28", "IG05"}},
        {"GSTCode", "is", "", Folder(), {"IG12", "IG18", "IG28", "IG05"}},
        {"SGSTCode", "IS", "", Folder(), {"SG140", "SG025", "SG060", "SG090"}},
        {"SGSTCode", "ED", "", Folder(), {}},
        {"SGSTCode", "IS", "", delhi, {"UG140", "UG025", "UG060", "UG090"}},
        {"SGSTCode", "IS", "02", territoryBranch, {"UG140", "UG025", "UG060", "UG090"}},
        {"SGSTCode", "IS", "01", territoryBranch, {"SG140", "SG025", "SG060", "SG090"}},
        {"", "OS", "", Folder(), {"IG12", "IG18", "IG28", "IG05"}},
    };
    for (const Case& c : cases) {
        JsonObject answer = Ask({{"Action", "GSTList"}, {"FieldName", c.field}, {"GSTSupplyType", c.supply},
                                 {"BranchCode", c.branch}, {"FolderName", c.folder}});
        EXPECT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        EXPECT_TRUE(answer.HasMember("Data"));
        EXPECT_EQ(Members(answer, "GSTCd"), c.codes) << c.field << " " << c.supply << " " << c.branch;
    }
    EXPECT_EQ(Members(Ask({{"Action", "GSTList"}, {"FieldName", "Other"}, {"GSTSupplyType", "IS"}, {"Initials", "c"}}),
                      "GSTCd"),
              (Texts{"CG140", "CG025", "CG060", "CG090"}));
    EXPECT_EQ(Rows(Ask({{"Action", "GSTList"}, {"GSTSupplyType", "IS"}})).size(), 12u);
}

// Pick lists trim their codes and names and never list a record without a name; the
// party detail answers its texts as stored.
TEST_F(ProcessorTest, ListsTrimDetailsKeepStoredTexts) {
    const std::string folder = CopyOf();
    Change(folder, {"UPDATE FaSalesmanMaster SET SalesmanName = '  Sunil Shah  ' WHERE SalesmanCode = 'SM02'",
                    "UPDATE FaAccountAddressMaster SET TransporterName = ' Gati Ltd ' WHERE AccountCode = 'D0002'",
                    "INSERT INTO FaAgentMaster (AgentCode, AgentName) VALUES (' AG09 ', Null)",
                    "INSERT INTO FaAgentMaster (AgentCode, AgentName) VALUES (' AG10 ', 'Zed Agency  ')"});
    const auto salesmen = Members(Ask({{"Action", "SalesmanList"}, {"FolderName", folder}}), "SmnNm");
    EXPECT_NE(std::find(salesmen.begin(), salesmen.end(), "Sunil Shah"), salesmen.end());
    const auto agents = Rows(Ask({{"Action", "AgentList"}, {"FolderName", folder}}));
    EXPECT_EQ(agents.size(), Rows(Ask({{"Action", "AgentList"}})).size() + 1);
    EXPECT_EQ(agents.back(), R"({"AgtCd":"AG10","AgtNm":"Zed Agency"})");
    EXPECT_EQ(Rows(Ask({{"Action", "PartyDetail"}, {"AccountCode", "D0002"}, {"FolderName", folder}})),
              Texts{R"({"Crp":15,"SmnCd":"SM02","SmnNm":"  Sunil Shah  ","AgtCd":"","AgtNm":"","TrnNm":" Gati Ltd ","SupTy":"IN"})"});
}
