// Faults of the original behaviour that the processor mends.
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "ProcessorFixture.h"
#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "processor/DateRules.h"
#include "processor/clsClient.h"

using namespace orv;
using namespace orv::ptest;
using demo::CompanyRole;

namespace orv {
struct ProcessorProbe {
    static bool YearDates(const std::string& folder, double day, double& start, double& last) {
        clsClient client;
        client.OpenConnection(folder + "/Orvandel.mdb");
        return client.GetYearDates(day, start, last);
    }
    // A look-up under the processor's error trap that opens the company's record, then fails:
    // whether it succeeded, the error text it left and whether its records were left open.
    struct Trapped {
        bool ok;
        std::string errorText;
        bool recordsOpen;
    };
    static Trapped Trap(const std::string& folder, const std::function<void()>& fail) {
        clsClient client;
        client.OpenConnection(folder + "/Orvandel.mdb");
        const bool ok = client.Trapped([&] {
            client.rsData.Open("SELECT CompanyName FROM Company ", client.cnnDatabase);
            fail();
        });
        return {ok, client.cErrorMessage, client.rsData.State() == db::ObjectState::Open};
    }
};
}  // namespace orv

namespace {
using Texts = std::vector<std::string>;
}

// The company year that holds a day never ends after the company file does, so a default
// period of a short company file passes the date rule.
TEST_F(ProcessorTest, CompanyYearEndsWithTheCompanyFile) {
    const std::string shortFile = CopyOf(CompanyRole::TestMode);  // 1 April 2004 ...
    Change(shortFile, {"UPDATE Company SET LastDate = #12/31/2004#"});
    const auto& two = Demo().Company(CompanyRole::TwoYear);
    const double secondYear = AddOneYear(two.startDate);
    struct Case {
        std::string folder;
        double day, start, last;
    } cases[] = {
        {shortFile, DateSerial(2004, 6, 1), DateSerial(2004, 4, 1), DateSerial(2004, 12, 31)},
        {shortFile, DateSerial(2005, 2, 1), DateSerial(2004, 4, 1), DateSerial(2004, 12, 31)},
        {Folder(CompanyRole::TestMode), DateSerial(2004, 6, 1), DateSerial(2004, 4, 1), DateSerial(2005, 3, 31)},
        {two.folder, secondYear + 10, secondYear, two.lastDate},
        {two.folder, secondYear - 1, two.startDate, secondYear - 1},
    };
    for (const Case& c : cases) {
        double start = -1, last = -1;
        ASSERT_TRUE(ProcessorProbe::YearDates(c.folder, c.day, start, last)) << FormatDateIso(c.day);
        EXPECT_EQ(FormatDateIso(start), FormatDateIso(c.start)) << FormatDateIso(c.day);
        EXPECT_EQ(FormatDateIso(last), FormatDateIso(c.last)) << FormatDateIso(c.day);
    }
    double start = 0, last = 0;
    ProcessorProbe::YearDates(shortFile, DateSerial(2004, 6, 1), start, last);
    EXPECT_EQ(DateRangeMessage(DateSerial(2004, 4, 1), DateSerial(2004, 12, 31), start, last, false), "");
}

// A look-up that fails with any error, not only a run-time one, answers False with the
// error's number-description and its records closed, so that its handler fails under its
// own step message as the document readers do.
TEST_F(ProcessorTest, LookupTrapsEveryError) {
    struct Case {
        std::function<void()> fail;
        std::string text;
    } cases[] = {
        {[] { throw RuntimeError(err::TypeMismatch, "Type mismatch"); }, "13-Type mismatch"},
        {[] { throw std::bad_alloc(); }, "7-Out of memory"},
        {[] { throw std::length_error("text too long"); }, "5-text too long"},
    };
    for (const Case& c : cases) {
        ProcessorProbe::Trapped result{true, "", true};
        EXPECT_NO_THROW(result = ProcessorProbe::Trap(Folder(), c.fail)) << c.text;
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_EQ(result.errorText, c.text);
        EXPECT_FALSE(result.recordsOpen) << c.text;
    }
}

// Stored code lists are split at ",", each code trimmed and its quotes doubled.
TEST_F(ProcessorTest, UserCodeListsWithBlanksAndQuotes) {
    const std::string folder = CopyOf();
    Change(folder, {"INSERT INTO FaBranchMaster (BranchCode, BranchName, StateCode) VALUES ('0''4', 'Quote Branch', '024')",
                    "UPDATE stdUsers SET BranchCodes = ' 01 , 0''4,02', StoreCodes = 'S01, S02' WHERE UserID = 'CLERK'"});
    const Fields clerk{{"UserID", "CLERK"}, {"Password", "clerk123"}, {"FolderName", folder}};
    auto ask = [&](Fields request) {
        request.insert(request.end(), clerk.begin(), clerk.end());
        return Ask(request);
    };
    EXPECT_EQ(Members(ask({{"Action", "BranchList"}}), "BrnCd"), (Texts{"", "01", "02", "0'4"}));
    EXPECT_EQ(Members(ask({{"Action", "StoreList"}}), "StoCd"), (Texts{"", "S02", "S01"}));
    EXPECT_EQ(ask({{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}}).IntOf("Status"), 1);
    EXPECT_EQ(ask({{"Action", "ItemList"}, {"StoreCode", "S02"}}).IntOf("Status"), 1);
}

// Request values never pass through the placeholder filling.
TEST_F(ProcessorTest, PlaceholderTextsInRequestValues) {
    const std::string folder = CopyOf();
    const std::string account = "X'@pStateCode@pSEZUnit";
    const std::string item = "Y'@pItemCode@pDiscPercentage@pGSTCode@pItemWiseGST@pPriceListCode";
    Change(folder,
           {"INSERT INTO FaAccountMaster (AccountCode, AccountName, ParentGroupCode) VALUES ('X''@pStateCode@pSEZUnit', 'Odd', 'G04')",
            "INSERT INTO FaAccountAddressMaster (AccountCode, CreditPeriod, StateCode, PriceListCode) "
            "VALUES ('X''@pStateCode@pSEZUnit', 7, '027', 'PL01')",
            "INSERT INTO FaItemMaster (ItemCode, ItemName, SalesRate, SalesRatePer) "
            "VALUES ('Y''@pItemCode@pDiscPercentage@pGSTCode@pItemWiseGST@pPriceListCode', 'Odd Item', 12.5, 1)",
            "INSERT INTO FaPriceListMaster (PriceListCode, ItemCode, Rate, Per) "
            "VALUES ('PL01', 'Y''@pItemCode@pDiscPercentage@pGSTCode@pItemWiseGST@pPriceListCode', 11, 1)"});
    EXPECT_EQ(Members(Ask({{"Action", "PartyDetail"}, {"AccountCode", account}, {"FolderName", folder}}), "SupTy"),
              Texts{"OS"});
    EXPECT_EQ(Members(Ask({{"Action", "ItemDetail"}, {"AccountCode", account}, {"ItemCode", item}, {"FolderName", folder}}),
                      "Rate"),
              Texts{"11"});
    EXPECT_EQ(Members(Ask({{"Action", "ItemDetail"}, {"AccountCode", "D0001"}, {"ItemCode", item}, {"FolderName", folder}}),
                      "Rate"),
              Texts{"12.5"});
}

// Columns that ordinary data leaves empty may hold no value at all.
TEST_F(ProcessorTest, EmptyOptionalColumns) {
    const std::string folder = CopyOf();
    Change(folder, {"UPDATE FaAccountAddressMaster SET SalesmanCode = Null, AgentCode = Null, TransporterName = Null, "
                    "CreditPeriod = Null WHERE AccountCode = 'D0001'",
                    "UPDATE FaGSTMaster SET SGSTCode = Null WHERE GSTCode = 'CG090'",
                    "UPDATE FaSeriesMaster SET SeriesCode = Null WHERE DocumentType = 'INV' AND SeriesCode = 'B'"});
    EXPECT_EQ(Rows(Ask({{"Action", "PartyDetail"}, {"AccountCode", "D0001"}, {"FolderName", folder}})),
              Texts{R"({"Crp":0,"SmnCd":"","SmnNm":"","AgtCd":"","AgtNm":"","TrnNm":"","SupTy":"IN"})"});
    EXPECT_EQ(Rows(Ask({{"Action", "GSTDetail"}, {"GSTCode", "CG090"}, {"FolderName", folder}})),
              Texts{R"({"GSTDes":"CGST 9%","GSTPer":9,"SGCD":""})"});
    EXPECT_EQ(Members(Ask({{"Action", "SeriesList"}, {"DocumentType", "INV"}, {"FolderName", folder}}), "SerCd"),
              (Texts{"", "A"}));
}

// A company folder opens whatever its path holds of the connection text's own characters
// (';', '=', quotes), and a request cannot name another file through them.
TEST_F(ProcessorTest, CompanyFolderPathsHoldingConnectionTextCharacters) {
    const std::filesystem::path dir =
        std::filesystem::path(Demo().root).parent_path() / "odd;Data Source=elsewhere;it's \"q\"=";
    std::filesystem::remove_all(dir);
    const demo::InstallationInfo odd = WriteDemo(dir.string());
    for (CompanyRole role : {CompanyRole::Current, CompanyRole::TestMode}) {
        const JsonObject answer = Ask({{"Action", "BranchList"}, {"FolderName", odd.Company(role).folder}});
        EXPECT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        EXPECT_EQ(Rows(answer), Rows(Ask({{"Action", "BranchList"}, {"FolderName", Folder(role)}})));
    }
    ExpectFailure(Ask({{"Action", "BranchList"}, {"FolderName", Folder() + "/Orvandel.mdb;x="}}),
                  "Error while getting Branch List.\r\n...", "a file named before a ';'");
}
