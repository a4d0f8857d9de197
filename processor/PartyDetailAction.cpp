// The terms of one party: credit period, salesman, agent, transporter and the GST supply
// type that follows from where the party and the own unit are.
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

// The query up to its WHERE; the unit's facts fill its placeholders before the request's
// account code is added, so no request text is ever taken for a placeholder.
const char* kPartyDetailQuery =
    "SELECT FaAccountAddressMaster.CreditPeriod, FaAccountAddressMaster.SalesmanCode, "
    "IIF(IsNull(FaSalesmanMaster.SalesmanName) = False, FaSalesmanMaster.SalesmanName, '') AS SalesmanName, "
    "FaAccountAddressMaster.AgentCode, "
    "IIF(IsNull(FaAgentMaster.AgentName) = False, FaAgentMaster.AgentName, '') AS AgentName, "
    "FaAccountAddressMaster.TransporterName, "
    "IIF(@pSEZUnit = True OR FaAccountAddressMaster.GSTPartyType = 'SEZ' OR "
    "(FaAccountAddressMaster.CountryCode <> '' AND FaAccountAddressMaster.CountryCode <> 'IN'), 'EW', "
    "IIF('@pStateCode' <> '' AND FaAccountAddressMaster.StateCode <> '@pStateCode', 'OS', 'IN')) AS GSTSupplyType "
    "FROM (FaAccountAddressMaster LEFT JOIN FaSalesmanMaster ON "
    "FaAccountAddressMaster.SalesmanCode = FaSalesmanMaster.SalesmanCode) "
    "LEFT JOIN FaAgentMaster ON FaAccountAddressMaster.AgentCode = FaAgentMaster.AgentCode "
    "WHERE ";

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
        h.Query(steps, [&] {
            std::string sql =
                ReplaceParameters(kPartyDetailQuery, {"pSEZUnit", sezUnit, "pStateCode", FixSQLQuote(stateCode)});
            AppendFixedSQLQuote(sql.append("FaAccountAddressMaster.AccountCode = '"), accountCode).append("' ");
            return sql;
        }, data, kPartyDetailRow);
        return h.Finish(" Returning Party Detail Data from JSON Object to Text");
    });
}

}  // namespace orv
