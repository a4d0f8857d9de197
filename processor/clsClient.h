#pragma once
#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/db/Database.h"
#include "platform/json/Json.h"
#include "processor/Facts.h"
#include "setup/ProgramConfig.h"

namespace orv {

class clsSetup;
namespace fs {
struct FileIdentity;
}

// A query text around one text value: before, the text with its quotes doubled, then after
// (which closes the quote), made in one allocation.
std::string QueryWithText(std::string_view before, std::string_view text, std::string_view after);

// The request processor: one object per request. The creator sets Setup, lTestingMode and
// the password shift, calls GetData once and releases the object; the company database
// connection it opened ends with it. The handlers (processor/Handlers.h) are free functions
// over the handler skeleton that use its connection and look-ups.
class clsClient {
public:
    clsClient();
    ~clsClient();
    clsClient(const clsClient&) = delete;
    clsClient& operator=(const clsClient&) = delete;

    clsSetup* Setup = nullptr;  // shared with the server, not owned; progress lines and company list
    bool lTestingMode = false;
    // The accounting package's password shift (ProgramConfig's PasswordShift).
    std::int16_t nPasswordShift = ProgramConfig::kDefaultPasswordShift;

    // The complete answer text, ending in "<EOF>", for one parsed request.
    std::string GetData(const JsonObject& pJSONObject);

    // Connection helpers.
    void OpenConnection(const std::string& path);
    // The local file that a database path from the company list or a request names: the path
    // as written when anything lies there, else the one fs::PackagePath finds without regard
    // to letter case (a name that matches nothing is kept as written; one that matches several
    // entries raises error 75 naming them). state gets the file's state there. The text
    // itself, or room holding another. OpenConnection opens this file, and the server's wait
    // for a company's Access file reads it: both name the same file.
    static const std::string& DatabaseFile(const std::string& path, std::string& room, fs::FileIdentity& state);
    void CloseConnection();
    void CloseRecordset();
    // A progress line in the run log, given in pieces: they are joined only where the line
    // must be cut.
    void AppendLog(std::string_view first, std::string_view second, std::string_view third) const;
    // Whether progress lines go anywhere (a run-log file is open): lines are joined only then.
    bool Logging() const;

    // Look-ups: each runs one query on rsData and closes it; False leaves the reason in
    // cErrorMessage (a trapped error as number-description; the user check leaves it).
    bool CheckUser(std::string_view userId, std::string_view password, UserFacts& user);
    bool GetCompanyInfo(CompanyInfo& pInfo);
    bool GetBranchInfo(const std::string& branchCode, BranchInfo& info);
    bool ValidateDates(double companyStart, double companyLast, double startDate, double lastDate, bool sameYear);
    bool GetYearDates(double day, double& startDate, double& lastDate);
    bool GetCalculationInfo(const std::string& setupDocumentType, CalculationInfo& info);
    bool GetAccountInfo(const std::string& accountCode, AccountInfo& info);
    bool GetItemInfo(const std::string& itemCode, std::string& itemName, std::string& unit);
    // Runs a look-up's reading or a builder on rsData: any error it ends with closes rsData and
    // leaves its number-description in cErrorMessage, and gives False.
    template <class Lookup>
    bool Trapped(Lookup&& lookup) {
        try {
            lookup();
            CloseRecordset();
            return true;
        } catch (const std::exception& e) {
            return TrapFailed(e);
        }
    }

    // The company database, the recordset that look-ups and handlers read one query at a
    // time, and the error text of the steps that failed.
    db::Connection cnnDatabase;
    db::Recordset rsData;
    std::string cErrorMessage;

private:
    // The user check's last password and its encoded digits (see CheckUser), kept only when
    // they fit here: the check makes no text of its own.
    std::string checkedPassword_;
    std::array<char, 64> checkedDigits_;
    std::size_t checkedDigitsSize_ = 0;  // 0: none kept
    // Trapped's end of a failed look-up: rsData closed, the error's number-description kept.
    bool TrapFailed(const std::exception& e);

    // One entry of the dispatcher: an action name and its handler.
    using Handler = std::string (*)(clsClient&, const JsonObject&);
    struct ActionEntry {
        std::string_view name;  // measured once, not at every request's match
        Handler handler;
    };
    // The dispatcher's table, in matching order.
    static std::span<const ActionEntry> Actions();
};

}  // namespace orv
