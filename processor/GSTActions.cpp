// The GST part of a document line: the supply types that fit a party, the GST codes that
// fit a supply type and a code column, and one GST code's detail.
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "setup/TextHelpers.h"

namespace orv {

namespace {

// Rows are written from fixed pairs by index, not from a query: entry 0 is the code and entry 1
// the description.
const RowMembers kSupplyTypeRow{{"SupTy", "SupTy", As::Text}, {"SupDes", "SupDes", As::Text}};
// Both columns fail on Null, so a GST code with a Null code or description ends the action as an
// error.
const RowMembers kGSTListRow{{"GSTCd", "GSTCode", As::Text}, {"GSTDes", "GSTDescription", As::Text}};
// A code of one tax has no state partner code: empty, not a failure.
const RowMembers kGSTDetailRow{{"GSTDes", "GSTDescription", As::Text},
                               {"GSTPer", "GSTPercentage", As::Number},
                               {"SGCD", "SGSTCode", As::Text, IfNull::Empty}};

// Holds just the two flags the GST actions need, whether they are read from a branch or from the
// company.
struct UnitFacts {
    bool SEZUnit = false;
    bool UnionTerritory = false;
};

// The own unit's facts: the request's branch, or the company when no branch is named.
UnitFacts OwnUnit(HandlerSkeleton& h, const std::string& branchCode, const std::string& subject) {
    if (!branchCode.empty()) {
        h.Log(LogLine{" Getting Branch Information for ", subject});
        BranchInfo branch;
        // A failed lookup throws StepFailure, and RunHandler puts this message ahead of the error
        // text in the failure answer.
        h.Require(h.Client().GetBranchInfo(branchCode, branch), "Unable to get Branch Information for " + subject + ".");
        return {branch.SEZUnit, branch.UnionTerritory};
    }
    h.Log(LogLine{" Getting Company Information for ", subject});
    CompanyInfo company;
    h.Require(h.Client().GetCompanyInfo(company), "Unable to get Compoany Information for " + subject + ".");
    return {company.SEZUnit, company.UnionTerritory};
}

}  // namespace

std::string GetSupplyTypes(clsClient& client, const JsonObject& request) {
    const std::string accountCode = request.StringOf("AccountCode");
    const std::string branchCode = request.StringOf("BranchCode");
    return RunHandler(client, request, "Error while getting GST SupplyTypes.", [&](HandlerSkeleton& h) {
        h.Begin(" Getting GST Supply Types");
        // Needs the connection that Begin opened; the user check has also passed by this point.
        UnitFacts unit = OwnUnit(h, branchCode, "GST Supply Types");
        h.Log(" Getting Party Information for GST Supply Types");
        AccountInfo party;
        h.Require(client.GetAccountInfo(accountCode, party), "Unable to get Party Information for GST Supply Types.");
        JsonArray data = h.StartAnswer();
        // E.g. a non-SEZ unit with a party of type Regular and a CountryCode that is empty or
        // exactly IN is domestic (IS/OS); CountryCode US, a party type SEZ or an SEZ unit gives
        // the export pair (ED/EW).
        const bool domestic = !unit.SEZUnit && party.GSTPartyType != "SEZ" &&
                              (party.CountryCode.empty() || party.CountryCode == "IN");
        using Row = std::pair<const char*, const char*>;
        std::vector<Row> rows;
        if (domestic) {
            h.Log(" Getting Data of GST Supply Types for IntraState/InterState to JSON");
            rows = {{"IS", "Intra State (Within State)"}, {"OS", "Inter State (Out of State)"}};
        } else {
            h.Log(" Getting Data of GST Supply Types for SEZ/EXPORT to JSON");
            rows = {{"ED", "Export With Duty"}, {"EW", "Export Without Duty"}};
        }
        JsonObjectWriter row;
        for (const Row& r : rows) {
            HandlerSkeleton::AppendMember(row, kSupplyTypeRow[0], r.first);
            HandlerSkeleton::AppendMember(row, kSupplyTypeRow[1], r.second);
            data.AddWrittenObject(row);
        }
        h.CloseRecordset();
        // Finish logs the line and returns the header and Data as text with the end marker.
        return h.Finish(" Returning GST Supply Types Data from JSON Object to Text");
    });
}

std::string GetGSTList(clsClient& client, const JsonObject& request) {
    const std::string branchCode = request.StringOf("BranchCode");
    const std::string supplyType = request.StringOf("GSTSupplyType");
    const std::string fieldName = request.StringOf("FieldName");
    const std::string initials = request.StringOf("Initials");
    return RunHandler(client, request, "Error while getting GST List.", [&](HandlerSkeleton& h) {
        h.Begin(" Getting GST List");
        UnitFacts unit = OwnUnit(h, branchCode, "GST List");
        JsonArray data = h.StartAnswer();
        h.Query(QuerySteps::For("GST List"), [&] {
            // The initials are quote-escaped and matched as a prefix of the description, so empty
            // initials match every non-Null description.
            std::string sql = "SELECT FaGSTMaster.GSTCode, FaGSTMaster.GSTDescription FROM FaGSTMaster WHERE "
                              "FaGSTMaster.GSTDescription LIKE '" + FixSQLQuote(initials) + "%' ";
            // Any other FieldName adds no column filter, only the supply-type filter below.
            if (fieldName == "GSTCode")
                sql += "AND Left(FaGSTMaster.GSTCategory, 4) IN ('CGST','IGST') ";
            else if (fieldName == "SGSTCode")
                sql += unit.UnionTerritory ? "AND Left(FaGSTMaster.GSTCategory, 4) = 'UGST' "
                                           : "AND Left(FaGSTMaster.GSTCategory, 4) = 'SGST' ";
            // Both filters apply together: FieldName SGSTCode outside a union territory with
            // supply IS keeps only SGST codes, and with OS it keeps none; any supply type but IS,
            // even an empty one, selects IGST.
            sql += supplyType == "IS" ? "AND Left(FaGSTMaster.GSTCategory, 4) IN ('CGST','SGST','UGST') "
                                      : "AND Left(FaGSTMaster.GSTCategory, 4) = 'IGST' ";
            // When no code matches, the result is still a success answer with an empty Data array.
            return sql + "ORDER BY FaGSTMaster.GSTDescription ";
        }, data, kGSTListRow);
        return h.Finish(" Returning GST List Data from JSON Object to Text");
    });
}

std::string GetGSTDetail(clsClient& client, const JsonObject& request) {
    const std::string gstCode = request.StringOf("GSTCode");
    return RunHandler(client, request, "Error while getting GST Detail.", [&](HandlerSkeleton& h) {
        h.Begin(" Getting GST Detail");
        JsonArray data = h.StartAnswer();
        h.Query(QuerySteps::For("GST Detail"), [&] {
            // An unknown code yields a success answer with no rows, while a Null description or
            // percentage fails the action.
            return QueryWithText("SELECT FaGSTMaster.GSTDescription, FaGSTMaster.GSTPercentage, FaGSTMaster.SGSTCode "
                                 "FROM FaGSTMaster WHERE FaGSTMaster.GSTCode = '",
                                 gstCode, "' ");
        }, data, kGSTDetailRow);
        return h.Finish(" Returning GST Detail Data from JSON Object to Text");
    });
}

}  // namespace orv
