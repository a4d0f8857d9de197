#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/db/Database.h"
#include "platform/json/Json.h"
#include "processor/Facts.h"
#include "setup/ProgramConfig.h"

namespace orv {

class clsSetup;
class HandlerSkeleton;
struct ItemRequest;
struct PeriodValues;

// The request processor: one object per request. The creator sets Setup, lTestingMode and
// the password shift, calls GetData once and releases the object; the company database
// connection it opened ends with it.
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

    bool GetCompanyInfo(CompanyInfo& pInfo);

    // One entry of the dispatcher: an action name and its handler (none until it is built).
    using Handler = std::string (clsClient::*)(const JsonObject&);
    struct ActionEntry {
        const char* name;
        Handler handler;
    };

private:
    friend class HandlerSkeleton;
    friend struct ProcessorProbe;  // tests of the look-ups that no action of their own reaches

    // The dispatcher's table, in matching order.
    static std::span<const ActionEntry> Actions();

    // Connection helpers.
    void OpenConnection(const std::string& path);
    void CloseConnection();
    void CloseRecordset();
    void AppendLog(const std::string& text) const;

    // The handler skeleton: runs body and turns a failed step or a run-time error into
    // the failure answer under headline.
    std::string RunHandler(const JsonObject& request, const std::string& headline,
                           const std::function<std::string(HandlerSkeleton&)>& body);
    std::string FailureText(const std::string& headline, long errNumber, const std::string& errDescription,
                            bool errPending);

    // Look-ups: each runs one query on rsData and closes it; False leaves the reason in
    // cErrorMessage (a trapped error as number-description; the user check leaves it).
    bool CheckUser(const std::string& userId, const std::string& password, UserFacts& user);
    bool GetBranchInfo(const std::string& branchCode, BranchInfo& info);
    bool ValidateDates(double companyStart, double companyLast, double startDate, double lastDate, bool sameYear);
    bool GetYearDates(double day, double& startDate, double& lastDate);
    // The steps of every action over a period: the company's dates; the date check and the
    // period's month values, then the balance fields line when balanceFieldsFor names one.
    CompanyInfo CompanyDates(HandlerSkeleton& h);
    PeriodValues CheckedPeriod(HandlerSkeleton& h, const CompanyInfo& company, double startDate, double lastDate,
                               const std::string& balanceFieldsFor, bool sameYear = false);
    bool GetCalculationInfo(const std::string& setupDocumentType, CalculationInfo& info);
    bool GetAccountInfo(const std::string& accountCode, AccountInfo& info);
    // Runs a look-up's reading or a builder on rsData: any error it ends with closes rsData and
    // leaves its number-description in cErrorMessage, and gives False.
    bool Trapped(const std::function<void()>& lookup);

    // Ledgers, outstanding, orders and stock (processor/ledgers/).
    std::string GetAccountLedger(const JsonObject& request);
    std::string GetOutstanding(const JsonObject& request);
    std::string GetOrder(const JsonObject& request);
    std::string GetItemStoreSummary(const JsonObject& request);
    std::string GetItemLedger(const JsonObject& request);
    bool GetItemInfo(const std::string& itemCode, std::string& itemName, std::string& unit);
    // Their steps: the account's and the item's names.
    std::string AccountName(HandlerSkeleton& h, const std::string& accountCode);
    void ItemNameAndUnit(HandlerSkeleton& h, const std::string& itemCode, std::string& itemName, std::string& unit);
    // The frame of the two item actions: the title by group code (ST, RQ, anything else),
    // the checks, the item's header (with the store when asked) and the rows.
    struct ItemTitles {
        const char *stock, *receipts, *other;
    };
    using ItemRows = std::function<void(HandlerSkeleton&, const ItemRequest&, JsonArray&)>;
    std::string ItemAnswer(const JsonObject& request, const ItemTitles& titles, bool withStore, const ItemRows& rows);

    // Handlers of this folder.
    std::string GetCompanyList(const JsonObject& request);
    std::string GetBranchList(const JsonObject& request);
    std::string GetStoreList(const JsonObject& request);
    std::string GetPartyList(const JsonObject& request);
    std::string GetPartyDetail(const JsonObject& request);
    std::string GetSalesmanList(const JsonObject& request);
    std::string GetAgentList(const JsonObject& request);
    std::string GetSeriesList(const JsonObject& request);
    std::string GetItemList(const JsonObject& request);
    std::string GetItemDetail(const JsonObject& request);
    std::string GetSupplyTypes(const JsonObject& request);
    std::string GetGSTList(const JsonObject& request);
    std::string GetGSTDetail(const JsonObject& request);

    // Dashboards and summaries (processor/dashboards/). They start alike: the request's
    // dates, the user check, the company's dates (which beforeDateCheck may change the period
    // against), the date check and the month values; each builder's run error fails the
    // request under its failure message.
    std::string GetDashboard(const JsonObject& request);
    std::string GetAccountSummary(const JsonObject& request);
    std::string GetItemSummary(const JsonObject& request);
    PeriodValues SummaryPeriod(HandlerSkeleton& h, const std::string& startText, const std::string& lastText,
                               const std::string& action,
                               const std::function<void(double&, double&)>& beforeDateCheck = nullptr);
    void RunBuilder(HandlerSkeleton& h, const std::string& progress, const std::string& failure,
                    const std::function<void()>& build);

    // Documents and vouchers (processor/documents/): the two actions; their readers use
    // this object's connection, recordset and error text.
    friend class DocumentBuilders;
    std::string GetDocument(const JsonObject& request);
    std::string GetVoucher(const JsonObject& request);

    db::Connection cnnDatabase;
    db::Recordset rsData;
    std::string cErrorMessage;
};

}  // namespace orv
