// fuzz_seeds OUT: writes the seed corpora of the harnesses under OUT/<harness>/ from real
// inputs: the README's requests and requests for every action on the demo installation (also
// the JSON seeds), the Jet texts the handlers send for them (caught on their way into the
// front end; seeds of the front end and of the statement store alike), the demo's company
// list and settings file, and the Access fixtures undamaged.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzDemo.h"
#include "platform/json/Json.h"
#include "platform/db/jet/Translator.h"
#include "processor/clsClient.h"

namespace fsys = std::filesystem;

namespace {

// Filled by the wrapped Translate while the requests below are answered; a set, so a text that
// several handlers send is written once, in sorted order.
std::set<std::string> jetTexts;

// Creates the folder first and truncates, so a second run replaces each seed rather than adding to
// it.
void Write(const fsys::path& folder, const std::string& name, const std::string& bytes) {
    fsys::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads in binary, so line breaks and every other byte stay as the file holds them.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The demo's folder written as the saved inputs write it.
std::string Unresolve(std::string text, const std::string& folder) {
    // The next search starts 5 bytes on, past the 5-character token just written: a folder found
    // at 10 becomes the token at 10 to 14, and the search goes on from 15.
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + 5))
        text.replace(at, folder.size(), orv::fuzz::kDemoToken);
    return text;
}

}  // namespace

// Linked with --wrap: every Jet text a handler sends passes here first.
extern "C++" {
namespace orv::db::jet {
// Declared under the linker's __real_ name for Translator::Translate, so this call reaches the
// real translator while every other caller reaches __wrap_Translate.
std::shared_ptr<const Translation> __real_Translate(const std::string&, const Schema&, sqlite3*)
    __asm__("__real__ZN3orv2db3jet10Translator9TranslateERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS1_6SchemaEP7sqlite3");
std::shared_ptr<const Translation> __wrap_Translate(const std::string& sql, const Schema& schema, sqlite3* db)
    __asm__("__wrap__ZN3orv2db3jet10Translator9TranslateERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS1_6SchemaEP7sqlite3");
// The text is kept before it is translated, so a text whose translation throws is still written as
// a seed.
std::shared_ptr<const Translation> __wrap_Translate(const std::string& sql, const Schema& schema, sqlite3* db) {
    jetTexts.insert(sql);
    return __real_Translate(sql, schema, db);
}
}  // namespace orv::db::jet
}

// Exits with 2 when no output folder, or more than one argument, is given.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    const fsys::path out = argv[1];
    orv::fuzz::Demo& demo = orv::fuzz::TheDemo();
    // The demo folder's text, which Unresolve swaps for the token in every saved seed.
    const std::string folder = demo.dir.string();
    const std::string mobile = demo.info.mobiles.at(0).mobileNo, imei = demo.info.mobiles.at(0).imeiNo;

    // Requests: the README's two, then every action with the members the handlers read.
    std::vector<std::string> requests = {
        R"({"Action":"Login","MobileNo":"9876500001","IMEINo":"356938035643809"})",
        R"({"Action":"CompanyList","MobileNo":"9876500001","IMEINo":"356938035643809","UserID":"ADMIN","Password":"admin123"})",
    };
    // Twenty-four actions, two companies and two forms each give 96 requests, 98 with the two
    // above.
    const char* actions[] = {"CompanyList", "BranchList", "StoreList", "PartyList", "PartyDetail", "SalesmanList",
                             "AgentList", "SeriesList", "ItemList", "ItemDetail", "SupplyTypes", "GSTList",
                             "GSTDetail", "DashBoard", "AccountSummary", "ItemSummary", "AccountLedger",
                             "Outstanding", "Order", "ItemStoreSummary", "ItemLedger", "Document", "Voucher", "Nothing"};
    const std::vector<std::pair<const char*, std::string>> members = {
        {"StartDate", "2026-04-01"}, {"LastDate", "2026-06-15"}, {"BranchCode", "01"}, {"StoreCode", "S01"},
        {"GroupType", "SD"},          {"AccountCode", "D0001"},   {"ItemCode", "I0001"},  {"Initials", "K"},
        {"DocumentYear", "2026"},     {"DocumentType", "SAL"},    {"SeriesCode", "A"},    {"DocumentNo", "1"},
        {"GSTCode", "G18"},           {"GSTSupplyType", "1"},     {"FieldName", "DocumentNo"}};
    const std::string companies[] = {demo.info.Company(orv::demo::CompanyRole::Current).folder,
                                     demo.info.Company(orv::demo::CompanyRole::TestMode).folder};
    for (const char* action : actions)
        for (const std::string& company : companies)
            for (int full = 0; full < 2; ++full) {
                orv::JsonObject r;
                r.AppendString("Action", action);
                r.AppendString("MobileNo", mobile);
                r.AppendString("IMEINo", imei);
                // The short form signs in as CLERK and carries none of the members below; the full
                // form signs in as ADMIN and carries them all.
                r.AppendString("UserID", full ? "ADMIN" : "CLERK");
                r.AppendString("Password", full ? "admin123" : "clerk123");
                r.AppendString("FolderName", company);
                if (full)
                    for (const auto& [name, value] : members) r.AppendString(name, value);
                requests.push_back(r.Emit());
            }

    int n = 0;
    for (const std::string& text : requests) {
        const std::string saved = Unresolve(text, folder);
        char name[32];
        // Names run seed-000, seed-001 and so on; the same numbering is restarted for the Jet
        // texts.
        std::snprintf(name, sizeof name, "seed-%03d", n++);
        // Whole, in chunks of 5 bytes, in test mode.
        Write(out / "request", std::string(name) + "-a", std::string(1, '\x7F') + saved + "<EOF>");
        // A first byte of 0x01 makes chunks of 1 + 1 × 4 = 5 bytes, with test mode off.
        Write(out / "request", std::string(name) + "-b", std::string(1, '\x01') + saved + "<EOF>");
        Write(out / "json", name, saved + "<EOF>");
        orv::JsonObject request;
        // The client is given the text with the real folder, not the saved one with the token.
        request.Load(text);
        orv::clsClient client;
        client.Setup = demo.setup.get();
        client.nPasswordShift = demo.info.passwordShift;
        const std::string answer = client.GetData(request);
        // A long answer is cut at 4000 bytes, so such a seed need not be whole JSON.
        Write(out / "json", std::string(name) + "-answer", answer.substr(0, 4000));
        // The test-mode answer is not written; the call is made for the Jet texts its handlers
        // send.
        client.lTestingMode = true;
        (void)client.GetData(request);
    }
    // 0x40 gives chunks of 1 + 64 × 4 = 257 bytes; the two requests share one seed, the second
    // ended by the marker in lower case.
    Write(out / "request", "seed-two-in-one", "\x40" + Unresolve(requests[1] + "<EOF>" + requests[2] + "<eof>", folder));

    n = 0;
    for (const std::string& sql : jetTexts) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%03d", n++);
        Write(out / "jet", name, sql);
        Write(out / "statement", name, sql);  // the statement store runs the same texts
    }

    const std::string list = Unresolve(ReadAll(demo.info.companyListPath), folder);
    Write(out / "company_list", "seed-demo", list);
    // Drops the list's last two bytes, its final line break when the file ends with a two-byte
    // break.
    Write(out / "company_list", "seed-no-final-break", list.substr(0, list.size() - 2));
    const std::string settings = ReadAll(demo.info.settingsFilePath);
    Write(out / "settings", "seed-demo", settings);
    Write(out / "json", "seed-settings", settings);
    // Saving rewrites the demo's settings file, so seed-saved holds the program's own form of the
    // settings that seed-demo was read from.
    demo.setup->SaveSettings(false);
    Write(out / "settings", "seed-saved", ReadAll(demo.info.settingsFilePath));
    Write(out / "access", "seed-jet4", std::string(1, '\0'));
    Write(out / "access", "seed-ace", std::string(1, '\1'));
    // Reports how many requests were sent and how many distinct Jet texts they caused.
    std::printf("%zu requests, %zu Jet texts\n", requests.size(), jetTexts.size());
    return 0;
}
