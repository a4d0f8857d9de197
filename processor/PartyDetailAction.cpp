// The terms of one party: credit period, salesman, agent, transporter and the GST supply
// type that follows from where the party and the own unit are.
#include <string_view>

#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Salesman, agent, transporter and credit period are optional: empty when not given.
const RowMembers kPartyDetailRow{
    {"Crp", "CreditPeriod", As::Integer, IfNull::Empty},
    {"SmnCd", "SalesmanCode", As::Text, IfNull::Empty},
    {"SmnNm", "SalesmanName", As::Text},
    {"AgtCd", "AgentCode", As::Text, IfNull::Empty},
    {"AgtNm", "AgentName", As::Text},
    {"TrnNm", "TransporterName", As::Text, IfNull::Empty},
    {"SupTy", "GSTSupplyType", As::Text},
};

// The query up to its WHERE, in the pieces around the unit's facts: whether the unit is in a
// special economic zone, then its state code twice (quotes doubled). The request's account
// code is added after it, so no request text is ever taken for a fact.
constexpr std::string_view kPartyDetailHead =
    "SELECT FaAccountAddressMaster.CreditPeriod, FaAccountAddressMaster.SalesmanCode, "
    "IIF(IsNull(FaSalesmanMaster.SalesmanName) = False, FaSalesmanMaster.SalesmanName, '') AS SalesmanName, "
    "FaAccountAddressMaster.AgentCode, "
    "IIF(IsNull(FaAgentMaster.AgentName) = False, FaAgentMaster.AgentName, '') AS AgentName, "
    "FaAccountAddressMaster.TransporterName, "
    "IIF(";
constexpr std::string_view kAfterSEZUnit =
    " = True OR FaAccountAddressMaster.GSTPartyType = 'SEZ' OR "
    "(FaAccountAddressMaster.CountryCode <> '' AND FaAccountAddressMaster.CountryCode <> 'IN'), 'EW', "
    "IIF('";
constexpr std::string_view kBetweenStateCodes = "' <> '' AND FaAccountAddressMaster.StateCode <> '";
constexpr std::string_view kPartyDetailTail =
    "', 'OS', 'IN')) AS GSTSupplyType "
    "FROM (FaAccountAddressMaster LEFT JOIN FaSalesmanMaster ON "
    "FaAccountAddressMaster.SalesmanCode = FaSalesmanMaster.SalesmanCode) "
    "LEFT JOIN FaAgentMaster ON FaAccountAddressMaster.AgentCode = FaAgentMaster.AgentCode "
    "WHERE FaAccountAddressMaster.AccountCode = '";

// The whole query for one account, made in one allocation unless quotes are doubled.
std::string PartyDetailQuery(bool sezUnit, std::string_view stateCode, std::string_view accountCode) {
    std::string sql;
    sql.reserve(kPartyDetailHead.size() + kAfterSEZUnit.size() + kBetweenStateCodes.size() + kPartyDetailTail.size() +
                2 * stateCode.size() + accountCode.size() + 16);
    sql.append(kPartyDetailHead).append(sezUnit ? "True" : "False").append(kAfterSEZUnit);
    AppendFixedSQLQuote(sql, stateCode).append(kBetweenStateCodes);
    AppendFixedSQLQuote(sql, stateCode).append(kPartyDetailTail);
    return AppendFixedSQLQuote(sql, accountCode).append("' ");
}

}  // namespace

std::string GetPartyDetail(clsClient& client, const JsonObject& request) {
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string accountCode = request.StringOf("AccountCode");
    return RunHandler(client, request, "Error while getting Party Detail.", [&](HandlerSkeleton& h) {
        h.Begin(" Getting Party Detail");
        bool sezUnit = false;
        std::string stateCode;
        if (!branchCode.empty()) {
            h.Log(" Getting Branch Information");
            BranchInfo branch;
            h.Require(client.GetBranchInfo(branchCode, branch), "Unable to Get Branch Information.");
            sezUnit = branch.SEZUnit;
            stateCode = branch.StateCode;
        } else {
            h.Log(" Getting Company Information");
            CompanyInfo company;
            h.Require(client.GetCompanyInfo(company), "Unable to Get Compoany Information.");
            sezUnit = company.SEZUnit;
            stateCode = company.StateCode;
        }
        JsonArray data = h.StartAnswer();
        const QuerySteps steps{{" Query for Generating Party Detail "}, {" Getting Records for Party Detail"},
                               {" Getting data of Party Detail to JSON "}};
        h.Query(steps, [&] { return PartyDetailQuery(sezUnit, stateCode, accountCode); }, data, kPartyDetailRow);
        return h.Finish(" Returning Party Detail Data from JSON Object to Text");
    });
}

}  // namespace orv
