#pragma once
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/table/XArray.h"
#include "setup/Clock.h"
#include "setup/LogTable.h"

namespace orv {

class RequestLogWriter;
namespace companylist {
class Line;
}

// The settings-and-log object that both programs create once: the settings and their file,
// the package's folder locations and company list, the access rules, the run log, and the
// request-log database with its reading side. It never shows anything itself: messages and
// display lines go to the host window through its signals.
//
// The viewer program uses the Viewer build, whose settings read and write leave out
// "AutoStart" and "BlockIPs".
class clsSetup : public QObject {
    Q_OBJECT

public:
    enum class Build { Server, Viewer };

    // Columns of the tables.
    struct MobileCol { enum : int { MobileNo, IMEINo, AllowedCompanies, Locked, LastStatus }; };
    struct CompanyCol { enum : int { Selected, CompanyName, StartDate, LastDate, FolderName }; };
    struct LocationCol { enum : int { Selected, Location }; };
    struct LogCol {
        enum : int {
            RequestID, RequestDateTime, Action, MobileNo, UserID, FolderName, IPAddress, ResponseDateTime,
            RequestAndResponse
        };
    };

    // Message-box styles and answers of the Message signal.
    static constexpr int kCritical = 16, kWarning = 48, kInformation = 64;
    static constexpr int kAnswerNone = 0, kAnswerOK = 1, kAnswerCancel = 2;

    // programFolder: the executable's folder (a temporary folder in tests). The clock gives
    // "now" for run-log names, time stamps and the current-year rule; the system clock when null.
    explicit clsSetup(std::string programFolder, Build build = Build::Server,
                      std::shared_ptr<const Clock> clock = nullptr, QObject* parent = nullptr);
    ~clsSetup() override;
    clsSetup(const clsSetup&) = delete;
    clsSetup& operator=(const clsSetup&) = delete;

    // ---- Flags ----
    bool lSettingFound = false;
    bool lSettingChanged = false;
    bool lConnectionParemeterChanged = false;

    // ---- Settings ----
    bool lStaticIP = false;
    std::string cLocalPort;
    std::string cRemoteIP;
    std::string cRemotePort;
    std::string cDongleNo;
    bool lCurrentYearOnly = false;
    bool lAutoStart = false;    // server build only
    std::string cBlockIPs;      // server build only

    // ---- Tables ----
    XArray xMobiles;    // 5 columns: MobileCol
    XArray xCompanies;  // 5 columns: CompanyCol
    XArray xLocations;  // 2 columns: LocationCol

    // ---- Request log ----
    std::string cLogDatabaseFilePathName;  // program folder/Data/LogData.mdb

    // ---- Request-log view state ----
    LogTable xLogData;          // 9 columns: LogCol
    LogTable xFilteredLogData;  // 9 columns: the rows hidden by the filter
    std::int16_t nSortColumnNo = 0;
    std::int32_t eSortOrder = 0;  // 0 ascending, 1 descending

    // ---- Run log ----
    // Starts a new run-log file LogFiles/Log_YYYY-MM-DD-HH-MM-SS.txt.
    void LogEvents();
    // One time-stamped line in the current run-log file; never fails towards the caller.
    void AppendLog(const std::string& pText);
    // The same line given in pieces: joined only when it is long enough to be cut.
    void AppendLog(std::string_view first, std::string_view second, std::string_view third);
    // The lines appended while a LogBatch lives reach the file together as it ends. The
    // server holds one for each pass of its event loop: while one is held, the company list's
    // file is looked at once, not at every request.
    class LogBatch {
    public:
        explicit LogBatch(clsSetup& setup);
        ~LogBatch();
        LogBatch(const LogBatch&) = delete;
        LogBatch& operator=(const LogBatch&) = delete;

    private:
        clsSetup& setup_;
    };

    // ---- Folder locations and company list ----
    bool GetLocations();
    std::string GetConnectionString(const std::string& pDatabaseFilePathName) const;
    bool GetCompanyList();
    std::string GetAllowedLocations() const;
    std::string GetAllowedCompanies(const std::string& pMobileNo) const;
    // Whole text files in the 8-bit character set; failures (RuntimeError) reach the caller.
    std::string ReadFromTextFile(const std::string& pFilePathName) const;
    void WriteTextFile(const std::string& pFilePathName, const std::string& pText) const;

    // ---- Settings file ----
    bool GetSettings();
    // pAnnounce false leaves out the "Settings saved successfully." message (a save the user
    // did not ask for); a failure is reported either way.
    bool SaveSettings(bool pAnnounce = true);

    // ---- Access rules ----
    bool IsIPBlocked(const std::string& pIPAddress) const;

    // ---- Settings-file conversions ----
    void SetSelectedLocations(const JsonArray& pLocations);  // write
    JsonArray SelectedLocations() const;                     // read
    void SetAllowedMobiles(const JsonArray& pMobiles);       // write
    JsonArray AllowedMobiles() const;                        // read
    static std::string ckArrayToString(const JsonArray& pJSONArray, const std::string& pDelimiter);
    static void AppendStringTockArray(const std::string& pString, const std::string& pDelimiter,
                                      JsonArray& pJSONArray);

    bool IsFolderAllowed(const JsonObject& pJSONObject);

    // Raises the ShowEvents signal with the text.
    void RaiseShowEvents(const std::string& pText);

    // ---- Request-log database ----
    bool CheckLogData();
    // Stores a request; returns its RequestID, or -1 when nothing could be stored. The
    // database stays open between calls; while another process holds its write lock the
    // rows wait, in order, and are written once it clears (RequestLogWriter).
    std::int32_t InsertRequest(const std::string& pIPAddress, const std::string& pRequestJSON);
    // The same for a request already read (the text's first object), without reading it again.
    std::int32_t InsertRequest(const std::string& pIPAddress, const std::string& pRequestJSON, const JsonObject& request);
    void UpdateRequest(std::int32_t pRequestID, const std::string& pResponseJSON);
    // The same for an answer that is also being sent: the row holds the very text, no copy.
    void UpdateRequest(std::int32_t pRequestID, std::shared_ptr<const std::string> pResponseJSON);
    RequestLogWriter& LogWriter();
    // Bytes of request-log rows that may wait for a lock (RequestLogWriter::Full), from before
    // the writer is made; a later change reaches the writer at once.
    void SetRequestLogWaitingBound(std::size_t bytes);

    // ---- Request-log reading ----
    // pStartDate, pLastDate: serial dates; both days are included whole.
    void GetLogData(double pStartDate, double pLastDate);
    std::string GetRequestAndResponse(std::int32_t pRequestID);
    // The same with the titles' lines ended by pLineBreak (the indented texts' own lines end
    // in a line feed): a view that takes line feeds alone gets the text as it shows it,
    // without a pass over tens of megabytes to close up the titles' carriage returns.
    std::string GetRequestAndResponse(std::int32_t pRequestID, std::string_view pLineBreak);
    void Sort(std::int16_t pCol);
    void SetFilter(const std::string& pFilterText);
    static std::int32_t xAryCopy(const XArray& pSourceArray, XArray& pTargetArray, std::int32_t pStartRow,
                                 std::int32_t pNoOfRows);
    // The same from the log's rows, into another log table or an XArray.
    static std::int32_t xAryCopy(const LogTable& pSourceArray, LogTable& pTargetArray, std::int32_t pStartRow,
                                 std::int32_t pNoOfRows);
    static std::int32_t xAryCopy(const LogTable& pSourceArray, XArray& pTargetArray, std::int32_t pStartRow,
                                 std::int32_t pNoOfRows);

    // ---- Where things are ----
    const std::string& ProgramFolder() const { return programFolder_; }
    // Where the copies of the package's Access files are kept: with the system's own data.
    const std::string& MirrorFolder() const { return mirrorFolder_; }
    std::string SettingsFilePathName() const;
    // The package's company list and settings database, resolved as fs::PackagePath does
    // (error 75 when a name matches two entries differing only in case).
    std::string CompanyListFilePathName() const;
    // The company list's text, read afresh from the file CompanyListFilePathName names.
    std::string CompanyListText() const;
    // The company list's lines, kept between requests and read again whenever the file may
    // have changed; within a LogBatch the file is looked at once. The lines stay valid until
    // the next call.
    const std::vector<companylist::Line>& CompanyListLines();
    std::string PackageSettingsFilePathName() const;
    std::string LogFolder() const;
    const std::string& LogFilePathName() const { return cLogFilePathName; }
    Build SetupBuild() const { return build_; }
    double Now() const;

signals:
    // A message box for the host: text pMsgDescription, style pMsgButton; the host sets
    // pCancel when the answer equals pCancelButton.
    void Message(const std::string& pMsgSource, const std::string& pMsgDataField, int pMsgNumber,
                 const std::string& pMsgDescription, int pMsgButton, int pCancelButton, bool& pCancel,
                 bool pSetFocus);
    // One line for the host's event display.
    void ShowEvents(const std::string& pText);
    // xLogData changed as a whole.
    void RebindGrid();

private:
    void SetDefaultSettings();
    void CopySystemLogData();
    void OpenConnection(const std::string& pDatabaseFilePathName);
    void CloseRecordset();
    void CloseConnection();
    bool IsRowMatchingFilter(int pRow, const std::vector<std::string>& pParts) const;
    void RaiseMessage(const std::string& pText, int pButton, int pCancelButton, int pNumber = -1);

    std::string programFolder_;
    std::string mirrorFolder_;  // made once: every opening of a company database names it
    Build build_;
    std::shared_ptr<const Clock> clock_;
    struct Database;  // cnnDatabase and rsData
    std::unique_ptr<Database> db_;
    std::unique_ptr<RequestLogWriter> requestLog_;
    std::string requestLogFile_;  // the file requestLog_ writes
    std::size_t requestLogWaitingBound_ = std::size_t{64} << 20;  // RequestLogWriter::kWaitingBound
    std::string companyListNamed_;  // before its letter case is looked up
    struct CompanyListCache;
    std::unique_ptr<CompanyListCache> companyList_;
    std::string cLogFilePathName;
    fs::AppendFile runLog_;  // kept open: a line is one write
    const std::string& StampNow();  // stamp_ for the clock's second now
    std::optional<double> stampedAt_;  // the time stamp_ was made for
    std::string stamp_;                // "yyyy-mm-dd hh:mm:ss|"
    int logBatches_ = 0;       // LogBatches alive
    std::uint64_t pass_ = 0;   // counts the times a first LogBatch began
    bool lMessageCancel = false;
};

}  // namespace orv
