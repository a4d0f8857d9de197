// The real OrvandelMobileClient program on a demo installation, talked to over loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "ProgramFixture.h"
#include "tests/server/BlockingClient.h"
#include "demo/Installation.h"
#include "platform/db/Database.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::test;

TEST_F(Program, ServesADemoInstallationAndClosesCleanly) {
    const demo::InstallationInfo& info = info_;
    QProcess& server = server_;
    Start();
    ASSERT_TRUE(WaitListening()) << server.readAll().toStdString();
    EXPECT_EQ(http_.targets.size(), 1u);

    // A mobile whose device is not bound yet signs in, then asks for its companies.
    const demo::DemoMobile* mobile = UnboundMobile();
    ASSERT_NE(mobile, nullptr);
    const std::string signIn =
        R"({"Action":"Login","MobileNo":")" + mobile->mobileNo + R"(","IMEINo":"864209051234567"})";
    TestClient login;
    ASSERT_TRUE(login.Connect(port_));
    login.Send(signIn + "<EOF>");
    ASSERT_TRUE(login.WaitClosed());
    ASSERT_EQ(login.Frames().size(), 1u);
    const JsonObject loginAnswer = Answer(login.Frames()[0]);
    EXPECT_EQ(loginAnswer.StringOf("Status"), "1") << login.Received();
    EXPECT_EQ(loginAnswer.StringOf("Android"), "3.1");
    EXPECT_EQ(loginAnswer.StringOf("iOS"), "3.0");

    const demo::DemoUser& user = info.User("ADMIN");
    TestClient companies;
    ASSERT_TRUE(companies.Connect(port_));
    companies.Send(R"({"Action":"CompanyList","MobileNo":")" + mobile->mobileNo +
                   R"(","IMEINo":"864209051234567","UserID":"ADMIN","Password":")" + user.password + R"("})" + "<EOF>");
    ASSERT_TRUE(companies.WaitClosed());
    ASSERT_EQ(companies.Frames().size(), 1u);
    const JsonObject list = Answer(companies.Frames()[0]);
    EXPECT_EQ(list.StringOf("Status"), "1") << companies.Received();
    EXPECT_EQ(list.StringOf("Message"), "Success");
    EXPECT_GT(list.ArrayOf("Data").Size(), 0);

    // Both requests are in the request log; the answer of the list too.
    clsSetup log(info.programFolder, clsSetup::Build::Viewer);
    const double today = DateOnly(SystemClock().Now());
    log.GetLogData(today - 1, today + 1);
    ASSERT_EQ(log.xLogData.Count(1), 2);
    EXPECT_EQ(log.xLogData(0, clsSetup::LogCol::Action).ToText(), "CompanyList");  // newest first
    EXPECT_EQ(log.xLogData(1, clsSetup::LogCol::Action).ToText(), "Login");
    EXPECT_EQ(log.xLogData(0, clsSetup::LogCol::MobileNo).ToText(), mobile->mobileNo);
    EXPECT_EQ(log.xLogData(0, clsSetup::LogCol::IPAddress).ToText(), "127.0.0.1");
    EXPECT_FALSE(log.xLogData(1, clsSetup::LogCol::ResponseDateTime).IsNull());
    const std::string stored = log.GetRequestAndResponse(log.xLogData(0, clsSetup::LogCol::RequestID).ToLong());
    EXPECT_NE(stored.find(info.companies[0].name), std::string::npos);
    EXPECT_EQ(stored.find(user.password), std::string::npos);  // no password in the clear

    // Told to end, it closes as a window closes: the binding saved, the reason logged.
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(60000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0) << server.readAll().toStdString();
    const auto saved = nlohmann::ordered_json::parse(fs::ReadText(info.settingsFilePath));
    bool bound = false;
    for (const auto& m : saved["Mobiles"])
        if (m[0] == mobile->mobileNo) bound = m[1] == "864209051234567";
    EXPECT_TRUE(bound);
    std::string runLog;
    for (const auto& name : QDir(QString::fromStdString(info.programFolder + "/LogFiles")).entryList(QDir::Files))
        runLog += fs::ReadText(info.programFolder + "/LogFiles/" + name.toStdString());
    EXPECT_NE(runLog.find("|Start Accepting Connection for mobile clients."), std::string::npos);
    EXPECT_NE(runLog.find("|Form is unloading by method : The Microsoft Windows Task Manager is closing the "
                          "application.\r\n"),
              std::string::npos);
    EXPECT_FALSE(fs::FileExists(info.programFolder + "/OrvandelMobileClient.lock"));
}

// Without a screen no one can answer a box: a start-up that fails says why on the standard
// error and in the run log, and the program ends with its code instead of waiting.
TEST_F(Program, AFailedStartUpWithoutAScreenEndsWithItsCode) {
    http_.status = 404;
    std::filesystem::remove(info_.programFolder + "/MobileAppVersion.txt");
    Start();
    // Our web server answers while we wait.
    ASSERT_TRUE(RunUntil([&] { return server_.state() == QProcess::NotRunning; }, 60000));
    const std::string output = server_.readAll().toStdString();
    EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server_.exitCode(), 1) << output;
    EXPECT_NE(output.find("Unable to get mobile app version. Please call support team."), std::string::npos) << output;
    std::string runLog;
    for (const auto& name : QDir(QString::fromStdString(info_.programFolder + "/LogFiles")).entryList(QDir::Files))
        runLog += fs::ReadText(info_.programFolder + "/LogFiles/" + name.toStdString());
    EXPECT_NE(runLog.find("|Unable to get mobile app version.\r\nPlease call support team.\r\n"), std::string::npos)
        << runLog;
}

// A port that another program holds: the run log's line reaches the standard error too, where
// a service's journal shows it.
TEST_F(Program, APortThatIsTakenIsSaidOnTheStandardError) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, port_));
    Start();
    QByteArray output;
    const char* const line = "Unable to Start Accepting Connection. Error No.10048 - ";
    ASSERT_TRUE(RunUntil(
        [&] {
            output += server_.readAll();
            return output.contains(line) || server_.state() == QProcess::NotRunning;
        },
        60000));
    EXPECT_TRUE(output.contains(QByteArray("OrvandelMobileClient: ") + line)) << output.toStdString();
    server_.terminate();
    ASSERT_TRUE(server_.waitForFinished(60000));
    std::string runLog;
    for (const auto& name : QDir(QString::fromStdString(info_.programFolder + "/LogFiles")).entryList(QDir::Files))
        runLog += fs::ReadText(info_.programFolder + "/LogFiles/" + name.toStdString());
    EXPECT_NE(runLog.find(std::string("|") + line), std::string::npos) << runLog;
}

// Killed under load, the program loses no row of a request it has answered: each answer
// leaves only after its request and answer are in the request log.
TEST_F(Program, RowsOfAnsweredRequestsSurviveAKill) {
    Start();
    ASSERT_TRUE(WaitListening()) << server_.readAll().toStdString();
    const demo::DemoMobile* mobile = UnboundMobile();
    ASSERT_NE(mobile, nullptr);
    const std::string who = R"("MobileNo":")" + mobile->mobileNo + R"(","IMEINo":"864209051234567")";
    std::string answer;
    ASSERT_TRUE(Exchange(port_, "{\"Action\":\"Login\"," + who + "}<EOF>", answer));
    ASSERT_NE(answer.find("\"Status\":1"), std::string::npos) << answer;

    const std::string folder = info_.Company(demo::CompanyRole::Current).folder;
    constexpr int kClients = 6;
    std::atomic<bool> stop{false};
    std::atomic<int> answeredCount{0};
    std::mutex unexpectedMutex;
    std::string unexpected;  // an answer that is not the processor's
    std::vector<std::vector<std::string>> answered(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            std::string reply;
            for (int n = 0; !stop && n < 2000; ++n) {
                const std::string id = "K" + std::to_string(c) + "-" + std::to_string(n);
                JsonObject ping;
                ping.Load("{\"Action\":\"Ping\"," + who + ",\"UserID\":\"" + id + "\"}");
                ping.AppendString("FolderName", folder);  // a request the checks let through
                if (!Exchange(port_, ping.Emit() + "<EOF>", reply, 10)) return;  // the server is gone
                if (!OneFrame(reply)) return;
                if (reply.find("Improper Action.") == std::string::npos) {
                    std::lock_guard lock(unexpectedMutex);
                    unexpected = reply;
                    return;
                }
                answered[static_cast<std::size_t>(c)].push_back(id);
                ++answeredCount;
            }
        });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answeredCount < 200 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_.kill();  // SIGKILL, while the clients still send
    ASSERT_TRUE(server_.waitForFinished(10000));
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_EQ(unexpected, "");
    ASSERT_GT(answeredCount.load(), 0);

    db::Connection log;
    log.Open(info_.programFolder + "/Data/LogData.mdb");
    db::Recordset rs;
    rs.Open("SELECT UserID, ResponseJSON FROM LogData WHERE [Action] = 'Ping'", log);
    std::set<std::string> stored;
    for (; !rs.Eof(); rs.MoveNext())
        if (rs["ResponseJSON"].ToText().find("Improper Action.") != std::string::npos)
            stored.insert(rs["UserID"].ToText());
    long missing = 0;
    for (const auto& ids : answered)
        for (const auto& id : ids) missing += stored.count(id) == 0;
    EXPECT_EQ(missing, 0) << "of " << answeredCount.load() << " answered requests";
}
