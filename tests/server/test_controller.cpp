/*
 * Tests the mobile app version download with its cache fallback, the server controller's start-up,
 * start, stop, settings and close paths, and one end-to-end run against the demo installation.
 * Each fixture drives a Qt event loop with RunUntil, because downloads, connections and log writes
 * finish asynchronously. The AppVersion fixture points MobileAppVersion at a TestHttp server and a
 * temporary folder. The Controller fixture counts the controller's UnloadRequested, Activated and
 * MinimizeRequested signals and records message boxes through TestPrompt. The DemoServer fixture
 * sends framed JSON requests over TCP and decodes the Windows-1252 replies.
 */
#include "ServerFixture.h"
#include "ServedDemo.h"
#include "ServedInstallation.h"
#include "TestHttp.h"

#include <QSignalSpy>

#include "demo/Installation.h"
#include "platform/RuntimeError.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "platform/fs/Fs.h"
#include "server/MobileAppVersion.h"
#include "server/ServerController.h"

using namespace orv;
using namespace orv::test;

namespace {

// Each test gets a fresh temporary folder for the cache file, a clock fixed at 01:02:03 and a
// local HTTP server whose status, body and Content-Length a test can change.
class AppVersion : public QtApp, public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path().toStdString();
    }
    // Starts the download and runs the event loop until Finished fires, returning its error text;
    // an empty string means success, and the "(none)" start value shows when the signal never
    // came.
    QString Fetch(const QString& baseUrl) {
        QString error = "(none)";
        bool done = false;
        QObject::connect(&versions_, &MobileAppVersion::Finished, [&](const QString& e) {
            error = e;
            done = true;
        });
        versions_.GetMobileAppVersion(baseUrl, folder_);
        EXPECT_TRUE(RunUntil([&] { return done; }));
        return error;
    }
    // Reads the cache file as raw bytes so that line endings and spacing can be compared exactly.
    std::string Cache() const { return fs::ReadBytes(MobileAppVersion::CacheFile(folder_)); }

    QTemporaryDir dir_;
    std::string folder_;
    ManualClock clock_{MakeDate({2024, 5, 6, 1, 2, 3})};
    MobileAppVersion versions_{clock_};
    TestHttp http_;
};

// Spaces around the key and value of the iOS line are trimmed, yet the cache receives the body
// byte for byte. The nocache value 3723 is 1*3600 + 2*60 + 3, the seconds past midnight of the
// clock's 01:02:03.
TEST_F(AppVersion, DownloadSetsTheVersionsAndReplacesTheCache) {
    http_.body = "AndroidVersion=2.4\r\n iOSVersion = 1.9 \r\n";
    fs::WriteText(MobileAppVersion::CacheFile(folder_), "AndroidVersion=1.0\r\n");
    EXPECT_EQ(Fetch(http_.BaseUrl()), "");
    EXPECT_EQ(versions_.cAndroidVersion, "2.4");
    EXPECT_EQ(versions_.ciOSVersion, "1.9");
    EXPECT_EQ(Cache(), http_.body);
    ASSERT_EQ(http_.targets.size(), 1u);
    EXPECT_EQ(http_.targets[0], "/app/MobileAppVersion.txt?nocache=3723");
}

// Keys in the cached text match in any letter case, and a failed download leaves the cache file
// untouched.
TEST_F(AppVersion, ErrorStatusFallsBackToTheCache) {
    http_.status = 404;
    http_.body = "not here";
    fs::WriteText(MobileAppVersion::CacheFile(folder_), "androidversion=3.1\r\nIOSVERSION=3.2");
    EXPECT_EQ(Fetch(http_.BaseUrl()), "");
    EXPECT_EQ(versions_.cAndroidVersion, "3.1");
    EXPECT_EQ(versions_.ciOSVersion, "3.2");
    EXPECT_EQ(Cache(), "androidversion=3.1\r\nIOSVERSION=3.2");
}

TEST_F(AppVersion, ErrorStatusWithoutACacheFails) {
    http_.status = 404;
    const QString error = Fetch(http_.BaseUrl());
    // With neither an answer nor a cache, the versions stay empty and Finished carries the error
    // text.
    EXPECT_TRUE(error.startsWith("Error getting mobile Version App file.\r\n53-")) << error.toStdString();
    EXPECT_EQ(versions_.cAndroidVersion, "");
}

// The declared length of 100 is longer than the body that is sent, so the answer is incomplete.
// Even its complete AndroidVersion line is not applied, and the older cache is neither used nor
// replaced.
TEST_F(AppVersion, AnAnswerCutShortLeavesTheCacheAsItWas) {
    fs::WriteText(MobileAppVersion::CacheFile(folder_), "AndroidVersion=1\r\niOSVersion=1");
    http_.body = "AndroidVersion=2.4\r\niOS";
    http_.contentLength = 100;
    const QString e = Fetch(http_.BaseUrl());
    EXPECT_TRUE(e.startsWith("Error getting mobile Version App file.\r\n")) << e.toStdString();
    EXPECT_EQ(Cache(), "AndroidVersion=1\r\niOSVersion=1");
    EXPECT_EQ(versions_.cAndroidVersion, "");
}

TEST_F(AppVersion, AnUnreachableServerDoesNotFallBackToTheCache) {
    fs::WriteText(MobileAppVersion::CacheFile(folder_), "AndroidVersion=1\r\niOSVersion=1");
    // Listening on port 0 and then closing yields a local port on which nothing answers, so the
    // connection itself fails.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString url = "http://127.0.0.1:" + QString::number(closed.serverPort());
    closed.close();
    EXPECT_TRUE(Fetch(url).startsWith("Error getting mobile Version App file.\r\n"));
    EXPECT_EQ(versions_.cAndroidVersion, "");
}

// Each row gives the text, the Android and iOS versions expected after it, and whether it must
// raise error 9. A value stops at the next '=', blank lines and unknown keys are skipped, a
// repeated key keeps its last value and bare LF line endings work. A known key without '=' stops
// the parse, which leaves the versions read before it.
TEST_F(AppVersion, VersionLines) {
    const struct {
        const char* text;
        const char* android;
        const char* ios;
        bool fails;
    } cases[] = {
        {"AndroidVersion=2.4=beta\r\niOSVersion=1", "2.4", "1", false},
        {"ANDROIDVERSION=5\r\n\r\nOther=7\r\niosversion=6\r\n", "5", "6", false},
        {"AndroidVersion=1\r\nAndroidVersion=2", "2", "", false},
        {"AndroidVersion=1\r\nAndroidVersion\r\niOSVersion=2", "1", "", true},
        {"AndroidVersion=1\niOSVersion=2\n", "1", "2", false},
        {"Note without sign\r\niOSVersion=4", "", "4", false},
    };
    for (const auto& c : cases) {
        // A new object for each case, so versions from one case cannot carry over into the next.
        MobileAppVersion v(clock_);
        bool failed = false;
        try {
            v.ApplyVersionText(c.text);
        } catch (const RuntimeError& e) {
            // Only a RuntimeError numbered 9 counts as the expected failure; any other number
            // leaves failed false and fails the row.
            failed = e.Number() == 9;
        }
        EXPECT_EQ(failed, c.fails) << c.text;
        EXPECT_EQ(v.cAndroidVersion, c.android) << c.text;
        EXPECT_EQ(v.ciOSVersion, c.ios) << c.text;
    }
}

// A whole installation with its settings file and the INI file's download address.
class Controller : public QtApp, public ServedInstallation {
protected:
    // The served installation is written before each test, which supplies the version file that
    // the tests below expect over HTTP.
    void SetUp() override {
        EnsureApp();
        ServedInstallation::SetUp();
        WriteServedInstallation();
    }
    // LocalPort "0" is passed to the listener, and the single mobile entry is the number that the
    // login in the first test uses.
    void WriteSettings(bool autoStart) {
        fs::WriteText(SettingsFile(), std::string("{\"StaticIP\":true,\"LocalPort\":\"0\",\"RemoteIP\":\"127.0.0.1\","
                                                  "\"RemotePort\":\"1\",\"DongleNo\":\"D\",\"CurrentYearOnly\":false,"
                                                  "\"AutoStart\":") +
                                          (autoStart ? "true" : "false") +
                                          ",\"BlockIPs\":\"\",\"Locations\":[],"
                                          "\"Mobiles\":[[\"9800000001\",\"\",[],0,\"\"]]}");
    }
    // Counters are connected before returning, so no signal sent during Activate is missed.
    std::unique_ptr<ServerController> Make() {
        auto c = std::make_unique<ServerController>(program_, clock_);
        c->SetPrompt(&prompt_);
        QObject::connect(c.get(), &ServerController::UnloadRequested, [this] { ++unloads_; });
        QObject::connect(c.get(), &ServerController::Activated, [this] { ++activations_; });
        QObject::connect(c.get(), &ServerController::MinimizeRequested, [this] { ++minimised_; });
        return c;
    }
    // Activation ends either with Activated or with UnloadRequested, so the loop waits for
    // whichever comes first.
    bool Activate(ServerController& c) {
        c.Activate();
        return RunUntil([&] { return unloads_ + activations_ > 0; });
    }
    std::string RunLog(ServerController& c) { return fs::ReadText(c.Setup().LogFilePathName()); }
    // Counts every occurrence of text in the run log. The search restarts one character past each
    // match, so overlapping matches are counted too.
    std::size_t CountLines(clsSetup& setup, const std::string& text) {
        const std::string log = fs::ReadText(setup.LogFilePathName());
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    TestPrompt prompt_;
    int unloads_ = 0, activations_ = 0, minimised_ = 0;
};

// AutoStart makes activation start listening and request minimising once. The login reply carries
// both served versions, which shows that the downloaded values reach the engine.
TEST_F(Controller, StartUpWithAutoStartListensAndMinimises) {
    WriteSettings(true);
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    EXPECT_EQ(activations_, 1);
    EXPECT_EQ(minimised_, 1);
    EXPECT_TRUE(c->lActivated);
    EXPECT_TRUE(c->Engine().IsListening());
    EXPECT_EQ(c->Engine().cAndroidVersion, "2.4");
    EXPECT_NE(RunLog(*c).find("|Start Accepting Connection for mobile clients."), std::string::npos);
    TestClient client;
    ASSERT_TRUE(client.Connect(c->Engine().ListeningPort()));
    client.Send("{\"Action\":\"Login\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"I\"}<EOF>");
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_NE(client.Received().find("\"Android\":\"2.4\",\"iOS\":\"1.9\""), std::string::npos);
}

// A 404 with no cache makes activation unload instead of activate, after two message boxes: the
// download error first, then the support notice.
TEST_F(Controller, MissingVersionsEndTheStartUp) {
    WriteSettings(true);
    http_.status = 404;
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    EXPECT_EQ(unloads_, 1);
    EXPECT_FALSE(c->lActivated);
    EXPECT_FALSE(c->Engine().IsListening());
    ASSERT_EQ(prompt_.boxes.size(), 2u);
    EXPECT_EQ(prompt_.boxes[0].style, 16);
    EXPECT_EQ(prompt_.boxes[0].text.rfind("Error getting mobile Version App file.\r\n53-", 0), 0u);
    EXPECT_EQ(prompt_.boxes[1].text, "Unable to get mobile app version.\r\nPlease call support team.");
    EXPECT_EQ(prompt_.boxes[1].style, 48);
}

// A missing settings file still lets activation finish. It shows a box, emits CommandsChanged once
// with false, opens no run log and starts no listener.
TEST_F(Controller, NoSettingsFileStillFetchesVersionsButStartsNothing) {
    auto c = Make();
    QSignalSpy commands(c.get(), &ServerController::CommandsChanged);
    ASSERT_TRUE(Activate(*c));
    EXPECT_EQ(activations_, 1);
    ASSERT_GE(prompt_.boxes.size(), 1u);
    EXPECT_EQ(prompt_.boxes[0].text, "OrvandelMobileClientSettings.json file not found.");
    ASSERT_EQ(commands.size(), 1);
    EXPECT_FALSE(commands[0][0].toBool());
    EXPECT_EQ(c->Setup().LogFilePathName(), "");
    EXPECT_FALSE(c->Engine().IsListening());
}

// The settings fail to load, so start-up ends before any version request is made, and the only box
// shown is the one raised by the settings object.
TEST_F(Controller, AFailingLoadEndsTheStartUpWithoutAMessageOfItsOwn) {
    fs::WriteText(SettingsFile(), "{\"StaticIP\":\"maybe\"}");
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    EXPECT_EQ(unloads_, 1);
    ASSERT_EQ(prompt_.boxes.size(), 1u);  // the settings object's own message
    EXPECT_EQ(prompt_.boxes[0].style, 16);
    EXPECT_TRUE(http_.targets.empty());
}

// The flag alone does nothing while no client is connected. Once a connection exists, it prompts
// once, drops every connection, stops the listener and clears the flag.
TEST_F(Controller, AChangedConnectionParameterStopsConnectionsOnce) {
    WriteSettings(false);
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    c->StartCommand();
    // With the listener alone nothing is stopped.
    c->Setup().lConnectionParemeterChanged = true;
    c->ApplySettings();
    EXPECT_TRUE(prompt_.boxes.empty());
    EXPECT_TRUE(c->Engine().IsListening());

    TestClient one;
    ASSERT_TRUE(one.Connect(c->Engine().ListeningPort()));
    ASSERT_TRUE(RunUntil([&] { return c->Engine().HasConnections(); }));

    c->Setup().lConnectionParemeterChanged = true;
    c->ApplySettings();
    ASSERT_EQ(prompt_.boxes.size(), 1u);
    EXPECT_EQ(prompt_.boxes[0].text, "Configuration parameter has changed. Now it will close all active connection.");
    EXPECT_FALSE(c->Engine().HasConnections());
    EXPECT_FALSE(c->Engine().IsListening());
    EXPECT_FALSE(c->Setup().lConnectionParemeterChanged);

    // A later visit to the setup window that changes nothing drops nothing.
    c->StartCommand();
    TestClient two;
    ASSERT_TRUE(two.Connect(c->Engine().ListeningPort()));
    ASSERT_TRUE(RunUntil([&] { return c->Engine().HasConnections(); }));
    c->ApplySettings();
    EXPECT_EQ(prompt_.boxes.size(), 1u);
    EXPECT_TRUE(c->Engine().HasConnections());
}

// A single connection in processing state stops without a question, and each of the two dropped
// connections writes one closing line to the run log.
TEST_F(Controller, StopAsksOnlyWhenMoreThanOneConnectionHadRequests) {
    WriteSettings(false);
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    c->StartCommand();
    ServerEngine& e = c->Engine();
    TestClient a, b;
    ASSERT_TRUE(a.Connect(e.ListeningPort()));
    ASSERT_TRUE(b.Connect(e.ListeningPort()));
    ASSERT_TRUE(RunUntil([&] { return e.Table().TCPClient().size() == 2; }));
    e.Table().Slot(2)->processing = true;  // one connection has had a request: no question
    c->StopCommand();
    EXPECT_TRUE(prompt_.boxes.empty());
    EXPECT_FALSE(e.IsListening());
    EXPECT_EQ(e.ListeningPort(), 0);
    // Lines written while the event loop's pass holds the run log reach the file as it ends.
    const std::string closing = "|Closing Connection for Mobile No. Client Index : ";
    // Wait for both lines to arrive, then check that there are exactly two, so an extra write
    // would be caught.
    ASSERT_TRUE(RunUntil([&] { return CountLines(c->Setup(), closing) >= 2u; }));
    EXPECT_EQ(CountLines(c->Setup(), closing), 2u);

    c->StartCommand();
    TestClient d, f;
    ASSERT_TRUE(d.Connect(e.ListeningPort()));
    ASSERT_TRUE(f.Connect(e.ListeningPort()));
    ASSERT_TRUE(RunUntil([&] { return e.Table().TCPClient().size() == 2; }));
    e.Table().Slot(1)->processing = false;  // both have had a request, one still being answered
    e.Table().Slot(2)->processing = true;
    // Answers are consumed in order by TestPrompt. Answering No leaves the listener running, and
    // the later Yes stops it and closes every connection.
    prompt_.answers = {MessagePrompt::kNo};
    c->StopCommand();
    ASSERT_EQ(prompt_.boxes.size(), 1u);
    EXPECT_EQ(prompt_.boxes[0].text, "Processing of some client is going on.\r\nReally you want to close all connection.");
    EXPECT_EQ(prompt_.boxes[0].style, 292);
    EXPECT_TRUE(e.IsListening());
    prompt_.answers = {MessagePrompt::kYes};
    c->StopCommand();
    EXPECT_FALSE(e.IsListening());
    EXPECT_FALSE(e.HasConnections());
}

TEST_F(Controller, StartFailureIsReportedAndTheProgramGoesOn) {
    WriteSettings(false);
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    QTcpServer taken;
    // A listener on all IPv4 addresses holds the port, so the controller's attempt to listen there
    // fails. The failure is only logged, and the test goes on.
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    c->Setup().cLocalPort = std::to_string(taken.serverPort());
    c->StartCommand();
    EXPECT_FALSE(c->Engine().IsListening());
    EXPECT_NE(RunLog(*c).find("|Unable to Start Accepting Connection. Error No.10048 - "), std::string::npos);
}

// Closing with a pending change shows the notice and writes the new IMEI to the settings file. The
// log line names the close reason for mode 0, while the unknown mode 9 logs an empty reason.
TEST_F(Controller, CloseSavesAChangedSettingAndLogsTheReason) {
    WriteSettings(false);
    auto c = Make();
    ASSERT_TRUE(Activate(*c));
    c->Setup().xMobiles(0, clsSetup::MobileCol::IMEINo) = "IMEI-NEW";
    c->Setup().lSettingChanged = true;
    c->CloseRequest(0);
    ASSERT_GE(prompt_.boxes.size(), 1u);
    EXPECT_EQ(prompt_.boxes[0].text, "Mobile IMEI No. has changed.\r\nIt will save setting again.");
    EXPECT_EQ(prompt_.boxes[0].style, 64);
    EXPECT_NE(fs::ReadText(SettingsFile()).find("IMEI-NEW"), std::string::npos);
    EXPECT_NE(RunLog(*c).find("|Form is unloading by method : The user chose the Close command from the Control menu "
                              "on the form.\r\n"),
              std::string::npos);
    c->CloseRequest(9);
    EXPECT_NE(RunLog(*c).find("|Form is unloading by method : \r\n"), std::string::npos);
}

// The switch is found as a substring in any letter case, so text around it in the same argument
// still counts.
TEST(ControllerSwitch, TestModeAnywhereInAnyCase) {
    EXPECT_TRUE(ServerController::HasTestModeSwitch({"prog", "/testmode"}));
    EXPECT_TRUE(ServerController::HasTestModeSwitch({"prog", "x/TESTMODEy"}));
    EXPECT_FALSE(ServerController::HasTestModeSwitch({"prog"}));
}

}  // namespace

namespace {

// The program's own demo installation, served end to end through the real request processor.
class DemoServer : public ServedDemo {
protected:
    // A fixed seed keeps the generated demo data the same on every run.
    void SetUp() override {
        demo::DemoOptions options;
        options.seed = 7;
        WriteDemo(options);
    }
    // Each request uses its own connection, which the server closes after a single answer frame.
    // If no frame arrives, an empty object is returned, and a frame that will not parse is shown
    // in the failure up to its first 2000 bytes.
    JsonObject Ask(quint16 port, const std::string& frame) {
        TestClient client;
        EXPECT_TRUE(client.Connect(port));
        client.Send(frame);
        EXPECT_TRUE(client.WaitClosed());
        JsonObject answer;
        const auto frames = client.Frames();
        EXPECT_EQ(frames.size(), 1u);
        if (!frames.empty()) {
            // The wire carries Windows-1252 bytes.
            EXPECT_EQ(answer.Load(cp1252::ToUtf8(frames[0])), 1) << frames[0].substr(0, 2000);
        }
        return answer;
    }
};

// The demo's settings start the listener during activation. The return after a fatal failure
// avoids using an engine that never started.
TEST_F(DemoServer, SignsInAndAnswersThroughTheRequestProcessor) {
    ServerController c(info_.programFolder);
    TestPrompt prompt;
    Activate(c, prompt);  // the demo starts by itself
    if (HasFatalFailure()) return;
    const quint16 port = c.Engine().ListeningPort();
    const demo::DemoMobile& mobile = info_.mobiles[0];
    const std::string who = "\"MobileNo\":\"" + mobile.mobileNo + "\",\"IMEINo\":\"" + mobile.imeiNo + "\"";

    JsonObject login = Ask(port, "{\"Action\":\"Login\"," + who + "}<EOF>");
    EXPECT_EQ(login.IntOf("Status"), 1);
    EXPECT_EQ(login.StringOf("Android"), "2.4.0");

    const demo::DemoCompany& company = info_.Company(demo::CompanyRole::Current);
    JsonObject list = Ask(port, "{\"Action\":\"CompanyList\"," + who + ",\"UserID\":\"ADMIN\",\"Password\":\"admin123\"}<EOF>");
    EXPECT_EQ(list.IntOf("Status"), 1) << list.StringOf("Message");
    EXPECT_NE(list.Emit().find(JsonQuote(company.folder)), std::string::npos);
    // The expected text is written as UTF-8 bytes, so it only matches after Ask has converted the
    // Windows-1252 reply.
    EXPECT_NE(list.Emit().find("\"Caf\xC3\xA9 "), std::string::npos);

    // Built with JsonObject instead of string concatenation, so the company folder name is escaped
    // as JSON needs.
    JsonObject folderRequest;
    folderRequest.AppendString("Action", "BranchList");
    folderRequest.AppendString("MobileNo", mobile.mobileNo);
    folderRequest.AppendString("IMEINo", mobile.imeiNo);
    folderRequest.AppendString("UserID", "ADMIN");
    folderRequest.AppendString("Password", "admin123");
    folderRequest.AppendString("FolderName", company.folder);
    JsonObject branches = Ask(port, folderRequest.Emit() + "<EOF>");
    EXPECT_EQ(branches.IntOf("Status"), 1) << branches.StringOf("Message");
    EXPECT_GT(branches.ArrayOf("Data").Size(), 0);
    // No message box came up during the whole exchange.
    EXPECT_TRUE(prompt.boxes.empty());
}

}  // namespace
