// The companies this mobile may see and in whose database the user is valid: the package's
// company list under the location, company and current-year rules of the settings, each
// company's database opened in turn for the user check and its flags.
#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "processor/HandlerSkeleton.h"
#include "processor/Handlers.h"
#include "processor/clsClient.h"
#include "setup/CompanyList.h"
#include "setup/clsSetup.h"

namespace orv {

std::string GetCompanyList(clsClient& client, const JsonObject& request) {
    return RunHandler(client, request, "Error while getting Company List.", [&](HandlerSkeleton& h) {
        if (!client.Setup)
            throw RuntimeError(err::ObjectVariableNotSet, "Object variable or With block variable not set");
        h.Log(" Getting Company List");
        h.Log(" Getting Allowed Locations");
        std::string locations = client.Setup->GetAllowedLocations();
        h.Log(" Getting Allowed Companies");
        std::string companies = client.Setup->GetAllowedCompanies(h.MobileNo);
        h.Log(" Getting Company List from CompanyList.txt file");
        // The lines as the server's folder check sees them: parsed once for as long as the
        // file stays the same, not at every request.
        const std::vector<companylist::Line>& lines = client.Setup->CompanyListLines();
        const CompanyFilter filter{std::move(locations), std::move(companies), client.Setup->lCurrentYearOnly,
                                   DateOnly(client.Setup->Now())};

        h.Log(" Generating Main Data JSON Text");
        h.LoadSuccessHeader(" Loading Main Data JSON Object");
        h.Log(" Adding Header Array to JSON");
        h.Log(" Adding Data Array to JSON");
        JsonArray data = h.Answer.AppendArray("Data");

        // Each company's row is written straight as text.
        static const JsonName kName("CmpNm"), kStart("StDt"), kLast("LtDt"), kFolder("FldNm"), kBranches("IsBrn"),
            kSeries("IsSer");
        JsonObjectWriter row;
        for (const companylist::Line& line : lines) {
            const std::string_view folder = line.FolderName();
            const std::string& database = line.DatabasePath();
            h.Log(LogLine{" Checking Companies Parameter for ", folder});
            // Every line's last date must read as a date, whether the line is kept or not.
            line.LastDate();
            if (!filter.Allows(line)) continue;

            h.Log(LogLine{" Opening Database ", database});
            client.OpenConnection(database);
            h.Log(" Checking user");
            UserFacts user;
            if (!client.CheckUser(h.UserID, h.Password, user)) {
                client.cErrorMessage =
                    "User Doesn't exist or locked for database " + database + "\r\n" + client.cErrorMessage;
                h.Log(LogLine{" User Doesn't exist or locked for database ", database});
            } else {
                h.Log(LogLine{" Getting Company Info for folder ", database});
                CompanyInfo company;
                HandlerSkeleton::Require(client.GetCompanyInfo(company));
                h.Log(" Adding Company Data to JSON Array");
                row.AppendString(kName, line.FieldView(companylist::kName));
                row.AppendString(kStart, line.StartDateIso());
                row.AppendString(kLast, line.LastDateIso());
                row.AppendString(kFolder, folder);
                row.AppendBool(kBranches, company.BranchRequired);
                row.AppendBool(kSeries, company.SeriesRequired);
                data.AddWrittenObject(row);
            }
            client.CloseConnection();
        }
        if (data.Size() == 0)
            return BuildJSONString({"Action", h.Action, "MobileNo", h.MobileNo, "Status", 0, "Message",
                                    "No Company found to work."});
        return h.Finish(" Returning Company List from JSON Object to Text");
    });
}

}  // namespace orv
