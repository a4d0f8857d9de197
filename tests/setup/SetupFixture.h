#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/SqliteExtensions.h"
#include "platform/fs/Fs.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"

namespace orv::test {

// What the object raised through its signals.
struct SetupEvents {
    struct Msg {
        std::string source, dataField, text;
        int number, button, cancelButton;
        bool setFocus;
    };
    std::vector<Msg> messages;
    std::vector<std::string> lines;
    int rebinds = 0;

    void Watch(clsSetup& setup) {
        QObject::connect(&setup, &clsSetup::Message,
                         [this](const std::string& source, const std::string& field, int number, const std::string& text,
                                int button, int cancelButton, bool&, bool setFocus) {
                             messages.push_back({source, field, text, number, button, cancelButton, setFocus});
                         });
        QObject::connect(&setup, &clsSetup::ShowEvents, [this](const std::string& t) { lines.push_back(t); });
        QObject::connect(&setup, &clsSetup::RebindGrid, [this] { ++rebinds; });
    }
    void Clear() { *this = SetupEvents(); }
};

// Runs SQL on an SQLite file of ours (creating it), as the package's and our own files are kept.
inline void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    db::RegisterSqliteExtensions(db);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// An installation in a temporary folder: root/KESTROVALE/OrvandelMobileClient is the program
// folder, root/KESTROVALE/Orvandel4 the package.
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString() + "/KESTROVALE";
        program_ = root_ + "/OrvandelMobileClient";
        fs::CreateFolder(program_);
        fs::CreateFolder(root_ + "/Orvandel4/System");
        fs::CreateFolder(root_ + "/Orvandel4/Settings");
        clock_ = std::make_shared<ManualClock>(MakeDate({2024, 5, 6, 7, 8, 9}));
    }

    std::unique_ptr<clsSetup> MakeSetup(clsSetup::Build build = clsSetup::Build::Server) {
        auto setup = std::make_unique<clsSetup>(program_, build, clock_);
        events_.Watch(*setup);
        return setup;
    }

    void WriteLocations(const std::vector<std::string>& locations) {
        std::string sql = "CREATE TABLE FolderLocations (Location TEXT COLLATE JETTEXT);";
        for (auto& l : locations) sql += "INSERT INTO FolderLocations VALUES ('" + l + "');";
        RunSql(PackageSettings(), sql);
    }

    void WriteCompanyList(const std::string& text) { fs::WriteText(CompanyList(), text); }

    // The request-log template with the columns the request log has.
    void WriteLogTemplate() {
        fs::CreateFolder(program_ + "/system");
        RunSql(program_ + "/system/LogData.mdb",
               "CREATE TABLE LogData (RequestID INTEGER PRIMARY KEY AUTOINCREMENT, RequestDateTime DATETIME, "
               "Action TEXT COLLATE JETTEXT, MobileNo TEXT COLLATE JETTEXT, UserID TEXT COLLATE JETTEXT, "
               "FolderName TEXT COLLATE JETTEXT, IPAddress TEXT COLLATE JETTEXT, RequestJSON MEMO COLLATE JETTEXT, "
               "ResponseDateTime DATETIME, ResponseJSON MEMO COLLATE JETTEXT);");
    }

    std::string PackageSettings() const { return root_ + "/Orvandel4/Settings/Settings.mdb"; }
    std::string CompanyList() const { return root_ + "/Orvandel4/System/CompanyList.txt"; }
    std::string SettingsFile() const { return program_ + "/OrvandelMobileClientSettings.json"; }

    QTemporaryDir dir_;
    std::string root_, program_;
    std::shared_ptr<ManualClock> clock_;
    SetupEvents events_;
};

}  // namespace orv::test
