/*
 * Lays out a whole demo installation under one folder. It creates the folders, builds a plan for
 * each of five fixed company shapes, and writes their databases on parallel tasks. It then writes
 * the company list, the folder-locations table, the settings JSON, an empty log database and two
 * small text files. Every date comes from one "today", taken from the options or from the clock,
 * so financial years move with it while the seed keeps the rest repeatable. The companies vector,
 * the futures and the shapes array are filled in the same order and read back by the same index.
 */
#include "Installation.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <future>
#include <stdexcept>

#include "demo/CompanyWriter.h"
#include "demo/SqliteFile.h"
#include "demo/TableWriter.h"
#include "platform/Variant.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"

namespace orv::demo {

namespace {

// Line separator of the company list and of the version file.
const char* kCrLf = "\r\n";

int Serial(int y, int m, int d) { return static_cast<int>(DateSerial(y, m, d)); }

std::string IsoDate(double serial) { return FormatDateIso(serial); }

// Pairs mobiles with company folders looked up by role; a role that no company has gives an empty
// folder string.
std::vector<DemoMobile> Mobiles(const std::vector<DemoCompany>& companies) {
    auto folder = [&](CompanyRole role) {
        for (const DemoCompany& c : companies)
            if (c.role == role) return c.folder;
        return std::string();
    };
    // The second mobile is limited to the current and two-year companies, the third has no device
    // bound yet, and the fourth is locked.
    return {
        {"9876500001", "356938035643809", {}, false},
        {"9876500002", "356938035643817", {folder(CompanyRole::Current), folder(CompanyRole::TwoYear)}, false},
        {"9876500003", "", {}, false},
        {"9876500004", "356938035643833", {}, true},
    };
}

void WriteSettingsFile(const InstallationInfo& info) {
    JsonObject o;
    o.EmitCompact = false;
    o.AppendBool("StaticIP", true);
    o.AppendString("LocalPort", info.localPort);
    o.AppendString("RemoteIP", "192.168.1.200");
    o.AppendString("RemotePort", "3175");
    o.AppendString("DongleNo", "KV-DEMO-0001");
    o.AppendBool("CurrentYearOnly", true);
    o.AppendBool("AutoStart", true);
    o.AppendString("BlockIPs", "");
    JsonArray locations = o.AppendArray("Locations");
    for (const std::string& l : info.locations) locations.AddStringAt(locations.Size(), l);
    JsonArray mobiles = o.AppendArray("Mobiles");
    // Each mobile becomes a five-slot array: number, device id, allowed folders, -1 when locked or
    // 0 otherwise, and an empty string.
    for (const DemoMobile& m : info.mobiles) {
        JsonArray e = mobiles.AddArrayAt(mobiles.Size());
        e.AddStringAt(0, m.mobileNo);
        e.AddStringAt(1, m.imeiNo);
        JsonArray companies = e.AddArrayAt(2);
        for (const std::string& c : m.companies) companies.AddStringAt(companies.Size(), c);
        e.AddIntAt(3, m.locked ? -1 : 0);
        e.AddStringAt(4, "");
    }
    fs::WriteText(info.settingsFilePath, o.Emit());
}

void WriteFolderLocations(const InstallationInfo& info) {
    TableDef table = FolderLocationsTable();
    SqliteFile file(info.packageSettingsPath);
    file.CreateTables({table});
    {
        // The writer lives in its own block so that it is gone before the file is closed.
        TableWriter w(file, table);
        for (const std::string& l : info.locations) w.Set("Location", l).Insert();
    }
    file.Close();
}

// Only the table and its indexes are created; no rows are written.
void WriteLogTemplate(const InstallationInfo& info) {
    TableDef table = LogDataTable();
    SqliteFile file(info.logTemplatePath);
    file.CreateTables({table});
    file.CreateIndexes({table});
    file.Close();
}

}  // namespace

// Returns the first company with the role and throws out_of_range when none has it.
const DemoCompany& InstallationInfo::Company(CompanyRole role) const {
    for (const DemoCompany& c : companies)
        if (c.role == role) return c;
    throw std::out_of_range("no such demo company");
}

// First user with the exact id, or out_of_range.
const DemoUser& InstallationInfo::User(const std::string& userId) const {
    for (const DemoUser& u : users)
        if (u.userId == userId) return u;
    throw std::out_of_range("no such demo user");
}

double TodaysDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r gives years since 1900 and zero-based months, hence the +1900 and +1.
    localtime_r(&now, &local);
    return DateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Shorthand that keeps the default today (the clock) and the default password shift.
InstallationInfo WriteInstallation(const std::string& dir, int scale, unsigned seed) {
    DemoOptions options;
    options.scale = scale;
    options.seed = seed;
    return WriteInstallation(dir, options);
}

InstallationInfo WriteInstallation(const std::string& dir, const DemoOptions& options) {
    // Rejected before any folder is made.
    if (options.scale < 1) throw std::invalid_argument("scale must be 1 or more");
    InstallationInfo info;
    std::string base = std::filesystem::absolute(dir).lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    info.root = fs::Join(base, "KESTROVALE");
    info.programFolder = fs::Join(info.root, "OrvandelMobileClient");
    info.packageFolder = fs::Join(info.root, "Orvandel4");
    info.companyListPath = info.packageFolder + "/System/CompanyList.txt";
    info.packageSettingsPath = info.packageFolder + "/Settings/Settings.mdb";
    info.settingsFilePath = info.programFolder + "/OrvandelMobileClientSettings.json";
    info.logTemplatePath = info.programFolder + "/system/LogData.mdb";
    info.passwordShift = options.passwordShift;
    // floor drops any time of day, so today is a whole serial day.
    info.today = options.today != 0 ? std::floor(options.today) : TodaysDate();
    info.locations = {info.packageFolder + "/Data", info.packageFolder + "/NorthSite"};
    for (const std::string& f : {info.packageFolder + "/System", info.packageFolder + "/Settings",
                                 info.programFolder + "/system", info.locations[0], info.locations[1]})
        fs::CreateFolder(f);

    int today = static_cast<int>(info.today);
    DateParts t = SplitDate(today);
    // Financial years begin in month 4: a today in month 2 of year Y gives fy = Y-1, while month 4
    // or later gives fy = Y.
    int fy = t.month >= 4 ? t.year : t.year - 1;
    long long scale = options.scale;
    // Only the current company's masters grow with scale, and only by its square root: scale 10
    // gives lround(3.16) = 3, and scale 1 gives 1.
    int factor = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(options.scale)))));

    struct CompanyShape {
        CompanyRole role;
        const char* name;
        const char* code;
        int location;
        int start, last, from, to, anchor;
        long long lines;
        int branches;
        const char* state;
        const char* place;
    };
    // Each shape fixes its dates relative to fy and today, and its location indexes
    // info.locations. The test-mode company keeps fixed years whatever today is, and the closed
    // company's entries end on its last date.
    const CompanyShape shapes[] = {
        {CompanyRole::Current, "Kestrel Traders Pvt. Ltd.", "C001", 0, Serial(fy, 4, 1), Serial(fy + 1, 3, 31),
         Serial(fy, 4, 1), today, today, 10000 * scale, 3, "24", "Ahmedabad"},
        {CompanyRole::TwoYear, "Kestrel Exports (Two Years)", "C002", 0, Serial(fy - 1, 4, 1), Serial(fy + 1, 3, 31),
         Serial(fy - 1, 4, 1), today, today, 3000 * scale, 1, "24", "Surat"},
        {CompanyRole::Closed, "Kestrel Traders (Old Year)", "C003", 0, Serial(fy - 1, 4, 1), Serial(fy, 3, 31),
         Serial(fy - 1, 4, 1), Serial(fy, 3, 31), Serial(fy, 3, 31), 1500 * scale, 1, "24", "Ahmedabad"},
        {CompanyRole::SecondLocation, "Caf\xC3\xA9 Orvandel North", "C101", 1, Serial(fy, 4, 1), Serial(fy + 1, 3, 31),
         Serial(fy, 4, 1), today, today, 1500 * scale, 1, "7", "Delhi"},
        {CompanyRole::TestMode, "Kestrel Traders 2004-05 (Test)", "T2004", 0, Serial(2004, 4, 1), Serial(2005, 3, 31),
         Serial(2004, 4, 1), Serial(2005, 1, 8), Serial(2005, 1, 1), 2000 * scale, 2, "24", "Ahmedabad"},
    };

    info.users = DemoUsers();
    // The companies are independent files: they are written side by side.
    std::vector<std::future<CompanyStats>> writing;
    for (const CompanyShape& s : shapes) {
        CompanyPlan plan;
        plan.name = s.name;
        plan.code = s.code;
        plan.location = info.locations[static_cast<size_t>(s.location)];
        plan.folder = plan.location + "/" + s.code;
        plan.startDay = s.start;
        plan.lastDay = s.last;
        plan.entriesFrom = s.from;
        plan.entriesTo = s.to;
        plan.anchorDay = s.anchor;
        plan.ledgerLines = s.lines;
        plan.masterFactor = s.role == CompanyRole::Current ? factor : 1;
        plan.stateCode = s.state;
        plan.placeOfBusiness = s.place;
        plan.branches = s.branches;
        plan.branchRequired = s.branches > 1;
        plan.seriesRequired = s.role != CompanyRole::TwoYear;
        plan.withRestrictedUser = s.role != CompanyRole::SecondLocation;
        // Each company gets its own seed from the installation seed and the role number: seed 1
        // with TwoYear (1) gives 1000004.
        plan.seed = options.seed * 1000003ull + static_cast<unsigned>(s.role);

        std::vector<DemoUser> users;
        // The restricted CLERK user is left out where the plan has no restricted user.
        for (const DemoUser& u : info.users)
            if (plan.withRestrictedUser || u.userId != "CLERK") users.push_back(u);

        DemoCompany c;
        c.role = s.role;
        c.name = s.name;
        c.folder = plan.folder;
        c.location = plan.location;
        c.databasePath = plan.folder + "/Orvandel.mdb";
        c.startDate = s.start;
        c.lastDate = s.last;
        fs::CreateFolder(plan.folder);
        info.companies.push_back(c);
        // plan and users are captured by value because both end with this iteration while the task
        // runs on.
        writing.push_back(std::async(std::launch::async, [plan, users, shift = options.passwordShift, path = c.databasePath] {
            return WriteCompanyDatabase(plan, users, shift, path);
        }));
    }
    std::string list;
    for (size_t n = 0; n < info.companies.size(); ++n) {
        DemoCompany& c = info.companies[n];
        // get waits for this company's task, in list order, and rethrows whatever its writer
        // threw.
        CompanyStats stats = writing[n].get();
        c.ledgerLines = stats.ledgerLines;
        c.itemLedgerLines = stats.itemLedgerLines;
        c.documents = stats.documents;
        if (!list.empty()) list += kCrLf;  // no line break after the last line: the list is read whole
        // Each line reads name|start|last|code|location|database path, with the dates in ISO form.
        list += c.name + "|" + IsoDate(c.startDate) + "|" + IsoDate(c.lastDate) + "|" + shapes[n].code + "|" +
                c.location + "|" + c.databasePath;
    }
    fs::WriteText(info.companyListPath, list);
    WriteFolderLocations(info);

    // Mobiles need the finished company folders, so they come after the company loop.
    info.mobiles = Mobiles(info.companies);
    WriteSettingsFile(info);
    WriteLogTemplate(info);
    // The app versions' address is where scripts/run.sh serves them.
    fs::WriteText(fs::Join(info.programFolder, ProgramConfig::FileName()),
                  "[General]\nPasswordShift=" + std::to_string(options.passwordShift) + "\nAppVersionBaseUrl=" +
                      std::string(kAppVersionBaseUrl) + "\n");
    // Each line of the version file ends in CRLF, unlike the company list.
    fs::WriteText(fs::Join(info.programFolder, "MobileAppVersion.txt"),
                  std::string("AndroidVersion=2.4.0") + kCrLf + "iOSVersion=2.4.0" + kCrLf);
    return info;
}

}  // namespace orv::demo
