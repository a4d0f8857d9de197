// The user's branch and store rights narrow the branch, store, party and item lists.
#include <set>

#include "ProcessorFixture.h"
#include "processor/RightsFilter.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

using namespace orv;
using namespace orv::ptest;

namespace {

const Fields kClerk{{"UserID", "CLERK"}, {"Password", "clerk123"}};  // branches 01,02; stores S01,S02

Fields As(const Fields& user, Fields request) {
    request.insert(request.end(), user.begin(), user.end());
    return request;
}

std::string CodeOf(const std::string& row) {
    size_t colon = row.find(':');
    return row.substr(colon + 2, row.find('"', colon + 2) - colon - 2);
}

// The rows whose code is open to the allowed codes under a rights table's rows
// ("code|right"): codes without rights rows are open everywhere.
std::vector<std::string> Visible(const std::vector<std::string>& rows, const std::vector<std::string>& rights,
                                 const std::set<std::string>& allowed) {
    std::set<std::string> limited, open;
    for (const std::string& r : rights) {
        std::string code = r.substr(0, r.find('|'));
        limited.insert(code);
        if (allowed.count(r.substr(r.find('|') + 1))) open.insert(code);
    }
    std::vector<std::string> out;
    for (const std::string& row : rows)
        if (!limited.count(CodeOf(row)) || open.count(CodeOf(row))) out.push_back(row);
    return out;
}

}  // namespace

TEST_F(ProcessorTest, BranchAndStoreListsFollowTheUsersLists) {
    EXPECT_EQ(Rows(Ask(As(kClerk, {{"Action", "BranchList"}}))),
              (std::vector<std::string>{R"({"BrnCd":"","BrnNm":"All Branch"})",
                                        R"({"BrnCd":"01","BrnNm":"Head Office Ahmedabad"})",
                                        R"({"BrnCd":"02","BrnNm":"Mumbai Branch"})"}));
    EXPECT_EQ(Rows(Ask(As(kClerk, {{"Action", "StoreList"}, {"Initials", "zz"}}))),
              (std::vector<std::string>{R"({"StoCd":"","StoNm":"All Store"})"}));
    EXPECT_EQ(Rows(Ask(As(kClerk, {{"Action", "StoreList"}}))),
              (std::vector<std::string>{R"({"StoCd":"","StoNm":"All Store"})",
                                        R"({"StoCd":"S02","StoNm":"Finished Goods Store"})",
                                        R"({"StoCd":"S01","StoNm":"Main Godown"})"}));
    // A user without lists, like a supervisor, is not narrowed.
    EXPECT_EQ(Rows(Ask({{"Action", "BranchList"}, {"UserID", "SALES"}, {"Password", "sales123"}})).size(), 4u);
}

TEST_F(ProcessorTest, PartyListFollowsTheAccountsBranchRights) {
    const Fields request{{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}};
    const auto all = Rows(Ask(request));
    const auto rights = Query(Folder(), "SELECT AccountCode, BranchCode FROM FaAccountBranchRights");
    const auto expected = Visible(all, rights, {"01", "02"});
    ASSERT_LT(expected.size(), all.size());  // some parties are kept from this user
    EXPECT_EQ(Rows(Ask(As(kClerk, request))), expected);
    EXPECT_EQ(Rows(Ask(As({{"UserID", "SALES"}, {"Password", "sales123"}}, request))), all);
}

TEST_F(ProcessorTest, ItemListFollowsTheItemsStoreRights) {
    // I0006 may be used in S02 only: with the store S01 asked for it is not offered.
    const std::string folder = CopyOf();
    Change(folder, {"DELETE FROM FaItemStoreRights WHERE ItemCode = 'I0006' AND StoreCode = 'S01'"});
    const Fields request{{"Action", "ItemList"}, {"FolderName", folder}};
    const auto all = Rows(Ask(request));
    const auto rights = Query(folder, "SELECT ItemCode, StoreCode FROM FaItemStoreRights");
    const auto clerkRows = Rows(Ask(As(kClerk, request)));
    EXPECT_EQ(clerkRows, Visible(all, rights, {"S01", "S02"}));
    ASSERT_LT(clerkRows.size(), all.size());

    Fields inS01 = request;
    inS01.emplace_back("StoreCode", "S01");
    const auto clerkInS01 = Rows(Ask(As(kClerk, inS01)));
    EXPECT_EQ(clerkInS01, Visible(all, rights, {"S01"}));
    auto listed = [](const std::vector<std::string>& rows, const std::string& code) {
        for (const auto& r : rows)
            if (CodeOf(r) == code) return true;
        return false;
    };
    EXPECT_TRUE(listed(clerkRows, "I0006"));
    EXPECT_FALSE(listed(clerkInS01, "I0006"));
    EXPECT_TRUE(listed(clerkInS01, "I0001"));  // no rights rows: usable in every store
    // The store asked for narrows only through the user's rights.
    EXPECT_EQ(Rows(Ask(inS01)), all);
}

// A supervisor is not narrowed by lists it has; a list of blanks narrows no one; a user id
// holding a quote is matched as typed.
TEST_F(ProcessorTest, SupervisorsAndBlankListsAreNotNarrowed) {
    const std::string folder = CopyOf();
    Change(folder, {"UPDATE stdUsers SET BranchCodes = '01', StoreCodes = 'S01' WHERE UserID = 'ADMIN'",
                    "UPDATE stdUsers SET UserID = 'O''NEIL', BranchCodes = '   ', StoreCodes = ' ' WHERE UserID = 'SALES'"});
    const Fields requests[] = {
        {{"Action", "BranchList"}},
        {{"Action", "StoreList"}},
        {{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}},
        {{"Action", "ItemList"}, {"StoreCode", "S02"}},
    };
    for (const Fields& request : requests) {
        const auto all = Rows(Ask(request));
        Fields there = request;
        there.emplace_back("FolderName", folder);
        EXPECT_EQ(Rows(Ask(there)), all) << request[0].second;
        EXPECT_EQ(Rows(Ask(As({{"UserID", "O'NEIL"}, {"Password", "sales123"}}, there))), all) << request[0].second;
    }
}

// A user whose code list has no value at all (Null) is refused with the reason, not taken
// for a user without lists; an empty list narrows no one.
TEST_F(ProcessorTest, UserListsWithoutValueRefuseTheUser) {
    const std::string folder = CopyOf();
    Change(folder, {"UPDATE stdUsers SET BranchCodes = Null WHERE UserID = 'CLERK'",
                    "UPDATE stdUsers SET StoreCodes = Null WHERE UserID = 'SALES'",
                    "UPDATE stdUsers SET BranchCodes = '', StoreCodes = '' WHERE UserID = 'ADMIN'"});
    struct Case { const char* user; const char* password; const char* message; };
    const Case cases[] = {
        {"CLERK", "clerk123", "Error while getting Branch List.\r\nUser doesn't exist or Locked.\r\n94-Invalid use of Null"},
        {"SALES", "sales123", "Error while getting Branch List.\r\nUser doesn't exist or Locked.\r\n94-Invalid use of Null"},
        {"ADMIN", "admin123", "Success"},
    };
    for (const Case& c : cases) {
        const JsonObject answer =
            Ask({{"Action", "BranchList"}, {"FolderName", folder}, {"UserID", c.user}, {"Password", c.password}});
        EXPECT_EQ(answer.StringOf("Message"), c.message) << c.user;
    }
}

// The user check matches the password in the form the package keeps under any shift: digits
// moved onto a quote or out of ASCII are still one text of the query.
TEST_F(ProcessorTest, PasswordsMatchUnderAnyShift) {
    const std::string folder = CopyOf();
    struct Case { std::string password; std::int16_t shift; };
    const Case cases[] = {{"p0", -9}, {"x'0", -9}, {"Zürich0", 100}, {"admin123", Demo().passwordShift}};
    for (const Case& c : cases) {
        Change(folder, {"UPDATE stdUsers SET Password = '" + FixSQLQuote(EncodePassword(c.password, c.shift)) +
                        "' WHERE UserID = 'ADMIN'"});
        for (const std::string& typed : {c.password, c.password + "1"}) {
            JsonObject request;
            for (const auto& [name, value] : Fields{{"Action", "BranchList"}, {"MobileNo", "1"}, {"UserID", "ADMIN"},
                                                    {"Password", typed}, {"FolderName", folder}})
                request.AppendString(name, value);
            clsClient client;
            client.nPasswordShift = c.shift;
            JsonObject answer;
            answer.Load(client.GetData(request));
            EXPECT_EQ(answer.StringOf("Message"), typed == c.password ? "Success" : "Error while getting Branch List.\r\nUser doesn't exist or Locked.\r\n") << typed;
        }
    }
}

// A user's stored code list becomes the IN list of the rights phrases.
TEST(RightsFilter, StoredCodeListsBecomeSqlLists) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"   ", ""},          {"01", "'01'"},         {" 01 , 02 ", "'01','02'"},
        {"01,,02", "'01','','02'"}, {"01,", "'01',''"}, {",01", "'','01'"}, {"O'K,A", "'O''K','A'"},
        {"\t01", "'\t01'"},  {"Zürich", "'Zürich'"},
    };
    for (const auto& [stored, sql] : cases) EXPECT_EQ(SqlCodeList(stored), sql) << stored;
}
