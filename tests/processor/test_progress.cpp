// The progress lines a request leaves in the run log.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "ProcessorFixture.h"
#include "platform/fs/Fs.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::ptest;

namespace {

using Texts = std::vector<std::string>;

}  // namespace

// Runs one request with run logging turned on and returns its log lines, so each test can compare
// the exact sequence of step messages a handler writes.
class Progress : public ProcessorTest {
protected:
    // The run-log lines written while the request ran, without their time stamps.
    static Texts Logged(const Fields& request) {
        // The manual clock fixes the setup's time at the demo installation's today, so steps that
        // depend on dates take the same path on each run.
        clsSetup setup(Demo().programFolder, clsSetup::Build::Server, std::make_shared<ManualClock>(Demo().today));
        setup.LogEvents();
        // The request runs through this setup, and its progress lines go to the setup's log file.
        Raw(request, &setup);
        const std::string text = fs::ReadText(setup.LogFilePathName());
        // Deleting the log after reading it keeps the next call's lines from mixing with this
        // call's lines.
        std::filesystem::remove(setup.LogFilePathName());
        Texts lines;
        // Only text ended by CRLF becomes a line. The first 20 characters of each line, the
        // 19-character time stamp and its bar, are cut off.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start + 20, end - start - 20));  // after "YYYY-MM-DD hh:mm:ss|"
        // The first line is the logging start marker, so the returned list begins with the
        // request's own first step.
        lines.erase(lines.begin());  // "Start Logging"
        return lines;
    }
};

TEST_F(Progress, OfAHandler) {
    const std::string m = "Mobile No.9876500001";
    // A successful list handler logs each step in order: its title, opening the database, the user
    // check, the JSON setup, the query and its records, then the return.
    EXPECT_EQ(Logged({{"Action", "SalesmanList"}, {"Initials", "R"}}),
              (Texts{m + " Getting Salesman List", m + " Opening Database " + Folder() + "/Orvandel.mdb",
                     m + " Checking User", m + " Generating Main Data for JSON Text",
                     m + " Loading Main Data to JSON Object", m + " Adding Data Array to JSON",
                     m + " Query for Generating Salesman List", m + " Getting Records for Salesman List",
                     m + " Getting data of Salesman List to JSON ",
                     m + " Returning Salesman List Data from JSON Object to Text"}));
    // With a wrong password the log stops at the user check, and no later step is logged.
    EXPECT_EQ(Logged({{"Action", "GSTDetail"}, {"Password", "x"}}),
              (Texts{m + " Getting GST Detail", m + " Opening Database " + Folder() + "/Orvandel.mdb",
                     m + " Checking User"}));
    // An unknown action writes nothing.
    EXPECT_EQ(Logged({{"Action", "Nothing"}}), Texts{});
}

TEST_F(Progress, OfTheCompanyList) {
    const auto& delhi = Demo().Company(demo::CompanyRole::SecondLocation);
    const Texts lines = Logged({{"Action", "CompanyList"}, {"UserID", "CLERK"}, {"Password", "clerk123"}});
    const std::string m = "Mobile No.9876500001";
    // Only the first eight lines are fixed; the lines for each company that follow depend on the
    // installation's companies.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(Texts(lines.begin(), lines.begin() + 8),
              (Texts{m + " Getting Company List", m + " Getting Allowed Locations", m + " Getting Allowed Companies",
                     m + " Getting Company List from CompanyList.txt file", m + " Generating Main Data JSON Text",
                     m + " Loading Main Data JSON Object", m + " Adding Header Array to JSON",
                     m + " Adding Data Array to JSON"}));
    // The clerk is refused on the second-location company, and the refusal line names that
    // company's database path.
    const std::string refused = m + " User Doesn't exist or locked for database " + delhi.databasePath;
    EXPECT_NE(std::find(lines.begin(), lines.end(), refused), lines.end());
    EXPECT_EQ(lines.back(), m + " Returning Company List from JSON Object to Text");
}

// The item detail's lines when the party's price list lacks the item, and a party list
// whose list name is empty.
TEST_F(Progress, OfTheItemDetailFallbackAndAnUnnamedList) {
    const std::string m = "Mobile No.9876500001";
    // The price list of party D0002 lacks item I0010. So after the price-list query and its
    // records, the handler queries the item master and logs the item master's data.
    EXPECT_EQ(Logged({{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0010"}, {"GSTSupplyType", "IS"}}),
              (Texts{m + " Getting Item Detail", m + " Opening Database " + Folder() + "/Orvandel.mdb",
                     m + " Checking User", m + " Getting Party Information for Item Detail",
                     m + " Getting Calculation Information for Item Detail", m + " Generating Main Data for JSON Text",
                     m + " Loading Main Data to JSON Object", m + " Adding Data Array to JSON",
                     m + " Generating Query for Item Detail from Pricelist Master",
                     m + " Getting Records for Item Detail from Pricelist Master",
                     m + " Generating Query for Item Detail from Item Master",
                     m + " Getting Records for Item Detail from Item Master",
                     m + " Getting data of Item Detail of Item Master to JSON ",
                     m + " Returning Item Detail Data from JSON Object to Text"}));
    // An empty FieldName leaves a double space where the list name would go, in both the first and
    // the last line.
    const Texts unnamed = Logged({{"Action", "PartyList"}, {"FieldName", ""}, {"GroupType", "SD"}});
    ASSERT_FALSE(unnamed.empty());
    EXPECT_EQ(unnamed.front(), m + " Getting  List");
    EXPECT_EQ(unnamed.back(), m + " Returning  List Data from JSON Object to Text");
}

TEST_F(Progress, OfTheDashboardAndTheSummaries) {
    const std::string m = "Mobile No.9876500001";
    const std::string open = m + " Opening Database " + Folder() + "/Orvandel.mdb";
    // With both dates at 1899-12-30, the dashboard logs the week-end step and the company-year
    // step based on today. The item summary below, given dates inside the company year, logs
    // neither.
    const Texts dashboard = Logged({{"Action", "DashBoard"}, {"StartDate", "1899-12-30"}, {"LastDate", "1899-12-30"}});
    ASSERT_GE(dashboard.size(), 12u);
    EXPECT_EQ(Texts(dashboard.begin(), dashboard.begin() + 12),
              (Texts{m + " Getting Dashboard", open, m + " Checking User", m + " Getting Company Info",
                     m + " Calculating Week Last Date", m + " Getting Company Start & Last Date on base of Todays Date",
                     m + " Checking for Valid Dates.", m + " Calculating Month Dates & No.",
                     m + " Generating Balance Fields for Dashboard", m + " Generating Main Data for JSON Text",
                     m + " Loading Main Data to JSON Object", m + " Adding Data Array to JSON"}));
    Texts tiles;
    for (const std::string& line : dashboard)
        if (line.ends_with(" Dashboard Data") && line.starts_with(m + " Getting ")) tiles.push_back(line.substr(m.size()));
    // Twelve tiles, checked in the order they are logged.
    EXPECT_EQ(tiles, (Texts{" Getting Sales/Purchase Dashboard Data", " Getting Cash/Bank/Debtors/Creditors Dashboard Data",
                            " Getting Today's Receivable/Payable Dashboard Data",
                            " Getting Today's Receipts/Payments Dashboard Data", " Getting Order Received Dashboard Data",
                            " Getting Weekly SO Delivery Dashboard Data", " Getting Pending SO Dashboard Data",
                            " Getting Order Issued Dashboard Data", " Getting Weekly PO Delivery Dashboard Data",
                            " Getting Pending PO Dashboard Data", " Getting Stock Balance Dashboard Data",
                            " Getting Today's Receipts/Issue Quantity Dashboard Data"}));
    EXPECT_EQ(dashboard.back(), m + " Returning Dashboard from JSON Object to Text");

    const auto& c = Demo().Company(demo::CompanyRole::Current);
    const std::string last = FormatDateIso(c.startDate + 20);  // inside the company's first month
    // A period inside the company's first month, with group type ST, logs the stock-balance steps,
    // including the union step, between the JSON setup and the return.
    EXPECT_EQ(Logged({{"Action", "ItemSummary"}, {"GroupType", "ST"}, {"StartDate", FormatDateIso(c.startDate)},
                      {"LastDate", last}}),
              (Texts{m + " Getting Item Summary", open, m + " Checking User", m + " Getting Company Info",
                     m + " Checking for Valid Dates.", m + " Calculating Month Dates & No.",
                     m + " Generating Balance Fields for Item Summary", m + " Generating Main Data for JSON Text",
                     m + " Loading Main Data to JSON Object", m + " Adding Data Array to JSON",
                     m + " Getting Stock Balance Items Summary Data",
                     m + " Generating Balance Field for Stock Balance Item Summary",
                     m + " Generating SQL Query for Stock Balance Item Summary",
                     m + " Unioning SQL Query for Stock Balance Item Summary",
                     m + " Generating Query for Item Name of Stock Balance Item Summary",
                     m + " Getting Records for Stock Balance Item Summary",
                     m + " Adding Stock Balance Item Summary Data to JSON",
                     m + " Returning Item Summary from JSON Object to Text"}));
    // For group type WR the log ends with the weekly PO delivery steps. The double space before
    // "Account Summary" in the account-name step is part of the logged text.
    const Texts weekly = Logged({{"Action", "AccountSummary"}, {"GroupType", "WR"},
                                 {"StartDate", FormatDateIso(c.startDate)}, {"LastDate", last}});
    ASSERT_GE(weekly.size(), 6u);
    EXPECT_EQ(Texts(weekly.end() - 6, weekly.end()),
              (Texts{m + " Getting Weekly PO Delivery Account Summary Data",
                     m + " Generating SQL Query for Weekly PO Delivery Account Summary",
                     m + " Generating Query for Account Name for Weekly PO Delivery  Account Summary",
                     m + " Getting Records for Weekly PO Delivery Account Summary",
                     m + " Adding Weekly PO Delivery Account Summary Data to JSON",
                     m + " Returning Account Summary from JSON Object to Text"}));
}

// A voucher for a user who is not a supervisor: the option-right check, the header's and the
// lines' steps.
TEST_F(Progress, OfAVoucher) {
    // Query returns each row as its fields joined by "|"; here that is one row, the first line of
    // a PTY ledger document.
    const auto key = Query(Folder(), "SELECT TOP 1 DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo "
                                     "FROM FaAccountLedger WHERE DocumentType = 'PTY' AND Sno = 1");
    ASSERT_EQ(key.size(), 1u);
    std::vector<std::string> k;
    // Splits on "|" and keeps empty fields. The loop runs while start is at most the size, so a
    // field after a final bar is kept. When no bar is left, the last field ends at the text's end
    // and start moves past the size.
    for (size_t start = 0, bar; start <= key[0].size(); start = bar + 1) {
        bar = key[0].find('|', start);
        if (bar == std::string::npos) bar = key[0].size();
        k.push_back(key[0].substr(start, bar - start));
    }
    // The label joins the five key fields with no separator, as the handler's log lines show.
    const std::string label = "Document No. " + k[0] + k[1] + k[2] + k[3] + k[4];
    const std::string m = "Mobile No.9876500001";
    // CLERK is not a supervisor, so the option-rights check follows the user check. Then the
    // header fields, the detail-table steps and the accounts steps are logged.
    EXPECT_EQ(Logged({{"Action", "Voucher"}, {"UserID", "CLERK"}, {"Password", "clerk123"}, {"DocumentYear", k[0]},
                      {"BranchCode", k[1]}, {"DocumentType", k[2]}, {"SeriesCode", k[3]}, {"DocumentNo", k[4]}}),
              (Texts{m + " Getting " + label, m + " Opening Database " + Folder() + "/Orvandel.mdb",
                     m + " Checking User", m + " Checking User Option Rights",
                     m + " Generating Main Data for JSON Text", m + " Loading Main Data to JSON Object",
                     m + " Adding Document Data Array to JSON", m + " Getting " + label + " Document Data",
                     m + " Appending Document Fields to xArray", m + " Getting Table Name for " + label,
                     m + " Generating SQL Query to Get Document Detail of " + label,
                     m + " Getting Records of Document Detail for " + label,
                     m + " Getting Record Fields of Document Detail for " + label,
                     m + " Getting Fields data of Document Detail for " + label + " to JSON ",
                     m + " Getting " + label + " Accounts Data",
                     m + " Getting Product & Register Table Name for " + label,
                     m + " Generating SQL Query to Get Products Detail of " + label,
                     m + " Getting Records of Account Detail for " + label,
                     m + " Getting data of Account Detail for " + label + " to JSON ",
                     m + " Returning " + label + " from JSON Object to Text"}));
}
