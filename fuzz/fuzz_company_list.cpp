// The package's company list as a user might damage it, read by each of its readers: the
// settings object's table (with and without a location filter), the folder rule of every
// request, and the company-list action, whose answer must stay one well-formed frame.
// Saved inputs name the demo installation's folder as "@DEMO".
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzDemo.h"
#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"
#include "processor/clsClient.h"

namespace {

void CheckCompanyTable(const orv::clsSetup& setup) {
    using Col = orv::clsSetup::CompanyCol;
    for (int r = 0; r <= setup.xCompanies.UpperBound(1); ++r) {
        FUZZ_CHECK(setup.xCompanies(r, Col::StartDate).Type() == orv::VarType::Date, "a start date is a date");
        FUZZ_CHECK(setup.xCompanies(r, Col::LastDate).Type() == orv::VarType::Date, "a last date is a date");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)orv::fuzz::TheDemo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::fuzz::Demo& demo = orv::fuzz::TheDemo();
    orv::clsSetup& setup = *demo.setup;
    const std::string bytes = demo.Resolve(std::string(reinterpret_cast<const char*>(data), size));
    orv::fuzz::WriteFile(setup.CompanyListFilePathName(), bytes);

    // Every location, then the first one only.
    using Loc = orv::clsSetup::LocationCol;
    for (int selectFirst = 0; selectFirst < 2; ++selectFirst) {
        for (int r = 0; r <= setup.xLocations.UpperBound(1); ++r)
            setup.xLocations(r, Loc::Selected) = selectFirst && r == 0;
        if (setup.GetCompanyList()) CheckCompanyTable(setup);
    }
    for (int r = 0; r <= setup.xLocations.UpperBound(1); ++r) setup.xLocations(r, Loc::Selected) = false;

    // The folder rule for each listed folder, for the demo's first mobile.
    const std::string mobileNo = demo.info.mobiles.at(0).mobileNo;
    for (int r = 0; r <= setup.xCompanies.UpperBound(1) && r < 8; ++r) {
        orv::JsonObject request;
        request.AppendString("MobileNo", mobileNo);
        request.AppendString("FolderName", setup.xCompanies(r, orv::clsSetup::CompanyCol::FolderName).ToText());
        try {
            (void)setup.IsFolderAllowed(request);
        } catch (const orv::RuntimeError& e) {
            FUZZ_CHECK(e.Number() != 0, "a company list that cannot be read gives a numbered error");
        }
    }

    orv::JsonObject request;
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"Action", "CompanyList"},
                                      {"MobileNo", mobileNo},
                                      {"UserID", "ADMIN"},
                                      {"Password", "admin123"}})
        request.AppendString(name, value);
    orv::clsClient client;
    client.Setup = &setup;
    client.nPasswordShift = demo.info.passwordShift;
    const std::string answer = client.GetData(request);
    FUZZ_CHECK(answer.size() > 5 && answer.compare(answer.size() - 5, 5, orv::EOFMarker) == 0,
               "the answer ends with the end marker");
    const auto json = nlohmann::json::parse(answer.substr(0, answer.size() - 5), nullptr, false);
    FUZZ_CHECK(json.is_object() && json.contains("Status"), "the answer is one JSON object with a Status");
    return 0;
}
