// The real OrvandelMobileClient program on a demo installation, talked to over loopback.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "TestApp.h"
#include "TestHttp.h"
#include "demo/Installation.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::test;

namespace {

// Listening on port 0 lets the system choose a free loopback port; the probe closes on return, so
// the port is free for the server.
quint16 FreePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Answers travel in the 8-bit character set.
JsonObject Answer(const std::string& frame) {
    JsonObject o;
    // Answers are turned from the 8-bit set into UTF-8 before they are parsed.
    o.Load(cp1252::ToUtf8(frame));
    return o;
}

}  // namespace

// Runs the built program as its own process on a demo installation written into a temporary
// folder.
TEST(Program, ServesADemoInstallationAndClosesCleanly) {
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const demo::InstallationInfo info = demo::WriteInstallation(dir.path().toStdString(), 1, 7);
    const std::string program = info.programFolder + "/OrvandelMobileClient";
    ASSERT_TRUE(QFile::copy(ORVANDEL_BINARY_DIR "/server/OrvandelMobileClient", QString::fromStdString(program)));

    // The ini points AppVersionBaseUrl at this local HTTP server, whose body supplies the "3.1"
    // and "3.0" that the login answer must echo.
    TestHttp http;
    http.body = "AndroidVersion=3.1\r\niOSVersion=3.0\r\n";
    fs::WriteText(info.programFolder + "/OrvandelMobileClient.ini",
                  "[General]\nAppVersionBaseUrl=" + http.BaseUrl().toStdString() + "\n");
    const quint16 port = FreePort();
    auto settings = nlohmann::ordered_json::parse(fs::ReadText(info.settingsFilePath));
    ASSERT_TRUE(settings["StaticIP"].get<bool>());
    ASSERT_TRUE(settings["AutoStart"].get<bool>());
    // The port goes into the settings as text.
    settings["LocalPort"] = std::to_string(port);
    fs::WriteText(info.settingsFilePath, settings.dump(2));

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QString::fromStdString(program), {});
    ASSERT_TRUE(server.waitForStarted());
    struct EndServer {  // a failed check leaves no server behind
        QProcess& p;
        ~EndServer() {
            if (p.state() == QProcess::NotRunning) return;
            p.kill();
            p.waitForFinished();
        }
    } endServer{server};
    // Up once its port answers (the start-up downloads the app versions from us first).
    QTcpSocket probe;
    // Done when the port accepts or the process has ended, so a failed start stops the wait; a
    // connect is tried again whenever the probe is back to unconnected.
    ASSERT_TRUE(RunUntil(
        [&] {
            if (server.state() == QProcess::NotRunning) return true;
            if (probe.state() == QAbstractSocket::ConnectedState) return true;
            if (probe.state() == QAbstractSocket::UnconnectedState) probe.connectToHost(QHostAddress::LocalHost, port);
            return false;
        },
        60000))
        << server.readAll().toStdString();
    ASSERT_EQ(server.state(), QProcess::Running) << server.readAll().toStdString();
    // The probe connection is dropped so that it does not stay open on the server.
    probe.abort();
    // Start-up asked for the app versions exactly once.
    EXPECT_EQ(http.targets.size(), 1u);

    // A mobile whose device is not bound yet signs in, then asks for its companies.
    const demo::DemoMobile* mobile = nullptr;
    // Takes the last mobile with no IMEI bound that is not locked.
    for (const auto& m : info.mobiles)
        if (m.imeiNo.empty() && !m.locked) mobile = &m;
    ASSERT_NE(mobile, nullptr);
    const std::string signIn =
        R"({"Action":"Login","MobileNo":")" + mobile->mobileNo + R"(","IMEINo":"864209051234567"})";
    TestClient login;
    ASSERT_TRUE(login.Connect(port));
    login.Send(signIn + "<EOF>");
    ASSERT_TRUE(login.WaitClosed());
    ASSERT_EQ(login.Frames().size(), 1u);
    const JsonObject loginAnswer = Answer(login.Frames()[0]);
    EXPECT_EQ(loginAnswer.StringOf("Status"), "1") << login.Received();
    EXPECT_EQ(loginAnswer.StringOf("Android"), "3.1");
    EXPECT_EQ(loginAnswer.StringOf("iOS"), "3.0");

    const demo::DemoUser& user = info.User("ADMIN");
    TestClient companies;
    ASSERT_TRUE(companies.Connect(port));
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
    // The stored request and answer of the newest row, the company list.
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
    // The lock file is gone once the program has ended.
    EXPECT_FALSE(fs::FileExists(info.programFolder + "/OrvandelMobileClient.lock"));
}
