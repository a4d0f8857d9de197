/*
 * Tests clsSetup's access rules: reading folder locations from the package settings database,
 * parsing the company list text file in its several day-first date forms, looking up a mobile's
 * allowed companies, matching blocked addresses, and deciding whether a request's folder is
 * allowed. Before each test, the Access fixture writes three locations and a four-company list
 * into the temporary installation, builds a server setup and loads the locations. Its helpers
 * select location rows, append mobile rows and send a Document request through IsFolderAllowed.
 * The later tests set file times on the list to show when IsFolderAllowed reads it again, both
 * inside and outside LogBatch passes, and which log line each check writes.
 */
#include <chrono>
#include <filesystem>

#include "SetupFixture.h"
#include "platform/RuntimeError.h"
#include "platform/json/Json.h"

using namespace orv;
using namespace orv::test;

namespace {

using LCol = clsSetup::LocationCol;
using CCol = clsSetup::CompanyCol;
using MCol = clsSetup::MobileCol;

// Today is 6 May 2024 (the fixture's clock).
const char* kList =
    "Acme Traders|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n"
    "Old Books|2023-04-01|2024-05-06||D:\\Data|D:\\Data\\Old\\Orvandel.mdb\r\n"
    "Last Day|01.04.2023|07.05.2024||D:\\Data|D:\\Data\\Comp1\\Orvandel.mdb\r\n"
    "Second Site|1-4-2024|31-3-2025||D:\\Data2|D:\\Data2\\Beta\\Orvandel.mdb\r\n"
    "\r\n";  // the line break after the last line leaves an empty line

class Access : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        WriteLocations({"D:\\Data", "D:\\Data2", "E:\\Books"});
        WriteCompanyList(kList);
        setup_ = MakeSetup();
        // A fatal failure inside SetUp makes gtest skip the test body, so every test can rely on
        // three unselected rows: 0 D:\Data, 1 D:\Data2, 2 E:\Books.
        ASSERT_TRUE(setup_->GetLocations());
    }
    void Select(std::initializer_list<int> rows) {
        // This only sets flags and never clears them, so rows selected earlier stay selected.
        for (int r : rows) setup_->xLocations(r, LCol::Selected) = true;
    }
    void AddMobile(const std::string& no, const std::string& companies) {
        // Rows keep the order they were added in, and a repeated mobile number is kept as a
        // separate row.
        int r = setup_->xMobiles.AppendRow();
        setup_->xMobiles(r, MCol::MobileNo) = no;
        setup_->xMobiles(r, MCol::AllowedCompanies) = companies;
    }
    // Only these three keys are set; the answer, or a RuntimeError thrown by IsFolderAllowed, goes
    // straight back to the test.
    bool Allowed(const std::string& mobile, const std::string& folder) {
        JsonObject request;
        request.AppendString("Action", "Document");
        request.AppendString("MobileNo", mobile);
        request.AppendString("FolderName", folder);
        return setup_->IsFolderAllowed(request);
    }
    std::vector<std::string> CompanyNames() const {
        std::vector<std::string> names;
        // The bound is inclusive; an empty table gives no names, as the failure cases expect.
        for (int r = 0; r <= setup_->xCompanies.UpperBound(1); ++r)
            names.push_back(setup_->xCompanies(r, CCol::CompanyName).ToText());
        return names;
    }
    std::unique_ptr<clsSetup> setup_;
};

TEST_F(Access, LocationsAreReadInOrderUnselected) {
    ASSERT_EQ(setup_->xLocations.Count(1), 3);
    EXPECT_EQ(setup_->xLocations(1, LCol::Location).ToText(), "D:\\Data2");
    EXPECT_FALSE(setup_->xLocations(1, LCol::Selected).ToBool());
    EXPECT_EQ(setup_->GetAllowedLocations(), "");
    Select({0, 2});
    // Selected locations are joined with '|' in row order; rows 0 and 2 give "D:\Data|E:\Books",
    // and no selection gives an empty string.
    EXPECT_EQ(setup_->GetAllowedLocations(), "D:\\Data|E:\\Books");
}

TEST_F(Access, EmptyOrMissingLocationTable) {
    std::filesystem::remove(PackageSettings());
    WriteLocations({});
    auto s = MakeSetup();
    // An existing table with no rows is a success that leaves the table empty.
    EXPECT_TRUE(s->GetLocations());
    EXPECT_TRUE(s->xLocations.Empty());

    std::filesystem::remove(PackageSettings());
    events_.Clear();
    EXPECT_FALSE(s->GetLocations());
    ASSERT_EQ(events_.messages.size(), 1u);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // the prefix.
    EXPECT_EQ(events_.messages[0].text.rfind("Error while getting folder location.\r\nError ", 0), 0u);
    EXPECT_EQ(events_.messages[0].button, 16);
    EXPECT_EQ(events_.messages[0].cancelButton, 0);
}

TEST_F(Access, CompanyListWithTheLocationFilter) {
    ASSERT_TRUE(setup_->GetCompanyList());  // no location selected: every company
    EXPECT_EQ(CompanyNames(),
              (std::vector<std::string>{"Acme Traders", "Old Books", "Last Day", "Second Site"}));
    EXPECT_FALSE(setup_->xCompanies(0, CCol::Selected).ToBool());
    EXPECT_EQ(setup_->xCompanies(0, CCol::StartDate).Type(), VarType::Date);
    EXPECT_EQ(setup_->xCompanies(0, CCol::StartDate).RawDouble(), DateSerial(2024, 4, 1));
    EXPECT_EQ(setup_->xCompanies(1, CCol::LastDate).RawDouble(), DateSerial(2024, 5, 6));
    EXPECT_EQ(setup_->xCompanies(3, CCol::LastDate).RawDouble(), DateSerial(2025, 3, 31));
    // The folder is the data file's path without its last part: D:\Data\Acme\Orvandel.mdb gives
    // D:\Data\Acme. The list's empty last line adds no row, so five lines give four companies.
    EXPECT_EQ(setup_->xCompanies(0, CCol::FolderName).ToText(), "D:\\Data\\Acme");

    // A selected D:\Data2 lists only its own companies, not those of D:\Data.
    Select({1});
    ASSERT_TRUE(setup_->GetCompanyList());
    EXPECT_EQ(CompanyNames(), std::vector<std::string>{"Second Site"});
    // Row 1 stays selected, so D:\Data and D:\Data2 together cover all four companies.
    setup_->xLocations(0, LCol::Selected) = true;
    ASSERT_TRUE(setup_->GetCompanyList());
    EXPECT_EQ(CompanyNames().size(), 4u);
}

TEST_F(Access, CompanyListFailures) {
    // The rows added before the failing line stay.
    struct Case { const char* name; const char* text; std::vector<std::string> kept; };
    // "month first" fails because 04/13/2024, read day first, gives month 13; "short kept line"
    // has only five fields.
    const Case cases[] = {
        {"short kept line", "Acme|01/04/2024|31/03/2025||D:\\Data\r\n", {}},
        {"not a date", "Acme|1st April|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n", {}},
        {"month first", "Acme|04/13/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n", {}},
        {"second line short",
         "Acme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\nBeta|01/04/2024\r\n", {"Acme"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCompanyList(c.text);
        events_.Clear();
        EXPECT_FALSE(setup_->GetCompanyList());
        EXPECT_EQ(CompanyNames(), c.kept);
        ASSERT_EQ(events_.messages.size(), 1u);
        EXPECT_EQ(events_.messages[0].text.rfind("Error while getting Company List.\r\nError ", 0), 0u);
        EXPECT_EQ(events_.messages[0].button, 16);
        // The company list offers a cancel button (1), while the location error at 212 does not
        // (0).
        EXPECT_EQ(events_.messages[0].cancelButton, 1);
    }
    // The last case left Acme in the table, which lets the missing-file check show that nothing is
    // removed.
    std::filesystem::remove(CompanyList());
    events_.Clear();
    EXPECT_FALSE(setup_->GetCompanyList());
    ASSERT_EQ(events_.messages.size(), 1u);
    EXPECT_EQ(events_.messages[0].text.rfind("Error while getting Company List.\r\nError 53-", 0), 0u);
    EXPECT_EQ(CompanyNames(), std::vector<std::string>{"Acme"});  // a file that cannot be read empties nothing
}

TEST_F(Access, AllowedCompaniesOfAMobile) {
    AddMobile("98", "D:\\Data\\Acme");
    AddMobile("97", "X");
    AddMobile("98", "D:\\Data\\Old|D:\\Data2\\Beta");
    // Two rows name 98, and the answer comes from row 2, the later one.
    EXPECT_EQ(setup_->GetAllowedCompanies("98"), "D:\\Data\\Old|D:\\Data2\\Beta");
    EXPECT_EQ(setup_->GetAllowedCompanies("96"), "");
    // The setup window edits the table in place: a lookup answers from the rows as they are now.
    setup_->xMobiles(2, MCol::AllowedCompanies) = "D:\\Data\\Acme";
    setup_->xMobiles(1, MCol::MobileNo) = "96";
    EXPECT_EQ(setup_->GetAllowedCompanies("98"), "D:\\Data\\Acme");
    EXPECT_EQ(setup_->GetAllowedCompanies("96"), "X");
    // Once row 2 is gone, row 0 still names D:\Data\Acme, so the text is unchanged but now comes
    // from another row.
    setup_->xMobiles.DeleteRows(2, 1);
    EXPECT_EQ(setup_->GetAllowedCompanies("98"), "D:\\Data\\Acme");
    setup_->xMobiles.Clear();
    EXPECT_EQ(setup_->GetAllowedCompanies("98"), "");
}

TEST_F(Access, TextFilesRoundTrip) {
    const std::string path = program_ + "/note.txt";
    const std::string text = "first line\r\nsecond é|line";
    setup_->WriteTextFile(path, text);
    EXPECT_EQ(setup_->ReadFromTextFile(path), text);
    // The shorter text must replace the file whole, leaving no tail of the earlier content.
    setup_->WriteTextFile(path, "short");
    EXPECT_EQ(setup_->ReadFromTextFile(path), "short");
    EXPECT_THROW(setup_->ReadFromTextFile(program_ + "/missing.txt"), RuntimeError);
}

TEST_F(Access, BlockedAddresses) {
    struct Case { const char* list; const char* address; bool blocked; };
    const Case cases[] = {
        {"", "1.2.3.4", false},
        {"1.2.3.4", "1.2.3.4", true},
        {"1.2.3.", "1.2.3.99", true},
        {"1.2.3.", "1.2.30.1", false},
        {"1.2.3", "1.2.30.1", true},        // a beginning without its dot reaches further
        {"1.2.3.4, 5.6.7.8", "5.6.7.8", true},  // a blank after the comma
        {"1.2.3.4,", "9.9.9.9", false},     // an empty entry blocks nobody
        {",,", "9.9.9.9", false},
        {" 1.2.3.4 ", "1.2.3.4", true},
        {"1.2.3.45", "1.2.3.4", false},
    };
    for (auto& c : cases) {
        // Each case replaces the whole list before the check.
        setup_->cBlockIPs = c.list;
        EXPECT_EQ(setup_->IsIPBlocked(c.address), c.blocked) << "[" << c.list << "] " << c.address;
    }
}

TEST_F(Access, FolderRules) {
    // Mobile 97 has no row, so only the location and date rules apply to it; 98 is limited to
    // three companies.
    AddMobile("98", "D:\\Data\\Comp1|D:\\Data\\Acme|D:\\Data2\\Beta");
    struct Case {
        const char* name;
        std::vector<int> locations;
        bool currentYearOnly;
        const char* mobile;
        const char* folder;
        bool allowed;
    };
    // A folder must equal a company's folder from the list, with letter case ignored: a prefix, a
    // piece of one or a ".." path is refused. Old Books' last date is today, so the current-year
    // rule refuses it, while Last Day ends tomorrow and passes.
    const Case cases[] = {
        {"no rules", {}, false, "97", "D:\\Data\\Old", true},
        {"a folder the list does not name", {}, false, "97", "D:\\Data\\Other", false},
        {"a folder above a company", {}, false, "97", "D:\\Data\\Comp1\\..", false},
        {"a piece of an allowed company", {}, false, "98", "D:\\Data\\Comp", false},
        {"a piece of the location", {0}, false, "97", "D:\\Dat\\Acme", false},
        {"allowed company", {}, false, "98", "D:\\Data\\Acme", true},
        {"company not allowed", {}, false, "98", "D:\\Data\\Old", false},
        {"letter case differs", {0}, true, "98", "d:\\DATA\\acme", true},
        {"location selected", {0}, false, "97", "D:\\Data\\Old", true},
        {"location not selected", {1}, false, "97", "D:\\Data\\Old", false},
        {"location that only contains the folder's", {1}, false, "97", "D:\\Data\\Acme", false},
        {"last date today", {}, true, "97", "D:\\Data\\Old", false},
        {"last date tomorrow", {}, true, "97", "D:\\Data\\Comp1", true},
        {"current year, not named", {}, true, "97", "D:\\Data\\Other", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Select never clears flags, so every case first unselects all three rows and then sets
        // only its own.
        for (int r = 0; r < 3; ++r) setup_->xLocations(r, LCol::Selected) = false;
        for (int r : c.locations) setup_->xLocations(r, LCol::Selected) = true;
        setup_->lCurrentYearOnly = c.currentYearOnly;
        EXPECT_EQ(Allowed(c.mobile, c.folder), c.allowed);
    }
}

// The list is read again whenever the file has changed, also when a change keeps its size:
// written in place at another time, or replaced by another file with the same time.
TEST_F(Access, FolderCheckFollowsEveryChangeOfTheList) {
    setup_->lCurrentYearOnly = false;
    namespace sfs = std::filesystem;
    const auto longAgo = sfs::file_time_type::clock::now() - std::chrono::hours(2);
    const std::string acme = "Acme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n";
    const std::string beta = "Beta|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Beta\\Orvandel.mdb\r\n";
    WriteCompanyList(acme);
    // A file time two hours back makes the list count as settled, so the second check may answer
    // from the list as read.
    sfs::last_write_time(CompanyList(), longAgo);
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));  // from the list as read

    WriteCompanyList(beta);  // in place, the same size
    // Acme and Beta lines have the same length, so only the one-second time difference sets this
    // write apart.
    sfs::last_write_time(CompanyList(), longAgo + std::chrono::seconds(1));
    EXPECT_FALSE(Allowed("98", "D:\\Data\\Acme"));
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Beta"));

    const std::string other = CompanyList() + ".new";
    fs::WriteText(other, acme);
    sfs::last_write_time(other, longAgo + std::chrono::seconds(1));
    sfs::rename(other, CompanyList());  // another file, the same size and time
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
    EXPECT_FALSE(Allowed("98", "D:\\Data\\Beta"));

    // No time is set here, so the file counts as just written and is read again at each check.
    WriteCompanyList(beta);  // just written: read at every check until it has settled
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Beta"));
    WriteCompanyList(acme);
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
}

// The server holds a run-log batch for each pass of its event loop: within one the list's file
// is looked at once, and a change is seen from the next pass on. A look that failed is not kept.
TEST_F(Access, FolderCheckLooksAtTheListOncePerPass) {
    setup_->lCurrentYearOnly = false;
    namespace sfs = std::filesystem;
    const auto longAgo = sfs::file_time_type::clock::now() - std::chrono::hours(2);
    const std::string acme = "Acme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n";
    const std::string beta = "Beta|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Beta\\Orvandel.mdb\r\n";
    auto write = [&](const std::string& text, int second) {
        WriteCompanyList(text);
        sfs::last_write_time(CompanyList(), longAgo + std::chrono::seconds(second));
    };
    write(acme, 0);
    {
        // Inside this scope the list file is looked at only once, at the first check.
        clsSetup::LogBatch pass(*setup_);
        EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
        write(beta, 1);
        EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));  // as looked at in this pass
        clsSetup::LogBatch inner(*setup_);             // held again within the pass: no new pass
        // Beta is refused because the pass still uses the Acme list it read first.
        EXPECT_FALSE(Allowed("98", "D:\\Data\\Beta"));
    }
    {
        clsSetup::LogBatch pass(*setup_);
        EXPECT_FALSE(Allowed("98", "D:\\Data\\Acme"));
        EXPECT_TRUE(Allowed("98", "D:\\Data\\Beta"));
        // The list is removed inside the second pass, so only the next pass looks at the missing
        // file.
        sfs::remove(CompanyList());
    }
    {
        clsSetup::LogBatch pass(*setup_);
        // The failed look is not kept: after the rewrite, the same pass looks again and finds
        // Acme.
        EXPECT_THROW(Allowed("98", "D:\\Data\\Beta"), RuntimeError);
        write(acme, 2);
        EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
    }
    // Outside any LogBatch every check looks at the file, so the beta write with its new time is
    // seen at once.
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));  // no pass: looked at every time
    write(beta, 3);
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Beta"));
}

// A list found under another letter case is followed while it stays; once a file has the
// very name, that one is read.
TEST_F(Access, FolderCheckFindsTheListWhateverItsLetterCase) {
    setup_->lCurrentYearOnly = false;
    namespace sfs = std::filesystem;
    const auto longAgo = sfs::file_time_type::clock::now() - std::chrono::hours(2);
    // Same folder, other letter case; on a case-sensitive file system this is a separate file.
    const std::string lower = sfs::path(CompanyList()).replace_filename("companylist.TXT").string();
    sfs::remove(CompanyList());
    fs::WriteText(lower, "Acme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n");
    sfs::last_write_time(lower, longAgo);
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));

    fs::WriteText(CompanyList(), "Beta|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Beta\\Orvandel.mdb\r\n");
    sfs::last_write_time(CompanyList(), longAgo);
    // Once a file has the exact name, it is preferred over the other-case file, even though both
    // carry the same time.
    EXPECT_FALSE(Allowed("98", "D:\\Data\\Acme"));
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Beta"));
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Beta"));

    sfs::remove(CompanyList());  // gone: the other name is found again
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
}

TEST_F(Access, FolderCheckWritesItsLineAndPassesFileErrorsOn) {
    setup_->lCurrentYearOnly = false;
    // Logging starts here; each line is stamped with the fixture's ManualClock, which never moves,
    // so every line shows 07:08:09.
    setup_->LogEvents();
    EXPECT_FALSE(Allowed("98", "D:\\Data\\Nowhere"));
    EXPECT_TRUE(Allowed("98", "D:\\Data\\Acme"));
    // Both the refused and the allowed check write the same line, which names only the mobile
    // number.
    EXPECT_EQ(fs::ReadText(setup_->LogFilePathName()),
              "2024-05-06 07:08:09|Start Logging\r\n"
              "2024-05-06 07:08:09|Mobile No.98 Checking is Folder Allowed\r\n"
              "2024-05-06 07:08:09|Mobile No.98 Checking is Folder Allowed\r\n");

    WriteCompanyList("Short|line\r\nAcme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb\r\n");
    // A malformed line makes the check throw rather than refuse the folder, even though the Acme
    // line after it is valid.
    EXPECT_THROW(Allowed("98", "D:\\Data\\Acme"), RuntimeError);
    std::filesystem::remove(CompanyList());
    EXPECT_THROW(Allowed("98", "D:\\Data\\Acme"), RuntimeError);
}

}  // namespace
