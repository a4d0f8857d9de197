/*
 * Writes one demo installation per test process into a temporary folder and sends requests to a
 * fresh client against it. Demo() builds the installation on first use, and its static holder
 * deletes the folder at program exit; Folder, Raw and CopyOf take their paths and credentials from
 * it. Raw lays the caller's fields over default credentials and the current company, Ask parses
 * the answer text, and Rows, Members and ExpectFailure read the parsed answer. Change and Query
 * run Jet statements on a company's database.
 */
#include "ProcessorFixture.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "processor/clsClient.h"

namespace orv::ptest {

namespace {

struct Installation {
    std::filesystem::path dir;
    demo::InstallationInfo info;
    Installation() {
        // The process id keeps concurrent test processes apart, and a leftover folder with the
        // same id is removed first.
        dir = std::filesystem::temp_directory_path() / ("orv_processor_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        info = WriteDemo(dir.string());
    }
    ~Installation() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during program exit.
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

demo::InstallationInfo WriteDemo(const std::string& dir) {
    demo::DemoOptions options;
    options.scale = 1;
    options.seed = 7;
    // A fixed scale, seed and day make every written installation hold the same books.
    options.today = DateSerial(2026, 12, 14);
    return demo::WriteInstallation(dir, options);
}

const demo::InstallationInfo& Demo() {
    static Installation installation;
    return installation.info;
}

std::string ProcessorTest::Folder(demo::CompanyRole role) { return Demo().Company(role).folder; }

std::string ProcessorTest::Raw(const Fields& fields, clsSetup* setup, bool testingMode) {
    // Defaults come first, so a caller's field replaces the default's value in place and a new
    // name is appended after them.
    Fields all{{"MobileNo", Demo().mobiles.at(0).mobileNo},
               {"UserID", "ADMIN"},
               {"Password", "admin123"},
               {"FolderName", Folder()}};
    for (const auto& [name, value] : fields) {
        bool replaced = false;
        for (auto& [n, v] : all)
            if (n == name) v = value, replaced = true;
        if (!replaced) all.emplace_back(name, value);
    }
    JsonObject request;
    for (const auto& [name, value] : all) request.AppendString(name, value);
    clsClient client;
    client.Setup = setup;
    client.lTestingMode = testingMode;
    client.nPasswordShift = Demo().passwordShift;
    return client.GetData(request);
}

JsonObject ProcessorTest::Ask(const Fields& fields, clsSetup* setup, bool testingMode) {
    JsonObject answer;
    answer.Load(Raw(fields, setup, testingMode));
    return answer;
}

std::vector<std::string> ProcessorTest::Rows(const JsonObject& answer) {
    std::vector<std::string> rows;
    // An answer without Data, such as a failure, gives an empty list.
    if (!answer.HasMember("Data")) return rows;
    JsonArray data = answer.ArrayOf("Data");
    for (int i = 0; i < data.Size(); ++i) rows.push_back(data.ObjectAt(i).Emit());
    return rows;
}

std::vector<std::string> ProcessorTest::Members(const JsonObject& answer, const std::string& name) {
    std::vector<std::string> values;
    if (!answer.HasMember("Data")) return values;
    JsonArray data = answer.ArrayOf("Data");
    for (int i = 0; i < data.Size(); ++i) values.push_back(data.ObjectAt(i).StringOf(name));
    return values;
}

void ProcessorTest::ExpectFailure(const JsonObject& answer, const std::string& message, const std::string& what) {
    EXPECT_EQ(answer.Size(), 4) << what;  // Action, MobileNo, Status, Message and no Data
    EXPECT_EQ(answer.IntOf("Status"), 0) << what;
    const std::string text = answer.StringOf("Message");
    // Example: "Error 3024-..." compares only the first 11 characters, "Error 3024-".
    if (message.ends_with("..."))
        EXPECT_EQ(text.substr(0, message.size() - 3), message.substr(0, message.size() - 3)) << what;
    else
        EXPECT_EQ(text, message) << what;
}

std::string ProcessorTest::CopyOf(demo::CompanyRole role) {
    // The counter gives each copy made in this run its own folder beside the installation root.
    static int copies = 0;
    std::filesystem::path from = Demo().Company(role).folder;
    std::filesystem::path to = std::filesystem::path(Demo().root).parent_path() / ("copy" + std::to_string(++copies));
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    return to.string();
}

void ProcessorTest::Change(const std::string& folder, const std::vector<std::string>& jetStatements) {
    db::Connection c;
    c.Open(folder + "/Orvandel.mdb");
    for (const std::string& statement : jetStatements) c.Execute(statement);
}

std::vector<std::string> ProcessorTest::Query(const std::string& folder, const std::string& jetQuery) {
    // One connection per folder for the whole run: tests read many small queries.
    static std::map<std::string, std::unique_ptr<db::Connection>> connections;
    // A folder seen for the first time gets an empty pointer here, which is then filled by opening
    // its database once.
    auto& c = connections[folder];
    if (!c) {
        c = std::make_unique<db::Connection>();
        c->Open(folder + "/Orvandel.mdb");
    }
    db::Recordset rs;
    rs.Open(jetQuery, *c);
    std::vector<std::string> out;
    for (; !rs.Eof(); rs.MoveNext()) {
        std::string row;
        for (int i = 0; i < rs.FieldCount(); ++i) row += (i ? "|" : "") + rs.FieldValue(i).ToText();
        out.push_back(row);
    }
    return out;
}

}  // namespace orv::ptest
