/*
 * Tests the server engine when it works through a relay: it connects out to a TestRelay on
 * localhost, once per open mobile, sends each connection a Login frame, then answers requests the
 * relay pushes down those connections. The fixture sets up three mobiles: the first bound to a
 * device, the second locked, the third with no device. It counts RelayLoginFinished so that
 * LoginAll can wait for the end of a run. Connected completes both relay logins before the request
 * tests, and Ask sends one frame and returns the Message of the reply it gets. The tests cover
 * login frames, who may answer a login, per-request checks, folder rules, logout, refused connects
 * and connects that come late.
 */
#include "ServerFixture.h"
#include "TestRelay.h"

#include <map>

#include "platform/json/Json.h"

using namespace orv;
using namespace orv::test;

namespace {

using Col = clsSetup::MobileCol;

class Relay : public ServerFixture {
protected:
    // Rows go in the order added, so row 0 is 9800000001, and tests index xMobiles by these rows.
    // Connection indexes follow rows too: mobile 1 gets index 1 and mobile 3 gets index 3, while
    // the locked row 2 gets none.
    void SetUp() override {
        ServerFixture::SetUp();
        setup_->lStaticIP = false;
        setup_->cRemoteIP = "127.0.0.1";
        setup_->cDongleNo = "DNG-7";
        AddMobile("9800000001", "IMEI-1");
        AddMobile("9800000002", "IMEI-2", true);
        AddMobile("9800000003", "");
        QObject::connect(engine_.get(), &ServerEngine::RelayLoginFinished, [this] { ++finished_; });
    }
    bool LoginAll() {
        // Comparing against the count taken before the call lets one test run several logins, each
        // waiting for its own RelayLoginFinished.
        const int before = finished_;
        engine_->LoginToServer("");
        return RunUntil([&] { return finished_ > before; });
    }
    // Logs both open mobiles in and answers each login with Status 1.
    void Connected() {
        // Listen has to run before serverPort is read, as the port is only known once the relay
        // listens.
        relay_.Listen();
        setup_->cRemotePort = std::to_string(relay_.Server().serverPort());
        ASSERT_TRUE(LoginAll());
        ASSERT_TRUE(RunUntil([&] { return relay_.PeerOf("9800000001") && relay_.PeerOf("9800000003"); }));
        for (const char* m : {"9800000001", "9800000003"})
            TestRelay::Send(relay_.PeerOf(m), std::string("{\"Action\":\"Login\",\"MobileNo\":\"") + m +
                                                  "\",\"Status\":1,\"Message\":\"Welcome\"}<EOF>");
        // Mobile 3's index turning 3 shows its Status 1 answer was taken.
        ASSERT_TRUE(RunUntil([&] { return engine_->GetTCPIndex("9800000003") == 3; }));
    }
    // The frame count is taken before sending, so the reply is the one extra frame. When nothing
    // comes, "(no answer)" is returned, so the failed EXPECT_EQ shows the gap instead of stopping
    // the test.
    std::string Ask(const std::string& mobile, const std::string& frame) {
        QTcpSocket* peer = relay_.PeerOf(mobile);
        const std::size_t before = relay_.Frames(peer).size();
        TestRelay::Send(peer, frame);
        if (!relay_.WaitFrames(peer, before + 1)) return "(no answer)";
        JsonObject o;
        o.Load(relay_.Frames(peer).back());
        return o.StringOf("Message");
    }
    TestRelay relay_;
    int finished_ = 0;
};

TEST_F(Relay, EachOpenMobileGetsItsConnectionAndLoginMessage) {
    relay_.Listen();
    setup_->cRemotePort = std::to_string(relay_.Server().serverPort());
    ASSERT_TRUE(LoginAll());
    ASSERT_TRUE(RunUntil([&] { return relay_.Peers().size() == 2 && relay_.PeerOf("9800000003"); }));
    // Frames are compared without their <EOF> marker. DongleNo comes from the setup, and a mobile
    // with no bound device sends an empty IMEINo.
    EXPECT_EQ(relay_.Frames(relay_.PeerOf("9800000001")),
              std::vector<std::string>{
                  "{\"Action\":\"Login\",\"DongleNo\":\"DNG-7\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\"}"});
    EXPECT_EQ(relay_.Frames(relay_.PeerOf("9800000003")),
              std::vector<std::string>{
                  "{\"Action\":\"Login\",\"DongleNo\":\"DNG-7\",\"MobileNo\":\"9800000003\",\"IMEINo\":\"\"}"});
    EXPECT_TRUE(engine_->Table().IsLoaded(1));
    EXPECT_FALSE(engine_->Table().IsLoaded(2));
    EXPECT_TRUE(engine_->Table().IsLoaded(3));
    EXPECT_EQ(engine_->Table().Tag(3), "9800000003");
    // The short run gives the engine time to close its connections, if it were going to.
    RunFor(50);
    EXPECT_TRUE(engine_->HasConnections());  // relay connections stay open after the send

    // A second start while connected is refused with the warning alone.
    engine_->LoginToServer("");
    ASSERT_EQ(prompt_.boxes.size(), 1u);
    EXPECT_EQ(prompt_.boxes[0].text, "Already Connected to Server.\r\nPlease click logout and click Login Again.");
    EXPECT_EQ(prompt_.boxes[0].style, 48);
    EXPECT_TRUE(prompt_.boxes[0].untitled);
    EXPECT_EQ(relay_.Peers().size(), 2u);
}

// Each connection may answer the login of its own mobile only. A refusal clears that mobile's
// index, and a claim on another mobile is logged as ignored.
TEST_F(Relay, LoginAnswersAreTakenOnlyForTheConnectionsOwnMobile) {
    relay_.Listen();
    setup_->cRemotePort = std::to_string(relay_.Server().serverPort());
    ASSERT_TRUE(LoginAll());
    ASSERT_TRUE(RunUntil([&] { return relay_.PeerOf("9800000001") && relay_.PeerOf("9800000003"); }));
    QTcpSocket* one = relay_.PeerOf("9800000001");
    QTcpSocket* three = relay_.PeerOf("9800000003");

    TestRelay::Send(three, "{\"Action\":\"Login\",\"MobileNo\":\"9800000003\",\"Status\":0,\"Message\":\"Bad dongle\"}<EOF>");
    ASSERT_TRUE(RunUntil([&] { return CountLines("Login to Server Rejected") == 1; }));
    EXPECT_TRUE(HasLine("Login to Server Rejected for Mobile No.9800000003 Client Index : 3 Message : Bad dongle"));
    // The rejected mobile's index goes back to 0 even though its connection stays.
    EXPECT_EQ(engine_->GetTCPIndex("9800000003"), 0);

    // Connection 3 cannot claim mobile 1.
    TestRelay::Send(three, "{\"Action\":\"Login\",\"MobileNo\":\"9800000001\",\"Status\":1,\"Message\":\"\"}<EOF>");
    ASSERT_TRUE(RunUntil([&] { return CountLines("Login to Server Answer Ignored for Mobile No.9800000001") == 1; }));
    EXPECT_EQ(engine_->GetTCPIndex("9800000001"), 0);
    EXPECT_EQ(engine_->Table().Tag(3), "9800000003");

    // The lower-case "login" is still taken as a login answer.
    TestRelay::Send(one, "{\"Action\":\"login\",\"MobileNo\":\"9800000001\",\"Status\":1,\"Message\":\"OK\"}<EOF>");
    ASSERT_TRUE(RunUntil([&] { return engine_->GetTCPIndex("9800000001") == 1; }));
    EXPECT_TRUE(HasLine("Login to Server Successful for Mobile No.9800000001 Client Index : 1"));
    RunFor(50);
    // Each peer still holds only its own Login frame, as the engine sends nothing back for a login
    // answer.
    EXPECT_EQ(relay_.Frames(one).size(), 1u);  // login answers are not answered
    EXPECT_EQ(relay_.Frames(three).size(), 1u);
}

TEST_F(Relay, RequestsAreAnsweredOnTheOpenConnection) {
    Connected();
    const std::string request =
        "{\"Action\":\"Ping\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\",\"FolderName\":\"D:\\\\Data\\\\A\"}<EOF>";
    // "Improper Action." means the request passed every check and only the Ping action is unknown.
    // Sending it twice shows the connection stays open after an answer.
    EXPECT_EQ(Ask("9800000001", request), "Improper Action.");
    EXPECT_EQ(Ask("9800000001", request), "Improper Action.");
    // A frame that is not JSON gets the same answer as a mobile speaking on another mobile's
    // connection.
    EXPECT_EQ(Ask("9800000001", "not json<EOF>"), "Data Received from Wrong Channel.");
    EXPECT_EQ(Ask("9800000003",
                  "{\"Action\":\"Ping\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\"}<EOF>"),
              "Data Received from Wrong Channel.");
    // Locked in the setup window: refused from the next request on, and the connection stays.
    setup_->xMobiles(0, Col::Locked) = true;
    EXPECT_EQ(Ask("9800000001", request), "Mobile Lock or Not Allowed or IMEI No. not registered.");
    setup_->xMobiles(0, Col::Locked) = false;
    EXPECT_EQ(Ask("9800000001", request), "Improper Action.");
    EXPECT_TRUE(engine_->Table().IsLoaded(1));
}

// The relay need not forward the device number: the connection's mobile is checked with the
// device its relay login named, and a request that names a device must name that one.
TEST_F(Relay, EachRequestIsCheckedAgainstTheConnectionsMobileAndDevice) {
    Connected();
    // imeiMember is pasted in as it stands, so "" leaves the IMEINo member out altogether.
    auto ping = [](const std::string& mobile, const char* imeiMember) {
        return "{\"Action\":\"Ping\",\"MobileNo\":\"" + mobile + "\"" + imeiMember +
               ",\"FolderName\":\"D:\\\\Data\\\\A\"}<EOF>";
    };
    struct Case {
        const char* name;
        const char* mobile;
        const char* imeiMember;
        const char* answer;
    };
    const Case cases[] = {
        {"no device named", "9800000001", "", "Improper Action."},
        {"an empty device", "9800000001", ",\"IMEINo\":\"\"", "Improper Action."},
        {"the bound device", "9800000001", ",\"IMEINo\":\"IMEI-1\"", "Improper Action."},
        {"another device", "9800000001", ",\"IMEINo\":\"IMEI-9\"", "Mobile Lock or Not Allowed or IMEI No. not registered."},
        {"no device bound at login", "9800000003", ",\"IMEINo\":\"ANY\"", "Improper Action."},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.mobile, ping(c.mobile, c.imeiMember)), c.answer) << c.name;

    // Another device bound to the mobile since its relay login: refused, with or without a number.
    setup_->xMobiles(0, Col::IMEINo) = "IMEI-NEW";
    EXPECT_EQ(Ask("9800000001", ping("9800000001", "")), "Mobile Lock or Not Allowed or IMEI No. not registered.");
    EXPECT_EQ(Ask("9800000001", ping("9800000001", ",\"IMEINo\":\"IMEI-NEW\"")),
              "Mobile Lock or Not Allowed or IMEI No. not registered.");
    // Removed from the allowed mobiles: refused; the connection stays for the relay.
    setup_->xMobiles.DeleteRows(0, 1);
    EXPECT_EQ(Ask("9800000001", ping("9800000001", "")), "Mobile Lock or Not Allowed or IMEI No. not registered.");
    EXPECT_TRUE(engine_->Table().IsLoaded(1));
}

// The company list decides which folders a request may open, through the relay as in direct
// mode: a Document request for another folder is refused before the processor opens anything.
TEST_F(Relay, DocumentRequestsOpenOnlyListedFolders) {
    Connected();
    auto document = [](const std::string& folder) {
        return "{\"Action\":\"Document\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\",\"UserID\":\"ADMIN\","
               "\"Password\":\"admin123\",\"FolderName\":\"" + folder + "\",\"DocumentYear\":2024,"
               "\"BranchCode\":\"01\",\"DocumentType\":\"INV\",\"SeriesCode\":\"A\",\"DocumentNo\":\"1\"}<EOF>";
    };
    // Refused: a sibling folder, the parent folder, a path that climbs back through "..", a Unix
    // path and an empty name.
    for (const char* folder : {"D:\\\\Data\\\\B", "D:\\\\Data", "D:\\\\Data\\\\A\\\\..\\\\B", "/etc", ""})
        EXPECT_EQ(Ask("9800000001", document(folder)), "Passed Folder Not Allowed.") << folder;
    // The listed folder reaches the Document action, which reports its missing database.
    const std::string listed = Ask("9800000001", document("D:\\\\Data\\\\A"));
    // rfind at position 0 is a prefix test. The number 202401INVA1 joins year 2024, branch 01,
    // type INV, series A and document 1.
    EXPECT_EQ(listed.rfind("Error while getting Document No. 202401INVA1\r\n\r\nError ", 0), 0u) << listed;
    EXPECT_TRUE(engine_->Table().IsLoaded(1));
}

TEST_F(Relay, LogoutClosesEveryConnection) {
    Connected();
    // Both connections have had a request (the relay's login answers): the stop asks first.
    prompt_.answers = {MessagePrompt::kYes};
    engine_->LogoutFromServer();
    ASSERT_EQ(prompt_.boxes.size(), 1u);
    EXPECT_EQ(prompt_.boxes[0].style, 292);
    EXPECT_FALSE(engine_->HasConnections());
    EXPECT_EQ(engine_->GetTCPIndex("9800000001"), 0);
    EXPECT_TRUE(HasLine("Closing Connection for Mobile No.9800000003 Client Index : 3"));
    // The relay sees both of its sockets closed, not just the engine's table emptied.
    EXPECT_TRUE(RunUntil([&] {
        return relay_.Peers()[0]->state() == QAbstractSocket::UnconnectedState &&
               relay_.Peers()[1]->state() == QAbstractSocket::UnconnectedState;
    }));
}

TEST_F(Relay, ARefusingRelayEndsTheRunAndALaterRunIsAccepted) {
    {
        // The server closes when the block ends, leaving a port that nothing listens on, so every
        // connect is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        setup_->cRemotePort = std::to_string(closed.serverPort());
    }
    ASSERT_TRUE(LoginAll());
    EXPECT_EQ(CountLines("Error in connection for Mobile No.9800000001 Client Index : 1 Error No.10061"), 1u);
    EXPECT_EQ(CountLines("Error in connection for Mobile No.9800000003 Client Index : 3 Error No.10061"), 1u);
    EXPECT_FALSE(engine_->HasConnections());
    // A failed run leaves no connections, so a second run is not turned away with the "Already
    // Connected" box.
    ASSERT_TRUE(LoginAll());
    EXPECT_TRUE(prompt_.boxes.empty());
    EXPECT_EQ(CountLines("Error in connection for Mobile No.9800000001"), 2u);
}

TEST_F(Relay, AConnectionThatConnectsAfterTheWaitGetsNoLoginMessage) {
    // Only mobile 1 is left, so the engine makes one connection.
    setup_->xMobiles.DeleteRows(1, 2);
    engine_->SetRelayConnectWaitMs(300);
    // A relay whose accept queue is full: the connection stays pending until it accepts.
    QTcpServer& server = relay_.Server();
    // A backlog of 0, paused accepting and the filler connection together keep the engine's
    // connect pending past its 300 ms wait.
    server.setListenBacklogSize(0);
    relay_.Listen();
    server.pauseAccepting();
    TestClient filler;
    ASSERT_TRUE(filler.Connect(server.serverPort()));
    setup_->cRemotePort = std::to_string(server.serverPort());

    // The wait is measured on a monotonic clock: setting the wall clock back a day changes nothing.
    engine_->LoginToServer("");
    // Moving the wall clock back a day must not stretch or cancel the wait, or finished_ would not
    // reach 1.
    clock_->AddSeconds(-86400);
    ASSERT_TRUE(RunUntil([&] { return finished_ == 1; }));
    EXPECT_TRUE(engine_->Table().IsLoaded(1));
    EXPECT_EQ(CountLines("Connected to Server"), 0u);
    server.resumeAccepting();
    ASSERT_TRUE(RunUntil([&] { return CountLines("Connected to Server for Mobile No.:9800000001 Client Index : 1"); }));
    // Two peers: the filler and the engine's late connection.
    ASSERT_TRUE(RunUntil([&] { return relay_.Peers().size() == 2; }));
    RunFor(100);
    // The late connection is kept open but gets no Login frame, and nothing is sent on it.
    for (QTcpSocket* p : relay_.Peers()) EXPECT_TRUE(relay_.Frames(p).empty());
    EXPECT_EQ(CountLines("Sending Data"), 0u);
}

}  // namespace
