#include "clsSetup.h"

#include "platform/fs/Fs.h"

namespace orv {

struct clsSetup::Database {};

clsSetup::clsSetup(std::string programFolder, Build build, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), programFolder_(std::move(programFolder)), build_(build), clock_(std::move(clock)),
      db_(std::make_unique<Database>()) {
    if (!clock_) clock_ = std::make_shared<SystemClock>();
    xMobiles.ReDim(0, -1, 0, 4);
    xCompanies.ReDim(0, -1, 0, 4);
    xLocations.ReDim(0, -1, 0, 1);
    xLogData.ReDim(0, -1, 0, 8);
    xFilteredLogData.ReDim(0, -1, 0, 8);
    cLogDatabaseFilePathName = fs::Join(fs::Join(programFolder_, "Data"), "LogData.mdb");
}

clsSetup::~clsSetup() = default;

double clsSetup::Now() const { return clock_->Now(); }
std::string clsSetup::SettingsFilePathName() const { return fs::Join(programFolder_, "OrvandelMobileClientSettings.json"); }
std::string clsSetup::CompanyListFilePathName() const {
    return fs::ParentFolder(programFolder_) + "/Orvandel4/System/CompanyList.txt";
}
std::string clsSetup::PackageSettingsFilePathName() const {
    return fs::ParentFolder(programFolder_) + "/Orvandel4/Settings/Settings.mdb";
}
std::string clsSetup::LogFolder() const { return fs::Join(programFolder_, "LogFiles"); }

void clsSetup::LogEvents() {}
void clsSetup::AppendLog(const std::string&) {}
bool clsSetup::GetLocations() { return false; }
std::string clsSetup::GetConnectionString(const std::string& p) const {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + p + ";User ID=;Password=;";
}
bool clsSetup::GetCompanyList() { return false; }
std::string clsSetup::GetAllowedLocations() const { return {}; }
std::string clsSetup::GetAllowedCompanies(const std::string&) const { return {}; }
std::string clsSetup::ReadFromTextFile(const std::string& p) const { return fs::ReadText(p); }
void clsSetup::WriteTextFile(const std::string& p, const std::string& t) const { fs::ReplaceAtomic(p, t); }
bool clsSetup::GetSettings() { return false; }
bool clsSetup::SaveSettings(bool) { return false; }
bool clsSetup::IsIPBlocked(const std::string&) const { return false; }
void clsSetup::SetSelectedLocations(const JsonArray&) {}
JsonArray clsSetup::SelectedLocations() const { return {}; }
void clsSetup::SetAllowedMobiles(const JsonArray&) {}
JsonArray clsSetup::AllowedMobiles() const { return {}; }
std::string clsSetup::ckArrayToString(const JsonArray&, const std::string&) { return {}; }
void clsSetup::AppendStringTockArray(const std::string&, const std::string&, JsonArray&) {}
bool clsSetup::IsFolderAllowed(const JsonObject&) { return false; }
void clsSetup::RaiseShowEvents(const std::string& pText) { emit ShowEvents(pText); }
bool clsSetup::CheckLogData() { return false; }
std::int32_t clsSetup::InsertRequest(const std::string&, const std::string&) { return -1; }
void clsSetup::UpdateRequest(std::int32_t, const std::string&) {}
void clsSetup::GetLogData(double, double) {}
std::string clsSetup::GetRequestAndResponse(std::int32_t) { return {}; }
void clsSetup::Sort(std::int16_t) {}
void clsSetup::SetFilter(const std::string&) {}
std::int32_t clsSetup::xAryCopy(const XArray&, XArray&, std::int32_t, std::int32_t) { return 0; }
void clsSetup::SetDefaultSettings() {}
void clsSetup::CopySystemLogData() {}
void clsSetup::OpenConnection(const std::string&) {}
void clsSetup::CloseRecordset() {}
void clsSetup::CloseConnection() {}
bool clsSetup::IsRowMatchingFilter(int, const std::vector<std::string>&) const { return true; }
void clsSetup::RaiseMessage(const std::string& t, int b, int c, int n) {
    emit Message("MobileClientSetup", "", n, t, b, c, lMessageCancel, false);
}

}  // namespace orv
