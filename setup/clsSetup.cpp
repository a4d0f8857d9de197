#include "clsSetup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

#include "platform/Memory.h"
#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "platform/db/ConnectionText.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/fs/Fs.h"
#include "platform/json/BuildJSONString.h"
#include "platform/text/Split.h"
#include "platform/text/Trim.h"
#include "setup/CompanyList.h"
#include "setup/PasswordMask.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kMessageSource = "MobileClientSetup";
constexpr int kLogColumns = 9;

// A text read as a flag: true or false in any letter case, or a number (0 is False).
bool TextToFlag(const std::string& text) { return Variant(text).ToBool(); }

bool CellFlag(const Variant& v) { return !(v.IsEmpty() || v.IsNull()) && v.ToBool(); }

std::string Stamp(double serial, const char* format) {
    DateParts p = SplitDate(serial);
    char buf[32];
    std::snprintf(buf, sizeof buf, format, p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buf;
}

double WholeSeconds(double serial) { return MakeDate(SplitDate(serial)); }

// A field of the current row as Field(name).ToText() gives it, read where the recordset holds
// it when it is a text (until the recordset moves); any other value is written into spill.
std::string_view FieldText(const db::Recordset& rs, std::string_view name, std::string& spill) {
    const db::ColumnValue value = rs.FieldView(rs.FieldIndex(name));
    if (value.type == VarType::String) return value.text;
    return spill = value.ToVariant().ToText();
}

}  // namespace

// The company list's lines as last read, with the state of the file then.
struct clsSetup::CompanyListCache {
    std::string path;
    fs::FileIdentity identity;
    bool trusted = false;
    std::vector<companylist::Line> entries;
    std::uint64_t lookedAtIn = 0;  // the pass of the event loop in which the file was last looked at

    // The lines of the file the package names (its letter case looked up as needed), read
    // again whenever it may have changed. A file written shortly before it was read is read at
    // every look: a second change within the same tick of the file clock could keep both its
    // size and its time. Within one pass of the event loop (pass not 0) the file is looked at
    // once: a change is seen from the next pass on.
    const std::vector<companylist::Line>& Of(const std::string& named, std::uint64_t pass) {
        if (pass != 0 && pass == lookedAtIn) return entries;
        lookedAtIn = 0;  // until this look has succeeded
        // The file read last time, at the very path named and unchanged, is the one to read:
        // one look at the file instead of one to find it and one to compare it.
        std::string room;
        if (!(trusted && path == fs::LocalPath(named, room) && fs::FileIdentity::Of(path) == identity)) Read(named);
        lookedAtIn = pass;
        return entries;
    }

private:
    void Read(const std::string& named) {
        const std::string file = fs::LocalPath(fs::PackagePath(named));
        const fs::FileIdentity now = fs::FileIdentity::Of(file);
        if (trusted && file == path && now == identity) return;
        const auto readAt = std::chrono::system_clock::now();
        std::vector<companylist::Line> fresh;
        for (const auto& text : companylist::Lines(fs::ReadText(file))) fresh.emplace_back(text);
        entries = std::move(fresh);
        path = file;
        identity = now;
        const auto written = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(now.mtimeNs)));
        trusted = !now.Missing() && readAt - written > std::chrono::seconds(2);
    }
};

struct clsSetup::Database {
    db::Connection cnnDatabase;
    db::Recordset rsData;
};

clsSetup::clsSetup(std::string programFolder, Build build, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), programFolder_(std::move(programFolder)),
      mirrorFolder_(fs::Join(fs::Join(programFolder_, "Data"), "Mirrors")), build_(build), clock_(std::move(clock)),
      db_(std::make_unique<Database>()),
      companyListNamed_(fs::ParentFolder(programFolder_) + "/Orvandel4/System/CompanyList.txt"),
      companyList_(std::make_unique<CompanyListCache>()) {
    if (!clock_) clock_ = std::make_shared<SystemClock>();
    xMobiles.ReDim(0, -1, 0, 4);
    xCompanies.ReDim(0, -1, 0, 4);
    xLocations.ReDim(0, -1, 0, 1);
    cLogDatabaseFilePathName = fs::Join(fs::Join(programFolder_, "Data"), "LogData.mdb");
    db_->cnnDatabase.SetMirrorFolder(MirrorFolder());
    // What the copying of a company's Access file has to say goes into the run log.
    db::AccessMirror::SetLogSink(this, [this](const std::string& line) { AppendLog(line); });
}

clsSetup::~clsSetup() {
    db::AccessMirror::ClearLogSink(this);
    // Rows a lock still keeps out stay in their file for the next start; the run log says so.
    if (requestLog_) {
        const RequestLogWriter::Left left = requestLog_->Stop();
        for (const std::string& line : left.notices) AppendLog(line);
        const std::string& file = requestLog_->WaitingFile();
        if (left.kept > 0)
            AppendLog(std::to_string(left.kept) + " requests are kept in " + file +
                      " until the Request Log is free; the next start moves them into it.");
        if (left.unreadable > 0)
            AppendLog(std::to_string(left.unreadable) + " requests kept in " + file + " cannot be read. " + left.error +
                      " The next start sets the file aside and moves in what it can read of it.");
        if (left.lost > 0)
            AppendLog(std::to_string(left.lost) + " requests could be kept neither in the Request Log nor in " + file +
                      ". " + left.error + " They are lost.");
    }
}

double clsSetup::Now() const { return clock_->Now(); }

std::string clsSetup::SettingsFilePathName() const {
    return fs::Join(programFolder_, "OrvandelMobileClientSettings.json");
}

// The package's files are found as the package's own machines find them, whatever the case.
std::string clsSetup::CompanyListFilePathName() const { return fs::PackagePath(companyListNamed_); }

std::string clsSetup::CompanyListText() const { return fs::ReadPackageText(companyListNamed_); }

const std::vector<companylist::Line>& clsSetup::CompanyListLines() {
    return companyList_->Of(companyListNamed_, logBatches_ > 0 ? pass_ : 0);
}

std::string clsSetup::PackageSettingsFilePathName() const {
    return fs::PackagePath(fs::ParentFolder(programFolder_) + "/Orvandel4/Settings/Settings.mdb");
}

std::string clsSetup::LogFolder() const { return fs::Join(programFolder_, "LogFiles"); }

void clsSetup::RaiseMessage(const std::string& pText, int pButton, int pCancelButton, int pNumber) {
    emit Message(kMessageSource, "", pNumber, pText, pButton, pCancelButton, lMessageCancel, false);
}

void clsSetup::RaiseShowEvents(const std::string& pText) { emit ShowEvents(pText); }

// ---- Run log ----

void clsSetup::LogEvents() {
    try {
        const std::string folder = LogFolder();
        cLogFilePathName = folder + "/Log_" + Stamp(Now(), "%04d-%02d-%02d-%02d-%02d-%02d") + ".txt";
        if (!fs::FolderExists(folder)) fs::CreateFolder(folder);
        AppendLog("Start Logging");
    } catch (const std::exception& e) {
        RaiseMessage(std::string("Error while creating log file.") + kCrLf + NumberDash(DescribeError(e)), kCritical,
                     kAnswerOK);
    }
}

const std::string& clsSetup::StampNow() {
    const double now = Now();
    if (!stampedAt_ || *stampedAt_ != now) {  // the clock gives whole seconds: once a second
        stamp_ = Stamp(now, "%04d-%02d-%02d %02d:%02d:%02d") + "|";
        stampedAt_ = now;
    }
    return stamp_;
}

void clsSetup::AppendLog(const std::string& pText) {
    if (cLogFilePathName.empty()) return;
    try {
        std::string cut;
        runLog_.Append(cLogFilePathName, {StampNow(), CutLogLine(pText, cut), kCrLf});
    } catch (const std::exception&) {
        // A line that cannot be written is lost; the caller goes on.
    }
}

void clsSetup::AppendLog(std::string_view first, std::string_view second, std::string_view third) {
    if (cLogFilePathName.empty()) return;
    if (first.size() + second.size() + third.size() > kLogLineMax)
        return AppendLog(std::string(first).append(second).append(third));
    try {
        runLog_.Append(cLogFilePathName, {StampNow(), first, second, third, kCrLf});
    } catch (const std::exception&) {
        // As for a whole line.
    }
}

clsSetup::LogBatch::LogBatch(clsSetup& setup) : setup_(setup) {
    if (setup_.logBatches_++ == 0) ++setup_.pass_;
    setup_.runLog_.Hold();
}

clsSetup::LogBatch::~LogBatch() {
    --setup_.logBatches_;
    try {
        setup_.runLog_.Release();
    } catch (const std::exception&) {
        // As for a single line: lines that cannot be written are lost; the caller goes on.
    }
}

// ---- Database plumbing ----

std::string clsSetup::GetConnectionString(const std::string& pDatabaseFilePathName) const {
    return db::JetConnectionText(pDatabaseFilePathName);
}

void clsSetup::OpenConnection(const std::string& pDatabaseFilePathName) {
    db_->cnnDatabase.Open(GetConnectionString(pDatabaseFilePathName));
}

void clsSetup::CloseRecordset() {
    if (db_->rsData.State() == db::ObjectState::Open) db_->rsData.Close();
}

void clsSetup::CloseConnection() {
    if (db_->cnnDatabase.State() == db::ObjectState::Open) db_->cnnDatabase.Close();
}

// ---- Folder locations and company list ----

bool clsSetup::GetLocations() {
    bool result = false;
    try {
        OpenConnection(PackageSettingsFilePathName());
        db_->rsData.Open("SELECT False AS Selected, Location FROM FolderLocations ", db_->cnnDatabase);
        if (!db_->rsData.Eof()) {
            XArray rows = db_->rsData.GetRows();
            xLocations.ReDim(0, rows.UpperBound(1), 0, 1);
            for (int r = 0; r <= rows.UpperBound(1); ++r) {
                xLocations(r, LocationCol::Selected) = false;
                xLocations(r, LocationCol::Location) = rows(r, 1);
            }
        }
        result = true;
    } catch (const std::exception& e) {
        RaiseMessage(std::string("Error while getting folder location.") + kCrLf + ErrorNumberDash(DescribeError(e)),
                     kCritical, kAnswerNone);
    }
    CloseRecordset();
    CloseConnection();
    return result;
}

bool clsSetup::GetCompanyList() {
    try {
        // Every company of the allowed locations: no mobile's companies, whatever the year.
        const CompanyFilter filter{GetAllowedLocations(), "", false, 0};
        const auto lines = companylist::Lines(CompanyListText());
        xCompanies.Clear();
        for (const auto& text : lines) {
            companylist::Line line(text);
            if (!filter.Allows(line)) continue;
            const std::string name = line.Field(companylist::kName);
            const double start = ReadPackageDate(line.Field(companylist::kStartDate));
            const double last = ReadPackageDate(line.Field(companylist::kLastDate));
            const std::string folder(line.FolderName());
            int r = xCompanies.AppendRow();
            xCompanies(r, CompanyCol::Selected) = false;
            xCompanies(r, CompanyCol::CompanyName) = name;
            xCompanies(r, CompanyCol::StartDate) = Variant::Date(start);
            xCompanies(r, CompanyCol::LastDate) = Variant::Date(last);
            xCompanies(r, CompanyCol::FolderName) = folder;
        }
        return true;
    } catch (const std::exception& e) {
        RaiseMessage(std::string("Error while getting Company List.") + kCrLf + ErrorNumberDash(DescribeError(e)),
                     kCritical, kAnswerOK);
        return false;
    }
}

std::string clsSetup::GetAllowedLocations() const {
    std::string result;
    for (int r = 0; r <= xLocations.UpperBound(1); ++r) {
        if (!CellFlag(xLocations(r, LocationCol::Selected))) continue;
        if (!result.empty()) result += "|";
        // Asked at every request: a text cell is appended as it stands, without a copy.
        const Variant& location = xLocations(r, LocationCol::Location);
        if (location.Type() == VarType::String) result += location.RawString();
        else result += location.ToText();
    }
    return result;
}

// The mobile's last row holds.
std::string clsSetup::GetAllowedCompanies(const std::string& pMobileNo) const {
    const std::vector<int>& rows = RowsWithText(xMobiles, MobileCol::MobileNo, pMobileNo);
    return rows.empty() ? std::string() : xMobiles(rows.back(), MobileCol::AllowedCompanies).ToText();
}

std::string clsSetup::ReadFromTextFile(const std::string& pFilePathName) const {
    return fs::ReadText(fs::LocalPath(pFilePathName));
}

void clsSetup::WriteTextFile(const std::string& pFilePathName, const std::string& pText) const {
    // Replaced as a whole, so a crash never leaves a half-written file.
    fs::ReplaceAtomic(fs::LocalPath(pFilePathName), pText);
}

// ---- Settings ----

void clsSetup::SetDefaultSettings() {
    lStaticIP = false;
    cLocalPort = "1175";
    cRemoteIP = "192.168.1.200";
    cRemotePort = "3175";
    cDongleNo = "";
    lCurrentYearOnly = true;
    if (build_ == Build::Server) {
        lAutoStart = false;
        cBlockIPs = "";
    }
    for (int r = 0; r <= xLocations.UpperBound(1); ++r) xLocations(r, LocationCol::Selected) = false;
    xMobiles.Clear();
    lConnectionParemeterChanged = false;
    lSettingChanged = false;
    lSettingFound = false;
}

bool clsSetup::GetSettings() {
    const std::string path = SettingsFilePathName();
    SetDefaultSettings();
    if (!fs::FileExists(path)) {
        RaiseMessage("OrvandelMobileClientSettings.json file not found.", kWarning, kAnswerCancel);
        return true;
    }
    try {
        JsonObject settings;
        settings.LoadFile(path);
        lStaticIP = TextToFlag(settings.StringOf("StaticIP"));
        cLocalPort = settings.StringOf("LocalPort");
        cRemoteIP = settings.StringOf("RemoteIP");
        cRemotePort = settings.StringOf("RemotePort");
        cDongleNo = settings.StringOf("DongleNo");
        lCurrentYearOnly = TextToFlag(settings.StringOf("CurrentYearOnly"));
        SetSelectedLocations(settings.ArrayOf("Locations"));
        SetAllowedMobiles(settings.ArrayOf("Mobiles"));
        if (build_ == Build::Server) {
            if (settings.HasMember("AutoStart")) lAutoStart = settings.BoolOf("AutoStart");
            if (settings.HasMember("BlockIPs")) cBlockIPs = settings.StringOf("BlockIPs");
        }
        lConnectionParemeterChanged = false;
        lSettingChanged = false;
        lSettingFound = true;
        return true;
    } catch (const std::exception& e) {
        RaiseMessage(std::string("Error while reading setting.") + kCrLf + ErrorNumberDash(DescribeError(e)), kCritical,
                     kAnswerCancel);
        return false;
    }
}

bool clsSetup::SaveSettings(bool pAnnounce) {
    try {
        JsonObject settings;
        settings.AppendBool("StaticIP", lStaticIP);
        settings.AppendString("LocalPort", cLocalPort);
        settings.AppendString("RemoteIP", cRemoteIP);
        settings.AppendString("RemotePort", cRemotePort);
        settings.AppendString("DongleNo", cDongleNo);
        settings.AppendBool("CurrentYearOnly", lCurrentYearOnly);
        if (build_ == Build::Server) {
            settings.AppendBool("AutoStart", lAutoStart);
            settings.AppendString("BlockIPs", Trim(cBlockIPs));
        }
        settings.AddArrayCopyAt(settings.Size(), "Locations", SelectedLocations());
        settings.AddArrayCopyAt(settings.Size(), "Mobiles", AllowedMobiles());
        settings.EmitCompact = false;
        // The file is 8-bit: a character it cannot hold is kept as its JSON escape.
        WriteTextFile(SettingsFilePathName(), EscapeBeyond8Bit(settings.Emit()));
        if (pAnnounce) RaiseMessage("Settings saved successfully.", kInformation, kAnswerOK);
        lSettingChanged = false;
        lSettingFound = true;
        return true;
    } catch (const std::exception& e) {
        RaiseMessage(std::string("Error while saving setting.") + kCrLf + ErrorNumberDash(DescribeError(e)), kCritical,
                     kAnswerOK);
        return false;
    }
}

void clsSetup::SetSelectedLocations(const JsonArray& pLocations) {
    if (xLocations.Empty()) return;
    for (int r = 0; r <= xLocations.UpperBound(1); ++r) xLocations(r, LocationCol::Selected) = false;
    for (int i = 0; i < pLocations.Size(); ++i) {
        int r = xLocations.Find(0, LocationCol::Location, Variant(pLocations.StringAt(i)));
        if (r >= 0) xLocations(r, LocationCol::Selected) = true;
    }
}

JsonArray clsSetup::SelectedLocations() const {
    JsonArray result;
    for (int r = 0; r <= xLocations.UpperBound(1); ++r)
        if (CellFlag(xLocations(r, LocationCol::Selected)))
            result.AddStringAt(result.Size(), xLocations(r, LocationCol::Location).ToText());
    return result;
}

void clsSetup::SetAllowedMobiles(const JsonArray& pMobiles) {
    xMobiles.Clear();
    for (int i = 0; i < pMobiles.Size(); ++i) {
        JsonArray element = pMobiles.ArrayAt(i);
        int r = xMobiles.AppendRow();
        xMobiles(r, MobileCol::MobileNo) = element.StringAt(0);
        xMobiles(r, MobileCol::IMEINo) = element.StringAt(1);
        xMobiles(r, MobileCol::AllowedCompanies) = ckArrayToString(element.ArrayAt(2), "|");
        xMobiles(r, MobileCol::Locked) = TextToFlag(element.StringAt(3));
        xMobiles(r, MobileCol::LastStatus) = element.StringAt(4);
    }
}

JsonArray clsSetup::AllowedMobiles() const {
    JsonArray result;
    for (int r = 0; r <= xMobiles.UpperBound(1); ++r) {
        JsonArray element = result.AddArrayAt(result.Size());
        element.AddStringAt(0, xMobiles(r, MobileCol::MobileNo).ToText());
        element.AddStringAt(1, xMobiles(r, MobileCol::IMEINo).ToText());
        JsonArray companies = element.AddArrayAt(2);
        AppendStringTockArray(xMobiles(r, MobileCol::AllowedCompanies).ToText(), "|", companies);
        element.AddIntAt(3, CellFlag(xMobiles(r, MobileCol::Locked)) ? -1 : 0);
        element.AddStringAt(4, xMobiles(r, MobileCol::LastStatus).ToText());
    }
    return result;
}

std::string clsSetup::ckArrayToString(const JsonArray& pJSONArray, const std::string& pDelimiter) {
    std::string result;
    for (int i = 0; i < pJSONArray.Size(); ++i) {
        if (!result.empty()) result += pDelimiter;
        result += pJSONArray.StringAt(i);
    }
    return result;
}

void clsSetup::AppendStringTockArray(const std::string& pString, const std::string& pDelimiter,
                                     JsonArray& pJSONArray) {
    if (pString.empty()) return;
    for (const auto& part : SplitAt(pString, pDelimiter)) pJSONArray.AddStringAt(pJSONArray.Size(), part);
}

// ---- Access rules ----

bool clsSetup::IsIPBlocked(const std::string& pIPAddress) const {
    const std::string list = Trim(cBlockIPs);
    if (list.empty()) return false;
    for (const auto& raw : SplitAt(list, ",")) {
        // Entries may be written with blanks after the comma; an empty entry blocks nothing.
        const std::string entry = Trim(raw);
        if (entry.empty()) continue;
        if (pIPAddress.compare(0, entry.size(), entry) == 0) return true;
    }
    return false;
}

bool clsSetup::IsFolderAllowed(const JsonObject& pJSONObject) {
    const std::string mobileNo = pJSONObject.StringOf("MobileNo");
    const std::string folder = pJSONObject.StringOf("FolderName");
    AppendLog("Mobile No.", mobileNo, " Checking is Folder Allowed");

    const CompanyFilter filter{GetAllowedLocations(), GetAllowedCompanies(mobileNo), lCurrentYearOnly, DateOnly(Now())};
    // Only a folder that the company list names may be opened, whatever the settings, and
    // only when the company list answer would offer it: a line naming it passes the filter.
    for (const companylist::Line& line : CompanyListLines()) {
        if (!IsListEntry(line.FolderName(), folder)) continue;
        if (filter.Allows(line)) return true;
    }
    return false;
}

// ---- Request-log database ----

bool clsSetup::CheckLogData() {
    if (!fs::FileExists(cLogDatabaseFilePathName)) CopySystemLogData();
    return fs::FileExists(cLogDatabaseFilePathName);
}

void clsSetup::CopySystemLogData() {
    const std::string templateFile = fs::Join(fs::Join(programFolder_, "system"), "LogData.mdb");
    const std::string folder = fs::Join(programFolder_, "Data");
    if (!fs::FileExists(templateFile)) {
        RaiseMessage("Error LogData.mdb not found in System Folder.", kWarning, kAnswerCancel);
        return;
    }
    try {
        if (!fs::FolderExists(folder)) fs::CreateFolder(folder);
        fs::CopyFile(templateFile, fs::Join(folder, "LogData.mdb"));
    } catch (const std::exception& e) {
        RaiseMessage(std::string("Unable to Copy System LogData.") + kCrLf + NumberDash(DescribeError(e)), kCritical,
                     kAnswerCancel);
    }
}

void clsSetup::SetRequestLogWaitingBound(std::size_t bytes) {
    requestLogWaitingBound_ = bytes;
    if (requestLog_) requestLog_->SetWaitingBound(bytes);
}

RequestLogWriter& clsSetup::LogWriter() {
    if (!requestLog_ || requestLogFile_ != cLogDatabaseFilePathName) {
        requestLog_.reset();  // rows still waiting for the former file are written there first
        requestLog_ = std::make_unique<RequestLogWriter>(
            cLogDatabaseFilePathName, [this](RequestLogWriter::Failed failed, long number, const std::string& description) {
                const ErrorInfo e{number, description};
                RaiseShowEvents(std::string(failed == RequestLogWriter::Failed::Insert
                                                ? "Error while Inserting Request in LogData. "
                                                : "Error while Updating Response in LogData. ") +
                                ErrorNoSpacedDash(e));
            },
            requestLogWaitingBound_);
        requestLogFile_ = cLogDatabaseFilePathName;
    }
    return *requestLog_;
}

std::int32_t clsSetup::InsertRequest(const std::string& pIPAddress, const std::string& pRequestJSON) {
    JsonObject request;
    request.Load(pRequestJSON);  // its first object: the end marker after it is not read
    return InsertRequest(pIPAddress, pRequestJSON, request);
}

std::int32_t clsSetup::InsertRequest(const std::string& pIPAddress, const std::string& pRequestJSON,
                                     const JsonObject& request) {
    RequestLogWriter::Request row;
    row.action = request.StringOf("Action");
    row.mobileNo = request.StringOf("MobileNo");
    row.userID = request.HasMember("UserID") ? request.StringOf("UserID") : std::string();
    row.folderName = request.HasMember("FolderName") ? request.StringOf("FolderName") : std::string();
    row.time = WholeSeconds(Now());
    row.ipAddress = pIPAddress;
    row.json = MaskPassword(WithoutEOFMarker(pRequestJSON));
    return LogWriter().Insert(std::move(row));
}

void clsSetup::UpdateRequest(std::int32_t pRequestID, const std::string& pResponseJSON) {
    UpdateRequest(pRequestID, std::make_shared<const std::string>(pResponseJSON));
}

void clsSetup::UpdateRequest(std::int32_t pRequestID, std::shared_ptr<const std::string> pResponseJSON) {
    const std::size_t size = WithoutEOFMarker(*pResponseJSON).size();
    LogWriter().Update(pRequestID, WholeSeconds(Now()), {std::move(pResponseJSON), size});
}

// ---- Request-log reading ----

void clsSetup::GetLogData(double pStartDate, double pLastDate) {
    xLogData.Clear();
    xFilteredLogData.Clear();
    // The days asked for lie within these bounds whatever the time of day (a date before 1900
    // counts its time backwards): they let SQLite take the index on RequestDateTime to the
    // range instead of reading the whole log.
    const std::string within = "LogData.RequestDateTime >= #" + FormatDateSql(pStartDate - 1) +
                               "# AND LogData.RequestDateTime < #" + FormatDateSql(pLastDate + 1) + "# ";
    const std::string sql =
        "SELECT LogData.RequestID, LogData.RequestDateTime, LogData.Action, LogData.MobileNo, LogData.UserID, "
        "LogData.FolderName, LogData.IPAddress, LogData.ResponseDateTime, 'Click Button' AS RequestAndResponse "
        "FROM LogData "
        "WHERE " + within + "AND "
        "DateValue(LogData.RequestDateTime) >= #" + FormatDateSql(pStartDate) + "# AND "
        "DateValue(LogData.RequestDateTime) <= #" + FormatDateSql(pLastDate) + "# "
        "ORDER BY "
        "LogData.RequestDateTime DESC ";
    try {
        OpenConnection(cLogDatabaseFilePathName);
        db::Recordset& rs = db_->rsData;
        // The table takes its room once: the rows are counted on the index first, which costs
        // far less than moving a hundred thousand rows every time the table outgrows its room.
        rs.Open("SELECT Count(*) AS N FROM LogData WHERE " + within, db_->cnnDatabase);
        xLogData.ReserveRows(rs.Eof() ? 0 : rs.FieldValue(0).ToLong());
        rs.Close();
        // Each value goes from where SQLite holds it straight into its cell.
        rs.OpenForward(sql, db_->cnnDatabase);
        for (; !rs.Eof(); rs.MoveNext()) {
            const int row = xLogData.AppendRow();
            for (int c = 0; c < kLogColumns; ++c) xLogData.Set(row, c, rs.FieldView(c));
        }
        nSortColumnNo = LogCol::RequestDateTime;
        eSortOrder = 1;
    } catch (const std::exception& e) {
        RaiseShowEvents("Error while getting LogData. " + ErrorNoSpacedDash(DescribeError(e)));
    }
    emit RebindGrid();
    CloseRecordset();
    CloseConnection();
}

std::string clsSetup::GetRequestAndResponse(std::int32_t pRequestID) { return GetRequestAndResponse(pRequestID, kCrLf); }

std::string clsSetup::GetRequestAndResponse(std::int32_t pRequestID, std::string_view pLineBreak) {
    std::string result;
    try {
        OpenConnection(cLogDatabaseFilePathName);
        // An answer may be tens of megabytes: it is read from the file straight into a block of
        // its own. A row without one (not answered yet) has its answer read by the query.
        ByteBlock stored;
        const bool answerRead = db_->cnnDatabase.ReadStoredBytes("LogData", "ResponseJSON", pRequestID, stored);
        // The request is read where SQLite holds it.
        db_->rsData.OpenForward(std::string("SELECT LogData.RequestJSON") + (answerRead ? "" : ", LogData.ResponseJSON") +
                                    " FROM LogData WHERE LogData.RequestID = " + std::to_string(pRequestID),
                                db_->cnnDatabase);
        if (!db_->rsData.Eof()) {
            std::string requestSpill, responseSpill;
            const std::string_view request = FieldText(db_->rsData, "RequestJSON", requestSpill);
            const std::string_view response =
                answerRead ? stored.View() : FieldText(db_->rsData, "ResponseJSON", responseSpill);
            // Both indented straight into the result, in room enough for the indenting of
            // short members: pages never written cost nothing.
            result.reserve(64 + 2 * (request.size() + response.size()));
            PreferLargePages(result.data(), result.capacity());
            result.append("Request : ").append(pLineBreak).append("=========").append(pLineBreak);
            AppendIndentedFirstObject(result, request);
            result.append(pLineBreak).append(pLineBreak).append("Response : ").append(pLineBreak).append("==========").append(pLineBreak);
            // A request that got no answer shows its request and an empty answer.
            if (!response.empty()) AppendIndentedFirstObject(result, response);
        }
    } catch (const std::exception& e) {
        result.clear();
        RaiseShowEvents("Error while getting Request & Response JSON. " + ErrorNoSpacedDash(DescribeError(e)));
    }
    CloseRecordset();
    CloseConnection();
    return result;
}

void clsSetup::Sort(std::int16_t pCol) {
    XArray::CompareType type = XArray::CompareType::Default;
    if (pCol == LogCol::RequestAndResponse) return;
    if (pCol == LogCol::RequestDateTime || pCol == LogCol::ResponseDateTime)
        type = XArray::CompareType::Date;
    else if (pCol >= LogCol::Action && pCol <= LogCol::IPAddress)
        type = XArray::CompareType::TextNoCase;
    if (pCol == nSortColumnNo)
        eSortOrder = eSortOrder == 0 ? 1 : 0;
    else
        nSortColumnNo = pCol;
    xLogData.QuickSort(0, xLogData.UpperBound(1), pCol,
                       eSortOrder == 0 ? XArray::SortOrder::Ascending : XArray::SortOrder::Descending, type);
    emit RebindGrid();
}

void clsSetup::SetFilter(const std::string& pFilterText) {
    try {
        if (!xFilteredLogData.Empty()) {
            xAryCopy(xFilteredLogData, xLogData, 0, -1);
            xFilteredLogData.Clear();
        }
        if (!pFilterText.empty()) {
            std::vector<std::string> parts = SplitAt(pFilterText, "|");
            // A part past the last column has no column to filter.
            if (parts.size() > static_cast<size_t>(xLogData.Count(2))) parts.resize(static_cast<size_t>(xLogData.Count(2)));
            for (std::string& part : parts) part = db::FoldCase(part);
            // The rows that do not match go to the end of the hidden table in their order, and
            // the shown ones close up behind them in one pass: each row is moved once.
            std::vector<int> hidden;
            for (int row = xLogData.LowerBound(1); row <= xLogData.UpperBound(1); ++row)
                if (!IsRowMatchingFilter(row, parts)) hidden.push_back(row);
            xLogData.MoveRowsTo(hidden, xFilteredLogData);
        }
    } catch (const std::exception& e) {
        ErrorInfo info = DescribeError(e);
        RaiseMessage(NumberSpacedDash(info), kCritical, kAnswerCancel, static_cast<int>(info.number));
    }
    xLogData.QuickSort(0, xLogData.UpperBound(1), nSortColumnNo,
                       eSortOrder == 0 ? XArray::SortOrder::Ascending : XArray::SortOrder::Descending,
                       XArray::CompareType::Default);
    emit RebindGrid();
}

// pParts are already case-folded.
bool clsSetup::IsRowMatchingFilter(int pRow, const std::vector<std::string>& pParts) const {
    for (size_t j = 0; j < pParts.size(); ++j) {
        if (pParts[j].empty()) continue;
        const Variant cell = xLogData(pRow, static_cast<int>(j));
        if (cell.IsNull() || cell.IsEmpty()) continue;  // a cell without a value yields no result
        if (db::FoldCase(cell.ToString()).find(pParts[j]) == std::string::npos) return false;
    }
    return true;
}

namespace {
// How many rows xAryCopy copies: none between tables of other widths, else pNoOfRows from
// pStartRow (-1: all), as far as the source goes.
template <typename Source, typename Target>
std::int32_t RowsToCopy(const Source& pSourceArray, const Target& pTargetArray, std::int32_t pStartRow,
                        std::int32_t pNoOfRows) {
    if (pSourceArray.UpperBound(2) != pTargetArray.UpperBound(2)) return 0;
    const std::int32_t available = pSourceArray.UpperBound(1) - pStartRow + 1;
    return pNoOfRows == -1 ? available : std::min(pNoOfRows, available);
}
}  // namespace

std::int32_t clsSetup::xAryCopy(const XArray& pSourceArray, XArray& pTargetArray, std::int32_t pStartRow,
                                std::int32_t pNoOfRows) {
    const std::int32_t n = RowsToCopy(pSourceArray, pTargetArray, pStartRow, pNoOfRows);
    if (n <= 0) return 0;
    // Read first: source and target may be the same table.
    std::vector<std::vector<Variant>> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int c = pSourceArray.LowerBound(2); c <= pSourceArray.UpperBound(2); ++c)
            rows[static_cast<size_t>(i)].push_back(pSourceArray(pStartRow + i, c));
    int first = pTargetArray.UpperBound(1) + 1;
    pTargetArray.ReDim(pTargetArray.LowerBound(1), pTargetArray.UpperBound(1) + n, pTargetArray.LowerBound(2),
                       pTargetArray.UpperBound(2));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < static_cast<int>(rows[static_cast<size_t>(i)].size()); ++c)
            pTargetArray(first + i, pTargetArray.LowerBound(2) + c) = rows[static_cast<size_t>(i)][static_cast<size_t>(c)];
    return n;
}

std::int32_t clsSetup::xAryCopy(const LogTable& pSourceArray, LogTable& pTargetArray, std::int32_t pStartRow,
                                std::int32_t pNoOfRows) {
    const std::int32_t n = RowsToCopy(pSourceArray, pTargetArray, pStartRow, pNoOfRows);
    if (n <= 0) return 0;
    pTargetArray.AppendRows(pSourceArray, pStartRow, n);
    return n;
}

std::int32_t clsSetup::xAryCopy(const LogTable& pSourceArray, XArray& pTargetArray, std::int32_t pStartRow,
                                std::int32_t pNoOfRows) {
    const std::int32_t n = RowsToCopy(pSourceArray, pTargetArray, pStartRow, pNoOfRows);
    if (n <= 0) return 0;
    int first = pTargetArray.UpperBound(1) + 1;
    pTargetArray.ReDim(pTargetArray.LowerBound(1), pTargetArray.UpperBound(1) + n, pTargetArray.LowerBound(2),
                       pTargetArray.UpperBound(2));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c <= pSourceArray.UpperBound(2); ++c)
            pTargetArray(first + i, pTargetArray.LowerBound(2) + c) = pSourceArray(pStartRow + i, c);
    return n;
}

}  // namespace orv
