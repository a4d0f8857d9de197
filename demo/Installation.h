#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "demo/DemoPeople.h"
#include "setup/ProgramConfig.h"

namespace orv::demo {

enum class CompanyRole {
    Current,         // the current financial year, entries up to today
    TwoYear,         // two financial years, the second one current
    Closed,          // last year's company: its last date has passed
    SecondLocation,  // a current company in the second folder location
    TestMode,        // 1 April 2004 to 31 March 2005, entries around 1 to 8 January 2005
};

struct DemoCompany {
    CompanyRole role = CompanyRole::Current;
    std::string name;
    std::string folder;        // the company's data folder, as the company list gives it
    std::string location;
    std::string databasePath;  // folder + "/Orvandel.mdb"
    double startDate = 0;      // serial dates
    double lastDate = 0;
    long long ledgerLines = 0;
    long long itemLedgerLines = 0;
    long long documents = 0;
};

struct DemoOptions {
    int scale = 1;
    unsigned seed = 1;
    double today = 0;  // serial date of "today"; 0 takes the computer's date
    std::int16_t passwordShift = ProgramConfig::kDefaultPasswordShift;
};

// What WriteInstallation wrote: paths, companies, the users of the company databases
// (with their plain passwords) and the mobiles of the settings file.
struct InstallationInfo {
    std::string root;            // DIR/KESTROVALE
    std::string programFolder;   // root/OrvandelMobileClient
    std::string packageFolder;   // root/Orvandel4
    std::string companyListPath;
    std::string packageSettingsPath;  // Orvandel4/Settings/Settings.mdb
    std::string settingsFilePath;     // the server's OrvandelMobileClientSettings.json
    std::string logTemplatePath;      // programFolder/system/LogData.mdb
    std::vector<std::string> locations;
    std::vector<DemoCompany> companies;  // in company-list order
    std::vector<DemoUser> users;
    std::vector<DemoMobile> mobiles;
    std::int16_t passwordShift = ProgramConfig::kDefaultPasswordShift;
    double today = 0;
    std::string localPort = "1175";

    const DemoCompany& Company(CompanyRole role) const;
    const DemoUser& User(const std::string& userId) const;
};

// Where the demo's INI file has the app versions downloaded from: the loopback web server that
// scripts/run.sh starts (its HTTP_PORT by default).
inline constexpr const char* kAppVersionBaseUrl = "http://127.0.0.1:8175";

// Writes a complete demo installation under dir/KESTROVALE (replacing the files it
// writes). The same seed gives the same files; only the dates that follow today move.
InstallationInfo WriteInstallation(const std::string& dir, int scale = 1, unsigned seed = 1);
InstallationInfo WriteInstallation(const std::string& dir, const DemoOptions& options);

// Today's date from the computer's clock, as a serial date without time.
double TodaysDate();

}  // namespace orv::demo
