// The company list: the package's list under the location, company and current-year rules,
// each company's user check and flags.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "ProcessorFixture.h"
#include "platform/Variant.h"
#include "platform/fs/Fs.h"
#include "platform/text/Cp1252.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::ptest;
using demo::CompanyRole;

namespace {

using Texts = std::vector<std::string>;

class CompanyList : public ProcessorTest {
protected:
    void SetUp() override {
        clock_ = std::make_shared<ManualClock>(Demo().today + 0.5);
        setup_ = std::make_unique<clsSetup>(Demo().programFolder, clsSetup::Build::Server, clock_);
        ASSERT_TRUE(setup_->GetLocations());
        setup_->lCurrentYearOnly = false;
    }
    void AllowCompanies(const std::string& joined) {
        int r = setup_->xMobiles.AppendRow();
        setup_->xMobiles(r, clsSetup::MobileCol::MobileNo) = Demo().mobiles.at(0).mobileNo;
        setup_->xMobiles(r, clsSetup::MobileCol::AllowedCompanies) = joined;
    }
    void SelectLocation(const std::string& location) {
        for (int r = 0; r <= setup_->xLocations.UpperBound(1); ++r)
            if (setup_->xLocations(r, clsSetup::LocationCol::Location).ToText() == location)
                setup_->xLocations(r, clsSetup::LocationCol::Selected) = true;
    }
    JsonObject List(const Fields& user = {}) {
        Fields request{{"Action", "CompanyList"}, {"FolderName", ""}};
        request.insert(request.end(), user.begin(), user.end());
        return Ask(request, setup_.get());
    }
    Texts Folders(const Fields& user = {}) { return Members(List(user), "FldNm"); }
    static std::string F(CompanyRole role) { return Demo().Company(role).folder; }

    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<clsSetup> setup_;
};

// A package of its own beside a program folder, with the given company list lines.
struct OwnPackage {
    std::filesystem::path dir;
    std::string programFolder;
    explicit OwnPackage(const Texts& lines) {
        static int n = 0;
        dir = std::filesystem::path(Demo().root).parent_path() / ("package" + std::to_string(++n));
        programFolder = (dir / "OrvandelMobileClient").string();
        fs::CreateFolder(programFolder);
        fs::CreateFolder((dir / "Orvandel4/System").string());
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        fs::WriteText((dir / "Orvandel4/System/CompanyList.txt").string(), text);
    }
};

std::string Line(const demo::DemoCompany& c, const std::string& lastDate = "31/03/2099",
                 const std::string& location = "") {
    return c.name + "|" + FormatDateIso(c.startDate) + "|" + lastDate + "|X|" + (location.empty() ? c.location : location) +
           "|" + c.databasePath;
}

}  // namespace

TEST_F(CompanyList, EveryCompanyWithoutRules) {
    JsonObject answer = List();
    ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
    Texts rows = Rows(answer);
    ASSERT_EQ(rows.size(), Demo().companies.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& c = Demo().companies[i];
        const Texts flags = Query(c.folder, "SELECT BranchRequired, SeriesRequired FROM Company");
        const std::string isBrn = flags.at(0).starts_with("True") ? "true" : "false";
        const std::string isSer = flags.at(0).ends_with("True") ? "true" : "false";
        EXPECT_EQ(rows[i], R"({"CmpNm":")" + c.name + R"(","StDt":")" + FormatDateIso(c.startDate) + R"(","LtDt":")" +
                               FormatDateIso(c.lastDate) + R"(","FldNm":")" + c.folder + R"(","IsBrn":)" + isBrn +
                               R"(,"IsSer":)" + isSer + "}");
    }
}

TEST_F(CompanyList, CurrentYearRule) {
    setup_->lCurrentYearOnly = true;
    EXPECT_EQ(Folders(), (Texts{F(CompanyRole::Current), F(CompanyRole::TwoYear), F(CompanyRole::SecondLocation)}));
    // A company whose last date is today is closed; one whose last date is tomorrow is open.
    const double closedLast = Demo().Company(CompanyRole::Closed).lastDate;
    clock_->Set(closedLast + 0.9);
    EXPECT_EQ(Folders().size(), 3u);
    clock_->Set(closedLast - 1 + 0.9);
    EXPECT_EQ(Folders().size(), 4u);
}

TEST_F(CompanyList, LocationAndCompanyRulesCompareWholeEntries) {
    SelectLocation(Demo().locations[1]);
    EXPECT_EQ(Folders(), Texts{F(CompanyRole::SecondLocation)});

    SetUp();
    AllowCompanies(F(CompanyRole::Closed) + "|" + cp1252::UCase(F(CompanyRole::Current)));
    EXPECT_EQ(Folders(), (Texts{F(CompanyRole::Current), F(CompanyRole::Closed)}));

    // A folder that only begins an allowed entry is not that entry.
    SetUp();
    AllowCompanies(F(CompanyRole::Current) + "0|" + F(CompanyRole::TwoYear) + "/Sub");
    JsonObject none = List();
    EXPECT_EQ(none.IntOf("Status"), 0);
    EXPECT_EQ(none.StringOf("Message"), "No Company found to work.");
}

TEST_F(CompanyList, OnlyTheCompaniesThatAcceptTheUser) {
    Texts clerk = Folders({{"UserID", "CLERK"}, {"Password", "clerk123"}});
    Texts expected;
    for (const auto& c : Demo().companies)
        if (c.role != CompanyRole::SecondLocation) expected.push_back(c.folder);
    EXPECT_EQ(clerk, expected);
    for (const Fields& refused : {Fields{{"Password", "nope"}}, Fields{{"UserID", "OLDUSER"}, {"Password", "old123"}}}) {
        JsonObject answer = List(refused);
        EXPECT_EQ(answer.Size(), 4);
        EXPECT_EQ(answer.IntOf("Status"), 0);
        EXPECT_EQ(answer.StringOf("Message"), "No Company found to work.");
    }
}

TEST_F(CompanyList, FailuresOfTheList) {
    const auto& current = Demo().Company(CompanyRole::Current);
    const auto& delhi = Demo().Company(CompanyRole::SecondLocation);
    demo::DemoCompany broken = current;
    broken.folder = CopyOf();
    broken.databasePath = broken.folder + "/Orvandel.mdb";
    Change(broken.folder, {"DELETE FROM Company"});
    const std::string refusedDelhi = "User Doesn't exist or locked for database " + delhi.databasePath + "\r\n";
    struct Case {
        Texts lines;
        std::string message;  // ends in "..." when only its beginning is fixed
    } cases[] = {
        {{}, "No Company found to work."},
        // Empty lines, like the one after a final line break, are no companies.
        {{"", Line(delhi)}, "No Company found to work."},
        {{Line(delhi), Line(current, "31/13/2099")},
         "Error while getting Company List.\r\n" + refusedDelhi + "\r\nError 13-..."},
        {{Line(delhi), "Short|line"}, "Error while getting Company List.\r\n" + refusedDelhi + "\r\nError 9-Subscript out of range"},
        {{Line(current), Line(broken)},
         "Error while getting Company List.\r\n3021-Either BOF or EOF is True, or the current record has been deleted."},
    };
    for (const Case& c : cases) {
        OwnPackage package(c.lines);
        clsSetup own(package.programFolder, clsSetup::Build::Server, clock_);
        JsonObject answer = Ask({{"Action", "CompanyList"}, {"UserID", "CLERK"}, {"Password", "clerk123"}}, &own);
        EXPECT_EQ(answer.Size(), 4);
        EXPECT_EQ(answer.IntOf("Status"), 0);
        const std::string message = answer.StringOf("Message");
        if (c.message.ends_with("..."))
            EXPECT_EQ(message.substr(0, c.message.size() - 3), c.message.substr(0, c.message.size() - 3));
        else
            EXPECT_EQ(message, c.message);
    }
    clsSetup missing(Demo().root + "/nowhere/OrvandelMobileClient", clsSetup::Build::Server, clock_);
    EXPECT_TRUE(Ask({{"Action", "CompanyList"}}, &missing)
                    .StringOf("Message")
                    .starts_with("Error while getting Company List.\r\n\r\nError 53-"));
}

// The list file is read whole at every request, whatever its size, and found whatever its
// letter case; one that is missing, or two that differ only in case, fail the request.
TEST_F(CompanyList, TheListFileInEveryState) {
    const auto& current = Demo().Company(CompanyRole::Current);
    const auto& second = Demo().Company(CompanyRole::SecondLocation);
    // Lines past 16 KB, the last one naming another company, with an accented name across
    // the rest of the text.
    demo::DemoCompany accented = current;
    accented.name = "Café Ünits";
    Texts many(120, Line(current)), manyListed(120, current.folder);
    many[60] = Line(accented);
    many.back() = Line(second);
    manyListed.back() = second.folder;
    const std::string named = "CompanyList.txt";
    struct Case {
        const char* name;
        Texts lines;
        std::vector<std::string> files;  // the names the list is written under; none: a folder in its place
        Texts listed;
        std::string message;  // for no rows: the answer's message, after the list path where it names it
    } cases[] = {
        {"as named", {Line(current)}, {named}, {current.folder}, ""},
        {"other case", {Line(current)}, {"COMPANYLIST.TXT"}, {current.folder}, ""},
        {"empty", {}, {named}, {}, "No Company found to work."},
        {"over 16 KB", many, {named}, manyListed, ""},
        {"missing", {Line(current)}, {"Other.txt"}, {}, "Error while getting Company List.\r\n\r\nError 53-File not found: {}"},
        {"twins in case", {Line(current)}, {"companylist.txt", "COMPANYLIST.TXT"}, {},
         "Error while getting Company List.\r\n\r\nError 75-The name 'CompanyList.txt' in the path '{}' matches more than "
         "one entry differing only in letter case: 'COMPANYLIST.TXT', 'companylist.txt'."},
        {"a folder", {Line(current)}, {}, {}, "No Company found to work."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnPackage package(c.lines);
        const std::filesystem::path system = package.dir / "Orvandel4/System";
        const std::string list = (system / named).string();
        const std::string text = fs::ReadBytes(list);
        std::filesystem::remove(list);
        for (const std::string& file : c.files) {
            std::FILE* f = std::fopen((system / file).string().c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        if (c.files.empty()) std::filesystem::create_directory(list);
        clsSetup own(package.programFolder, clsSetup::Build::Server, clock_);
        JsonObject answer = Ask({{"Action", "CompanyList"}}, &own);
        EXPECT_EQ(Members(answer, "FldNm"), c.listed) << answer.StringOf("Message");
        if (c.listed.empty()) {
            std::string message = c.message;
            if (const size_t at = message.find("{}"); at != std::string::npos) message.replace(at, 2, list);
            EXPECT_EQ(answer.StringOf("Message"), message);
        } else if (c.lines == many) {
            EXPECT_GT(text.size(), 16384u);
            EXPECT_EQ(Members(answer, "CmpNm").at(60), accented.name);
        }
        std::filesystem::remove_all(package.dir);
    }
}

// One server asks the list again and again: every answer follows the file as it is then,
// also after a change that keeps its size, in place at another time or by another file with
// the same time, and while it was just written.
TEST_F(CompanyList, EachAnswerFollowsTheListAsItIsThen) {
    namespace sfs = std::filesystem;
    const auto& c = Demo().Company(CompanyRole::Current);
    const auto longAgo = sfs::file_time_type::clock::now() - std::chrono::hours(2);
    auto named = [&](const char* name) {
        demo::DemoCompany renamed = c;
        renamed.name = name;
        return Line(renamed) + "\r\n";
    };
    OwnPackage package({});
    const std::string list = (package.dir / "Orvandel4/System/CompanyList.txt").string();
    clsSetup own(package.programFolder, clsSetup::Build::Server, clock_);
    struct Step {
        const char* name;
        std::string text;
        int second;  // the file's time after long ago; -1: as just written
        bool replaced;
    } steps[] = {
        {"first", named("Alpha"), 0, false},
        {"in place, the same size", named("Omega"), 1, false},
        {"another file, the same size and time", named("Gamma"), 1, true},
        {"just written", named("Delta"), -1, false},
        {"just written again", named("Sigma"), -1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string file = step.replaced ? list + ".new" : list;
        fs::WriteText(file, step.text);
        if (step.second >= 0) sfs::last_write_time(file, longAgo + std::chrono::seconds(step.second));
        if (step.replaced) sfs::rename(file, list);
        for (int ask = 0; ask < 2; ++ask)
            EXPECT_EQ(Members(Ask({{"Action", "CompanyList"}}, &own), "CmpNm"), Texts{step.text.substr(0, 5)});
    }
}

// The dates of a row are written year first whatever form the list file gives them in.
TEST_F(CompanyList, RowDatesInAnyFileForm) {
    const auto& c = Demo().Company(CompanyRole::Current);
    const DateParts s = SplitDate(c.startDate);
    char start[16];
    std::snprintf(start, sizeof start, "%d.%d.%04d", s.day, s.month, s.year);
    OwnPackage package({c.name + "|" + start + "|5/1/2099|X|" + c.location + "|" + c.databasePath});
    clsSetup own(package.programFolder, clsSetup::Build::Server, clock_);
    JsonObject answer = Ask({{"Action", "CompanyList"}}, &own);
    ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
    EXPECT_EQ(Members(answer, "StDt"), Texts{FormatDateIso(c.startDate)});
    EXPECT_EQ(Members(answer, "LtDt"), Texts{"2099-01-05"});
}

// The package's paths open as on its own machines, whatever their letter case: its folder,
// the company list's database paths and the folder a request names.
TEST_F(CompanyList, PathsInAnyLetterCase) {
    const auto& c = Demo().Company(CompanyRole::TwoYear);
    const std::string root = std::filesystem::path(Demo().root).string();
    ASSERT_TRUE(c.databasePath.starts_with(root));
    const std::string upperPath = root + cp1252::UCase(c.databasePath.substr(root.size()));
    const std::filesystem::path dir = std::filesystem::path(root).parent_path() / "package-case";
    const std::string programFolder = (dir / "OrvandelMobileClient").string();
    fs::CreateFolder(programFolder);
    fs::CreateFolder((dir / "ORVANDEL4/SYSTEM").string());
    demo::DemoCompany upper = c;
    upper.databasePath = upperPath;
    fs::WriteText((dir / "ORVANDEL4/SYSTEM/COMPANYLIST.TXT").string(), Line(upper) + "\r\n");
    clsSetup own(programFolder, clsSetup::Build::Server, clock_);
    JsonObject answer = Ask({{"Action", "CompanyList"}}, &own);
    ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
    EXPECT_EQ(Members(answer, "FldNm"), Texts{fs::ParentFolder(upperPath)});  // the list's text, as the identity

    JsonObject branches = Ask({{"Action", "BranchList"}, {"FolderName", fs::ParentFolder(upperPath)}});
    EXPECT_EQ(branches.IntOf("Status"), 1) << branches.StringOf("Message");
    EXPECT_EQ(Rows(branches), Rows(Ask({{"Action", "BranchList"}, {"FolderName", c.folder}})));
    std::filesystem::remove_all(dir);
}

// The list answer offers exactly the folders that the server's folder check then lets the
// mobile use, in any letter case, and the setup window's grid the companies of the selected
// locations: one rule, also where the list files a company under a location that does not
// hold its folder, or names a folder twice.
TEST_F(CompanyList, TheListTheFolderCheckAndTheGridAgree) {
    const auto& current = Demo().Company(CompanyRole::Current);
    const auto& closed = Demo().Company(CompanyRole::Closed);
    const auto& second = Demo().Company(CompanyRole::SecondLocation);
    ASSERT_EQ(fs::ParentFolder(current.folder), closed.location);
    const std::string books = "L:\\Books";
    const std::string yesterday = FormatDateIso(Demo().today - 1);
    OwnPackage package({Line(current, "31/03/2099", books), Line(closed, yesterday), Line(closed), Line(second)});
    const std::string cur = current.folder, clo = closed.folder, sec = second.folder;
    struct Case {
        const char* name;
        Texts locations;
        std::string companies;
        bool currentYearOnly;
        Texts listed;  // also the folders the check allows
        Texts grid;
    } cases[] = {
        {"no rules", {}, "", false, {cur, clo, clo, sec}, {cur, clo, clo, sec}},
        {"the location the list gives", {"l:\\books"}, "", false, {cur}, {cur}},
        {"the location that holds the folder", {closed.location}, "", false, {clo, clo}, {clo, clo}},
        {"the mobile's companies", {}, cp1252::UCase(cur) + "|" + sec, false, {cur, sec}, {cur, clo, clo, sec}},
        {"current year: a folder listed again as open", {}, "", true, {cur, clo, sec}, {cur, clo, clo, sec}},
        {"all three", {books, second.location}, cur + "|" + clo, true, {cur}, {cur, sec}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSetup own(package.programFolder, clsSetup::Build::Server, clock_);
        for (const std::string& location : c.locations) {
            const int r = own.xLocations.AppendRow();
            own.xLocations(r, clsSetup::LocationCol::Selected) = true;
            own.xLocations(r, clsSetup::LocationCol::Location) = location;
        }
        const int r = own.xMobiles.AppendRow();
        own.xMobiles(r, clsSetup::MobileCol::MobileNo) = Demo().mobiles.at(0).mobileNo;
        own.xMobiles(r, clsSetup::MobileCol::AllowedCompanies) = c.companies;
        own.lCurrentYearOnly = c.currentYearOnly;

        JsonObject answer = Ask({{"Action", "CompanyList"}}, &own);
        EXPECT_EQ(Members(answer, "FldNm"), c.listed) << answer.StringOf("Message");
        for (const std::string& folder : {cur, clo, sec})
            for (const std::string& asked : {folder, cp1252::UCase(folder)}) {
                JsonObject request;
                request.AppendString("MobileNo", Demo().mobiles.at(0).mobileNo);
                request.AppendString("FolderName", asked);
                EXPECT_EQ(own.IsFolderAllowed(request), std::count(c.listed.begin(), c.listed.end(), folder) > 0) << asked;
            }
        ASSERT_TRUE(own.GetCompanyList());
        Texts grid;
        for (int row = 0; row <= own.xCompanies.UpperBound(1); ++row)
            grid.push_back(own.xCompanies(row, clsSetup::CompanyCol::FolderName).ToText());
        EXPECT_EQ(grid, c.grid);
    }
}

// A database path is opened as a path whatever its folder names hold, also the characters that
// a connection text gives a meaning of their own.
TEST_F(CompanyList, FolderNamesWithConnectionTextCharacters) {
    const auto& c = Demo().Company(CompanyRole::Current);
    const std::filesystem::path base = std::filesystem::path(Demo().root).parent_path() / "package-names";
    for (const std::string name : {"a;b", "Data Source=x", "it's", "say \"hi\"", "p=q;Provider=r"}) {
        SCOPED_TRACE(name);
        demo::DemoCompany odd = c;
        odd.folder = (base / name).string();
        odd.databasePath = odd.folder + "/Orvandel.mdb";
        std::filesystem::remove_all(odd.folder);
        std::filesystem::create_directories(odd.folder);
        std::filesystem::copy_file(c.databasePath, odd.databasePath);
        OwnPackage package({Line(odd)});
        clsSetup own(package.programFolder, clsSetup::Build::Server, clock_);
        JsonObject answer = Ask({{"Action", "CompanyList"}}, &own);
        ASSERT_EQ(answer.IntOf("Status"), 1) << answer.StringOf("Message");
        EXPECT_EQ(Members(answer, "FldNm"), Texts{odd.folder});
    }
    std::filesystem::remove_all(base);
}
