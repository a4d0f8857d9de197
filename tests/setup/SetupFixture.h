#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/JetSchema.h"
#include "demo/SqliteFile.h"
#include "demo/TableWriter.h"
#include "platform/fs/Fs.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"

namespace orv::test {

// The application object of tests that run the event loop, made once.
inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "orvandel_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A first base of fixtures whose members need the application object already.
struct QtApp {
    QtApp() { EnsureApp(); }
};

// Runs the event loop until the condition holds; bounded so that a fault fails the test
// instead of hanging it. The bound is generous: it only ends a wait that failed, and a loaded
// machine (sanitizers, parallel tests) may need many seconds for what takes milliseconds idle.
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 90000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void RunFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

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
        demo::TableDef table = demo::FolderLocationsTable();
        demo::SqliteFile file(PackageSettings());
        file.CreateTables({table});
        {
            demo::TableWriter w(file, table);
            for (auto& l : locations) w.Set("Location", l).Insert();
        }
        file.Close();
    }

    void WriteCompanyList(const std::string& text) { fs::WriteText(CompanyList(), text); }

    // The request-log template as the installation delivers it.
    void WriteLogTemplate() {
        fs::CreateFolder(program_ + "/system");
        demo::TableDef table = demo::LogDataTable();
        demo::SqliteFile file(program_ + "/system/LogData.mdb");
        file.CreateTables({table});
        file.CreateIndexes({table});
        file.Close();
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
