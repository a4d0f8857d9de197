#include <sqlite3.h>

#include "ServerFixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "platform/fs/Fs.h"

#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Split.h"
#include "server/AllowedMobiles.h"
#include "server/ConnectionTable.h"
#include "server/SignInTable.h"
#include "setup/PasswordMask.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "setup/TextHelpers.h"

using namespace orv;
using namespace orv::test;

namespace {

using Col = clsSetup::MobileCol;

double At(int h, int m, int s, int day = 6) { return MakeDate({2024, 5, day, h, m, s}); }

TEST(SignInTable, ValidUntilTheTwelfthClockHour) {
    const struct {
        double login, now;
        bool valid;
    } cases[] = {
        {At(9, 59, 30), At(20, 59, 59), true},
        {At(9, 59, 30), At(21, 0, 0), false},
        {At(9, 0, 0), At(20, 59, 59), true},
        {At(9, 0, 0), At(21, 0, 0), false},
        {At(23, 30, 0), At(10, 59, 59, 7), true},  // across midnight
        {At(23, 30, 0), At(11, 0, 0, 7), false},
        {At(12, 0, 0), At(8, 0, 0), true},  // clock set back
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignInTable::IsLoginValid(c.login, c.now), c.valid) << FormatDateIso(c.login) << " "
                                                                      << FormatDateIso(c.now);
}

TEST(SignInTable, ASecondSignInOfThePairRenewsItsRow) {
    SignInTable t;
    t.SaveLoginTime("1", "A", At(8, 0, 0));
    t.SaveLoginTime("1", "B", At(8, 0, 0));
    t.SaveLoginTime("1", "A", At(19, 0, 0));
    EXPECT_EQ(t.xLogins.Count(1), 2);
    EXPECT_DOUBLE_EQ(t.xLogins(0, SignInTable::LoginTime).ToDate(), At(19, 0, 0));
    EXPECT_TRUE(t.HasValidLogin("1", "A", At(30, 0, 0)));
    EXPECT_FALSE(t.HasValidLogin("1", "B", At(30, 0, 0)));
}

// The rows decide, whatever was found in them before: rows emptied, refilled in another
// order or aged in place give the answers a walk through the rows gives.
TEST(SignInTable, AnswersFollowTheRowsAsTheyAreNow) {
    SignInTable t;
    t.SaveLoginTime("1", "A", At(8, 0, 0));
    t.SaveLoginTime("2", "B", At(8, 0, 0));
    EXPECT_TRUE(t.HasValidLogin("1", "A", At(9, 0, 0)));
    EXPECT_TRUE(t.HasValidLogin("2", "B", At(9, 0, 0)));

    t.xLogins.ReDim(0, -1, 0, 2);
    EXPECT_FALSE(t.HasValidLogin("2", "B", At(9, 0, 0)));
    const int row = t.xLogins.AppendRow();
    t.xLogins(row, SignInTable::MobileNo) = std::string("2");
    t.xLogins(row, SignInTable::IMEINo) = std::string("B");
    t.xLogins(row, SignInTable::LoginTime) = Variant::Date(At(8, 0, 0));
    EXPECT_TRUE(t.HasValidLogin("2", "B", At(9, 0, 0)));
    EXPECT_FALSE(t.HasValidLogin("1", "A", At(9, 0, 0)));

    t.SaveLoginTime("1", "A", At(8, 0, 0));  // a row of its own after the refilled one
    EXPECT_EQ(t.xLogins.Count(1), 2);
    EXPECT_TRUE(t.HasValidLogin("1", "A", At(9, 0, 0)));
    t.xLogins(1, SignInTable::LoginTime) = Variant::Date(At(1, 0, 0));
    EXPECT_FALSE(t.HasValidLogin("1", "A", At(14, 0, 0)));
    EXPECT_TRUE(t.HasValidLogin("2", "B", At(14, 0, 0)));
}

// The allowed mobiles are looked up through an index of their numbers; the setup window and
// sign-ins edit the table in place, and each lookup answers from the table as it is now.
TEST(AllowedMobiles, LookupsFollowEditsMadeInPlace) {
    XArray x(0, -1, 0, 4);
    auto add = [&](const std::string& no, const std::string& imei, bool locked) {
        const int r = x.AppendRow();
        x(r, Col::MobileNo) = no;
        x(r, Col::IMEINo) = imei;
        x(r, Col::Locked) = locked;
    };
    add("98", "", true);
    add("97", " D7 ", false);
    add("98", "D8", false);
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "98", "D8"), 2);
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "97", "D7"), 1);  // the bound device trimmed
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "98", "D9"), -1);

    x(0, Col::Locked) = false;  // unlocked in the grid: the first row, with no device yet, takes any
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "98", "D9"), 0);
    EXPECT_TRUE(AllowedMobiles::RegisterIMEINo(x, 0, "D9"));
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "98", "D8"), 2);
    x(1, Col::MobileNo) = std::string("96");  // renumbered
    EXPECT_FALSE(AllowedMobiles::CheckMobileNo(x, "97", "D7"));
    EXPECT_TRUE(AllowedMobiles::CheckMobileNo(x, "96", "D7"));
    x.DeleteRows(0, 1);
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "98", "D8"), 1);
    EXPECT_EQ(AllowedMobiles::MatchingRow(x, "98", "D9"), -1);
    x = XArray(0, -1, 0, 4);  // the settings read again, with no mobiles
    EXPECT_FALSE(AllowedMobiles::CheckMobileNo(x, "98", "D8"));
}

TEST(ConnectionTable, LowestFreeIndexAndRemovalOfOnlyItsOwnMobileEntry) {
    ConnectionTable t;
    EXPECT_EQ(t.GetFreeTCPIndex(), 1);
    for (std::int16_t i : {1, 2, 4}) t.Load(i, ClientSlot{});
    EXPECT_EQ(t.GetFreeTCPIndex(), 3);
    t.Load(3, ClientSlot{});
    EXPECT_EQ(t.GetFreeTCPIndex(), 5);

    // The mobile signed in again on connection 4 while connection 2 was still closing.
    t.SetMobileIndex("98", 4);
    t.SetAction(2, "Login");
    t.Unload(2);
    EXPECT_EQ(t.GetTCPIndex("98"), 4);
    EXPECT_EQ(t.Slot(2), nullptr);
    t.Unload(4);
    EXPECT_EQ(t.GetTCPIndex("98"), 0);
}

// Loads and unloads in any order, at any index (relay mode loads by row): the free index is
// always the lowest one without a socket, as walking the array from 1 finds it. Every load is
// a connection of its own: a serial number none had before, and the connection that had its
// index before is found by its own no more.
TEST(ConnectionTable, FreeIndexFollowsLoadsAndUnloadsInAnyOrder) {
    ConnectionTable t;
    std::set<std::int16_t> loaded;
    std::set<std::uint64_t> serials;
    std::vector<ConnectionId> gone;
    std::map<std::int16_t, ConnectionId> current;
    auto load = [&](std::int16_t index) {
        if (current.count(index)) gone.push_back(current[index]);
        t.Load(index, ClientSlot{});
        current[index] = t.Id(index);
        EXPECT_TRUE(serials.insert(current[index].serial).second) << "serial given again";
        EXPECT_EQ(t.Slot(current[index]), t.Slot(index));
    };
    auto lowestFree = [&] {
        std::int16_t i = 1;
        while (loaded.count(i)) ++i;
        return i;
    };
    std::mt19937 random(14);
    for (int step = 0; step < 3000; ++step) {
        const int choice = static_cast<int>(random() % 10);
        if (choice < 5) {
            const std::int16_t index = t.GetFreeTCPIndex();
            ASSERT_EQ(index, lowestFree()) << "step " << step;
            load(index);
            loaded.insert(index);
        } else if (choice < 6) {
            const auto index = static_cast<std::int16_t>(1 + random() % 200);
            load(index);
            loaded.insert(index);
        } else if (!loaded.empty()) {
            auto it = loaded.begin();
            std::advance(it, static_cast<long>(random() % loaded.size()));
            t.Unload(*it);
            gone.push_back(current[*it]);
            current.erase(*it);
            loaded.erase(it);
        }
        ASSERT_EQ(t.GetFreeTCPIndex(), lowestFree()) << "step " << step;
        ASSERT_EQ(t.TCPClient().size(), loaded.size());
        if (!gone.empty()) {
            ASSERT_EQ(t.Slot(gone[random() % gone.size()]), nullptr) << "step " << step;
        }
    }
}

TEST(ConnectionTable, AConnectionReleasesEveryMobileItWasGivenWhateverTheCase) {
    ConnectionTable t;
    for (std::int16_t i : {1, 2}) t.Load(i, ClientSlot{});
    t.SetMobileIndex("ab1", 1);
    t.SetMobileIndex("AB1", 1);
    t.SetMobileIndex("cd2", 1);
    t.SetMobileIndex("ef3", 1);
    t.SetMobileIndex("ef3", 2);  // signed in again elsewhere
    t.SetMobileIndex("ef3", 1);  // and back
    EXPECT_EQ(t.GetTCPIndex("Ab1"), 1);
    t.Unload(2);
    EXPECT_EQ(t.GetTCPIndex("ef3"), 1);
    t.Unload(1);
    for (const char* m : {"ab1", "cd2", "ef3"}) EXPECT_EQ(t.GetTCPIndex(m), 0) << m;
}

class SignIn : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        AddMobile("9800000001", "");
        AddMobile("9800000002", "IMEI-2");
        AddMobile("9800000003", "", true);
        Listen();
    }
    static std::string Login(const std::string& mobile, const std::string& imei) {
        return "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile + "\",\"IMEINo\":\"" + imei + "\"}<EOF>";
    }
    static std::string Request(const std::string& action, const std::string& mobile, const std::string& imei) {
        return "{\"Action\":\"" + action + "\",\"MobileNo\":\"" + mobile + "\",\"IMEINo\":\"" + imei +
               "\",\"FolderName\":\"D:\\\\Data\\\\A\"}<EOF>";
    }
    static std::string Refused(const std::string& mobile, const std::string& text) {
        return "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile + "\",\"Status\":0,\"Message\":\"" + text +
               "\",\"Android\":\"2.4\",\"iOS\":\"1.9\"}";
    }
    static std::string Accepted(const std::string& mobile) {
        return "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile +
               "\",\"Status\":1,\"Message\":\"Success\",\"Android\":\"2.4\",\"iOS\":\"1.9\"}";
    }
    static std::string Message(const std::string& frame) {
        JsonObject o;
        o.Load(frame);
        return o.StringOf("Message");
    }
    std::string AnswerTo(const std::string& frame) {
        auto frames = Ask(frame);
        return frames.size() == 1 ? frames[0] : "(" + std::to_string(frames.size()) + " answers)";
    }
    // Another connection holds the request log's write lock; nullptr if it could not take it.
    sqlite3* LockTheLog() {
        sqlite3* other = nullptr;
        if (sqlite3_open(setup_->cLogDatabaseFilePathName.c_str(), &other) == SQLITE_OK &&
            sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK)
            return other;
        sqlite3_close(other);
        return nullptr;
    }
    // n connections to the server, open once the server holds that many.
    bool ConnectClients(std::vector<std::unique_ptr<TestClient>>& clients, int n) {
        for (int c = 0; c < n; ++c) {
            clients.push_back(std::make_unique<TestClient>());
            if (!clients.back()->Connect(engine_->ListeningPort())) return false;
        }
        return RunUntil([&] { return engine_->Table().TCPClient().size() == static_cast<std::size_t>(n); });
    }
    static constexpr const char* kNotAllowed = "Mobile Lock or Not Allowed or IMEI No. not registered.";
    static constexpr const char* kExpired = "Login Time expired or you are not logged in.";
};

TEST_F(SignIn, RefusedMobiles) {
    const struct {
        const char* mobile;
        const char* imei;
    } cases[] = {{"9899999999", "X"}, {"9800000003", "X"}, {"9800000002", "OTHER"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(AnswerTo(Login(c.mobile, c.imei)), Refused(c.mobile, kNotAllowed)) << c.mobile;
    EXPECT_EQ(engine_->Logins().xLogins.Count(1), 0);
}

TEST_F(SignIn, FirstSignInBindsTheDeviceAndSavesItAtOnce) {
    EXPECT_EQ(AnswerTo(Login("9800000001", "IMEI-1")), Accepted("9800000001"));
    EXPECT_EQ(setup_->xMobiles(0, Col::IMEINo).ToText(), "IMEI-1");
    EXPECT_FALSE(setup_->lSettingChanged);
    // The file already holds the binding, without any message box.
    auto reread = std::make_unique<clsSetup>(program_, clsSetup::Build::Server, clock_);
    ASSERT_TRUE(reread->GetSettings());
    EXPECT_EQ(reread->xMobiles(0, Col::IMEINo).ToText(), "IMEI-1");
    EXPECT_TRUE(prompt_.boxes.empty());

    EXPECT_EQ(AnswerTo(Login("9800000001", "IMEI-9")), Refused("9800000001", kNotAllowed));
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
}

std::string Times(int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// A device number longer than any real one is not bound: the sign-in is refused, and neither
// the table nor the settings file takes it. The limit counts characters, whatever their size
// inside: an "é" is one byte on the wire (the 8-bit code page) and two in UTF-8, a "中" comes
// as a JSON escape and is three.
TEST_F(SignIn, ADeviceNumberBeyondSixtyFourCharactersIsNeitherBoundNorSaved) {
    const std::string tooLong = "IMEI No. is longer than 64 characters.";
    const struct {
        const char* name;
        std::string wire;   // the IMEINo member as sent
        std::string bound;  // the number bound, "" when refused
    } cases[] = {
        {"a megabyte", std::string(1u << 20, '7'), ""},
        {"65 characters", std::string(65, '8'), ""},
        {"64 characters", std::string(64, '9'), std::string(64, '9')},
        {"64 accented letters", std::string(64, '\xE9'), Times(64, "é")},
        {"33 accented letters", std::string(33, '\xE9'), Times(33, "é")},
        {"65 accented letters", std::string(65, '\xE9'), ""},
        {"22 ideographs", Times(22, "\\u4e2d"), Times(22, "中")},
        {"64 ideographs", Times(64, "\\u4e2d"), Times(64, "中")},
        {"65 ideographs", Times(65, "\\u4e2d"), ""},
        {"64 characters beyond 16 bits", Times(64, "\\ud83d\\ude00"), Times(64, "\U0001F600")},
        {"63 letters and 2 ideographs", std::string(63, 'x') + Times(2, "\\u4e2d"), ""},
    };
    for (const auto& c : cases) {
        setup_->xMobiles(0, Col::IMEINo) = "";
        ASSERT_TRUE(setup_->SaveSettings(false));
        const std::string before = fs::ReadText(SettingsFile());
        const std::string answer = AnswerTo(Login("9800000001", c.wire));
        if (!c.bound.empty()) {
            EXPECT_EQ(answer, Accepted("9800000001")) << c.name;
            EXPECT_EQ(setup_->xMobiles(0, Col::IMEINo).ToText(), c.bound) << c.name;
        } else {
            EXPECT_EQ(answer, Refused("9800000001", tooLong)) << c.name;
            EXPECT_EQ(setup_->xMobiles(0, Col::IMEINo).ToText(), "") << c.name;
            EXPECT_EQ(fs::ReadText(SettingsFile()), before) << c.name;
            EXPECT_FALSE(setup_->lSettingChanged) << c.name;
        }
    }
    // A bound mobile is refused a longer number as any other.
    EXPECT_EQ(AnswerTo(Login("9800000002", std::string(1u << 20, '7'))), Refused("9800000002", kNotAllowed));
}

TEST_F(SignIn, ABindingDuringTheSetupWindowNeitherSavesItsEditsNorIsLostByItsCancel) {
    ASSERT_TRUE(setup_->SaveSettings(false));
    engine_->BeginSettingsEdit();
    setup_->xMobiles(1, Col::LastStatus) = "edited, not saved";  // an edit in the window's grid
    EXPECT_EQ(AnswerTo(Login("9800000001", "IMEI-1")), Accepted("9800000001"));
    auto reread = std::make_unique<clsSetup>(program_, clsSetup::Build::Server, clock_);
    ASSERT_TRUE(reread->GetSettings());
    EXPECT_EQ(reread->xMobiles(0, Col::IMEINo).ToText(), "");  // nothing written while the window is open
    ASSERT_TRUE(setup_->GetSettings());                        // the window's Cancel reloads the file
    engine_->EndSettingsEdit();
    EXPECT_EQ(setup_->xMobiles(0, Col::IMEINo).ToText(), "IMEI-1");
    ASSERT_TRUE(reread->GetSettings());
    EXPECT_EQ(reread->xMobiles(0, Col::IMEINo).ToText(), "IMEI-1");
    EXPECT_NE(reread->xMobiles(1, Col::LastStatus).ToText(), "edited, not saved");
    EXPECT_TRUE(prompt_.boxes.empty());
}

// Sign-ins that arrive together share a save of the settings, yet each answer leaves only
// once its binding is in the file, and a request sent behind a sign-in on its connection is
// answered after it.
TEST_F(SignIn, SignInsAtOnceAreAnsweredOnceTheirBindingsAreSaved) {
    constexpr int kMobiles = 8;
    auto mobile = [](int i) { return "97000000" + std::to_string(10 + i); };
    auto device = [](int i) { return "DEV-" + std::to_string(i); };
    for (int i = 0; i < kMobiles; ++i) AddMobile(mobile(i), "");
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kMobiles; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clients.back()->Connect(engine_->ListeningPort()));
    }
    for (int i = 0; i < kMobiles; ++i)
        clients[i]->Send(Login(mobile(i), device(i)) + (i == 0 ? Request("Ping", mobile(0), device(0)) : ""));
    std::vector<bool> answered(kMobiles, false);
    ASSERT_TRUE(RunUntil([&] {
        for (int i = 0; i < kMobiles; ++i) {
            if (answered[i] || clients[i]->Frames().empty()) continue;
            answered[i] = true;
            EXPECT_EQ(clients[i]->Frames()[0], Accepted(mobile(i)));
            const std::string saved = fs::FileExists(SettingsFile()) ? fs::ReadText(SettingsFile()) : "";
            EXPECT_NE(saved.find("\"" + device(i) + "\""), std::string::npos) << device(i);
        }
        return std::find(answered.begin(), answered.end(), false) == answered.end();
    }));
    ASSERT_TRUE(clients[0]->WaitClosed());
    ASSERT_EQ(clients[0]->Frames().size(), 2u);
    EXPECT_EQ(Message(clients[0]->Frames()[1]), "Improper Action.");
    auto reread = std::make_unique<clsSetup>(program_, clsSetup::Build::Server, clock_);
    ASSERT_TRUE(reread->GetSettings());
    for (int i = 0; i < kMobiles; ++i) EXPECT_EQ(reread->xMobiles(3 + i, Col::IMEINo).ToText(), device(i));
    EXPECT_TRUE(prompt_.boxes.empty());
}

TEST_F(SignIn, BindsTheRowThatMatched) {
    // The same number twice: a locked row with a blank device, then an open one.
    setup_->xMobiles.DeleteRows(0, 3);
    AddMobile("9800000005", "", true);
    AddMobile("9800000005", "");
    EXPECT_EQ(AnswerTo(Login("9800000005", "IMEI-5")), Accepted("9800000005"));
    EXPECT_EQ(setup_->xMobiles(0, Col::IMEINo).ToText(), "");
    EXPECT_EQ(setup_->xMobiles(1, Col::IMEINo).ToText(), "IMEI-5");
}

TEST_F(SignIn, RequestsNeedASignInYoungerThanTwelveClockHours) {
    clock_->Set(At(9, 59, 30));
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    clock_->Set(At(20, 59, 59));
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Improper Action.");
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-X"))), kExpired);
    clock_->Set(At(21, 0, 0));
    EXPECT_EQ(AnswerTo(Request("Ping", "9800000002", "IMEI-2")),
              "{\"Action\":\"Ping\",\"MobileNo\":\"9800000002\",\"Status\":0,\"Message\":\"" +
                  std::string(kExpired) + "\"}");
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000001", ""))), kExpired);
}

// The bytes that Windows-1252 leaves without a character, sent in a member, come back as
// \u escapes: every byte of the answer is a character of the set, and the member reads back.
TEST_F(SignIn, BytesWithoutACharacterComeBackEscaped) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    const std::string answer = AnswerTo(Request("P\x81i\x8dn\x8fg\x90!\x9d", "9800000002", "IMEI-2"));
    EXPECT_EQ(answer, "{\"Action\":\"P\\u0081i\\u008dn\\u008fg\\u0090!\\u009d\",\"MobileNo\":\"9800000002\","
                      "\"Status\":0,\"Message\":\"Improper Action.\"}");
    for (const unsigned char b : answer) EXPECT_TRUE(b < 0x80) << int(b);
    JsonObject read;
    ASSERT_EQ(read.Load(cp1252::ToUtf8(answer)), 1);
    EXPECT_EQ(cp1252::FromUtf8(read.StringOf("Action")), "P\x81i\x8dn\x8fg\x90!\x9d");
}

TEST_F(SignIn, LockingASignedInMobileRefusesItAtOnce) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Improper Action.");
    setup_->xMobiles(1, Col::Locked) = true;
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), kExpired);
    setup_->xMobiles(1, Col::Locked) = false;
    setup_->xMobiles.DeleteRows(1, 1);
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), kExpired);
}

// The company list is looked at once per pass of the event loop; a change made between two
// requests is seen by the second.
TEST_F(SignIn, TheFolderCheckFollowsTheCompanyListFromRequestToRequest) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Improper Action.");
    WriteCompanyList("Beta|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\B\\Orvandel.mdb\r\n");
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Passed Folder Not Allowed.");
    WriteCompanyList("Acme Traders|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\A\\Orvandel.mdb\r\n");
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Improper Action.");
}

TEST_F(SignIn, ActionNamesIgnoreCaseAndFolderRuleSkipsCompanyList) {
    EXPECT_EQ(AnswerTo("{\"Action\":\"login\",\"MobileNo\":\"9800000002\",\"IMEINo\":\"IMEI-2\"}<EOF>"),
              "{\"Action\":\"Login\",\"MobileNo\":\"9800000002\",\"Status\":1,\"Message\":\"Success\","
              "\"Android\":\"2.4\",\"iOS\":\"1.9\"}");
    EXPECT_EQ(Message(AnswerTo("{\"Action\":\"LOGIN\",\"MobileNo\":\"9800000002\",\"IMEINo\":\"IMEI-2\"}<EOF>")),
              "Success");
    // Only this mobile's folder is allowed: other actions are held to it, the company list is not.
    setup_->xMobiles(1, Col::AllowedCompanies) = "D:\\Data\\B";
    EXPECT_EQ(Message(AnswerTo(Request("BranchList", "9800000002", "IMEI-2"))), "Passed Folder Not Allowed.");
    EXPECT_NE(Message(AnswerTo(Request("companylist", "9800000002", "IMEI-2"))), "Passed Folder Not Allowed.");
    EXPECT_NE(Message(AnswerTo("{\"Action\":\"CompanyList\",\"MobileNo\":\"9800000002\",\"IMEINo\":\"IMEI-2\"}<EOF>")),
              "Passed Folder Not Allowed.");
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Passed Folder Not Allowed.");
}

// Answers with a frame too large for the socket buffers, so that its send stays unfinished
// while the client reads nothing.
struct LargeAnswer : RequestProcessor {
    std::string GetData(const JsonObject&) override {
        return "{\"Data\":\"" + std::string(32 << 20, 'x') + "\"}<EOF>";
    }
};

TEST_F(SignIn, AMobileWithAnOpenSignedInConnectionIsAlreadyConnected) {
    engine_->SetProcessorFactory([](clsSetup&, bool) { return std::make_unique<LargeAnswer>(); });
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    TestClient busy;
    ASSERT_TRUE(busy.Connect(engine_->ListeningPort()));
    busy.Socket().setReadBufferSize(1);
    busy.Send(Request("ItemList", "9800000002", "IMEI-2"));
    ASSERT_TRUE(RunUntil([&] { return engine_->GetTCPIndex("9800000002") != 0; }));
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Refused("9800000002", "Mobile No. is already connected."));
    // Once that connection has closed the mobile may sign in again.
    busy.Socket().abort();
    ASSERT_TRUE(RunUntil([&] { return engine_->GetTCPIndex("9800000002") == 0; }));
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
}

// A connection that closes while its sign-in is being handled (a line of the event display
// that waits, as a message box about the run log does) leaves nothing of its own behind: the
// mobile signs in on the next connection, which takes the same index. The sign-in follows
// another request in its chunk, so that it runs from the event loop, as every request after
// the first of a chunk does.
TEST_F(SignIn, AConnectionClosedWhileItsSignInIsHandledLeavesNothingBehind) {
    const struct {
        const char* mobile;
        const char* imei;
    } cases[] = {
        {"9800000002", "IMEI-2"},  // its device known: answered at once
        {"9800000001", "IMEI-1"},  // its first sign-in binds the device: answered after the save
    };
    AddMobile("9800000004", "IMEI-4");
    for (const auto& c : cases) {
        TestClient leaving;
        bool closed = false;
        const auto hook = QObject::connect(engine_.get(), &ServerEngine::EventDisplayed, [&](const std::string& line) {
            if (closed || line.rfind(std::string("Login Request Received for Mobile No.") + c.mobile, 0) != 0) return;
            leaving.Socket().abort();
            closed = RunUntil([&] { return !engine_->HasConnections(); });
        });
        ASSERT_TRUE(leaving.Connect(engine_->ListeningPort()));
        // A refusal would close the connection: another mobile's sign-in goes first.
        leaving.Send(Login("9800000004", "IMEI-4") + Login(c.mobile, c.imei));
        ASSERT_TRUE(RunUntil([&] { return closed; })) << c.mobile;
        QObject::disconnect(hook);
        RunFor(50);  // a save that was waiting
        EXPECT_EQ(engine_->GetTCPIndex(c.mobile), 0) << c.mobile;
        EXPECT_EQ(AnswerTo(Login(c.mobile, c.imei)), Accepted(c.mobile)) << c.mobile;
    }
    EXPECT_EQ(setup_->xMobiles(0, Col::IMEINo).ToText(), "IMEI-1");
}

TEST_F(SignIn, AConnectionThatSignedInTwoMobilesReleasesBothWhenItCloses) {
    EXPECT_EQ(Ask(Login("9800000001", "IMEI-1") + Login("9800000002", "IMEI-2")),
              (std::vector<std::string>{Accepted("9800000001"), Accepted("9800000002")}));
    ASSERT_TRUE(RunUntil([&] { return !engine_->HasConnections(); }));
    EXPECT_EQ(AnswerTo(Login("9800000001", "IMEI-1")), Accepted("9800000001"));
}

// A member of a megabyte, in every member the server reads before the action runs, is
// answered as any other value is, the request kept whole in the request log, while each line
// of the event display and the run log stays within its bound; another phone's sign-in sent
// meanwhile is answered too.
TEST_F(SignIn, AMemberOfAMegabyteIsAnsweredAndLoggedWithinBoundsWhileAnotherPhoneSignsIn) {
    const std::string huge(1'000'000, '7');
    const std::string folder = "\"FolderName\":\"D:\\\\Data\\\\A\"";
    const struct {
        const char* name;
        std::string request, action, mobile, message;
    } cases[] = {
        {"mobile", "{\"Action\":\"Login\",\"MobileNo\":\"" + huge + "\",\"IMEINo\":\"X\"}", "Login", huge, kNotAllowed},
        {"mobile as a number", "{\"Action\":\"Login\",\"MobileNo\":" + huge + ",\"IMEINo\":\"X\"}", "", "", kExpired},
        {"device", "{\"Action\":\"Login\",\"MobileNo\":\"9800000002\",\"IMEINo\":\"" + huge + "\"}", "Login", "9800000002",
         kNotAllowed},
        {"action", "{\"Action\":\"" + huge + "\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"\"}", huge, "9800000001",
         kExpired},
        {"folder", "{\"Action\":\"BranchList\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\",\"FolderName\":\"" + huge +
                       "\"}", "BranchList", "9800000001", "Passed Folder Not Allowed."},
        {"user", "{\"Action\":\"BranchList\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\",\"UserID\":\"" + huge +
                     "\"," + folder + "}", "BranchList", "9800000001", ""},
        {"password", "{\"Action\":\"BranchList\",\"MobileNo\":\"9800000001\",\"IMEINo\":\"IMEI-1\",\"Password\":\"" +
                         huge + "\"," + folder + "}", "BranchList", "9800000001", ""},
    };
    AddMobile("9800000004", "IMEI-4");  // the other phone
    setup_->LogEvents();
    ASSERT_EQ(AnswerTo(Login("9800000001", "IMEI-1")), Accepted("9800000001"));
    for (const auto& c : cases) {
        lines_.clear();
        TestClient big, other;
        ASSERT_TRUE(big.Connect(engine_->ListeningPort()));
        big.Send(c.request + "<EOF>");
        ASSERT_TRUE(other.Connect(engine_->ListeningPort()));
        other.Send(Login("9800000004", "IMEI-4"));
        ASSERT_TRUE(big.WaitClosed()) << c.name;
        ASSERT_TRUE(other.WaitClosed()) << c.name;
        EXPECT_EQ(other.Frames(), std::vector<std::string>{Accepted("9800000004")}) << c.name;
        const std::vector<std::string> frames = big.Frames();
        ASSERT_EQ(frames.size(), 1u) << c.name;
        JsonObject answer;
        ASSERT_EQ(answer.Load(frames[0]), 1) << c.name;
        EXPECT_EQ(answer.StringOf("Action"), c.action) << c.name;
        EXPECT_EQ(answer.StringOf("MobileNo"), c.mobile) << c.name;
        EXPECT_EQ(answer.IntOf("Status"), 0) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(answer.StringOf("Message"), c.message) << c.name;
        }
        for (const std::string& line : lines_) EXPECT_LE(line.size(), kLogLineMax) << c.name;
    }
    // The request log keeps each request whole (its password masked).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(setup_->cLogDatabaseFilePathName.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT length(RequestJSON) FROM LogData WHERE length(RequestJSON) > 1000",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::multiset<std::size_t> stored, sent;
    while (sqlite3_step(st) == SQLITE_ROW) stored.insert(static_cast<std::size_t>(sqlite3_column_int64(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (const auto& c : cases)
        if (const std::size_t size = MaskPassword(c.request).size(); size > 1000) sent.insert(size);
    EXPECT_EQ(stored, sent);
    // And the run log's lines are as bounded as the display's.
    ASSERT_TRUE(fs::FileExists(setup_->LogFilePathName()));
    for (const std::string& line : SplitAt(fs::ReadText(setup_->LogFilePathName()), "\r\n"))
        EXPECT_LE(line.size(), kLogLineMax + 20);  // its stamp before the line
}

TEST_F(SignIn, RequestLogKeepsLoginsWithAnEmptyAnswerAndRefusalsWithoutOne) {
    AnswerTo("{\"Action\":\"Login\",\"MobileNo\":\"9800000002\",\"IMEINo\":\"IMEI-2\",\"Password\":\"secret\"}<EOF>");
    AnswerTo(Request("BranchList", "9800000001", ""));
    AnswerTo("{\"Action\":\"Ping\",\"MobileNo\":\"9800000002\",\"IMEINo\":\"IMEI-2\","
             "\"FolderName\":\"D:\\\\Data\\\\A\"}<EOF>");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(setup_->cLogDatabaseFilePathName.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT Action, IPAddress, RequestJSON, ResponseDateTime IS NULL, "
                                 "ifnull(ResponseJSON,'<null>') FROM LogData ORDER BY RequestID",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < 5; ++c) row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Login");
    EXPECT_EQ(rows[0][1], "127.0.0.1");
    EXPECT_EQ(rows[0][2].find("secret"), std::string::npos);
    EXPECT_EQ(rows[0][3], "0");
    EXPECT_EQ(rows[0][4], "");
    EXPECT_EQ(rows[1][3], "1");  // refused by the sign-in check: no answer kept
    EXPECT_EQ(rows[2][3], "0");
    EXPECT_NE(rows[2][4].find("Improper Action."), std::string::npos);
}

}  // namespace

// Rows waiting for another program's write lock past their bound keep new connections back
// (the kernel queues them); once the lock clears the rows are written and the waiting
// connection is served. Nothing is lost.
TEST_F(SignIn, ARequestLogFullOfWaitingRowsHoldsNewConnectionsBack) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    setup_->LogWriter().SetWaitingBound(1);  // one waiting row fills it
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(setup_->cLogDatabaseFilePathName.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Message(AnswerTo(Request("Ping", "9800000002", "IMEI-2"))), "Improper Action.");
    EXPECT_TRUE(setup_->LogWriter().Full());

    TestClient late;
    ASSERT_TRUE(late.Connect(engine_->ListeningPort()));
    late.Send(Request("Ping", "9800000002", "IMEI-2"));
    RunFor(300);
    EXPECT_TRUE(late.Frames().empty());

    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(late.WaitClosed());
    ASSERT_EQ(late.Frames().size(), 1u);
    EXPECT_EQ(Message(late.Frames()[0]), "Improper Action.");
    EXPECT_FALSE(setup_->LogWriter().Full());
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM LogData WHERE ResponseJSON IS NOT NULL", -1, &count,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 3);  // the sign-in and both requests, with their answers
    sqlite3_finalize(count);
    sqlite3_close(other);
}

// Past the bound of waiting rows no connection adds rows, also none opened before: each is
// read no further until the rows have gone in. The run log tells each turn once; afterwards
// every request is answered and has its row, in order.
TEST_F(SignIn, PastTheBoundConnectionsOpenedBeforeAddNoRows) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    constexpr std::size_t kBound = 256u << 10;
    constexpr int kClients = 6, kEach = 16;
    const std::string pad(32u << 10, 'x');
    RequestLogWriter& log = setup_->LogWriter();
    log.SetWaitingBound(kBound);
    sqlite3* other = LockTheLog();
    ASSERT_NE(other, nullptr);

    std::vector<std::unique_ptr<TestClient>> clients;
    ASSERT_TRUE(ConnectClients(clients, kClients));
    for (int c = 0; c < kClients; ++c) {
        std::string burst;
        for (int n = 0; n < kEach; ++n)
            burst += R"({"Action":"Ping","MobileNo":"9800000002","IMEINo":"IMEI-2","FolderName":"D:\\Data\\A","Tag":")" +
                     std::to_string(c) + "-" + std::to_string(n) + R"(","Pad":")" + pad + "\"}<EOF>";
        clients[static_cast<std::size_t>(c)]->Send(burst);
    }
    ASSERT_TRUE(RunUntil([&] { return log.Full(); }));
    RunFor(500);  // whatever would still be read and answered meanwhile
    // The request that crossed the bound is the last one taken (the first pass, which finds
    // the lock, is below the bound here).
    const std::size_t row = pad.size() + 1024;
    EXPECT_LE(log.WaitingBytes(), kBound + row);
    std::size_t answered = 0;
    for (auto& client : clients) answered += client->Frames().size();
    EXPECT_LT(answered, std::size_t{kClients * kEach});
    const std::size_t keptRows = log.Waiting();

    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (auto& client : clients) {
        ASSERT_TRUE(client->WaitClosed());
        EXPECT_EQ(client->Frames().size(), std::size_t{kEach});
    }
    ASSERT_TRUE(RunUntil([&] { return log.Waiting() == 0; }));
    sqlite3_close(other);
    const auto rows = LogRows(
        "SELECT RequestID, substr(RequestJSON, instr(RequestJSON, '\"Tag\":\"') + 7, 8) FROM LogData ORDER BY RequestID");
    ASSERT_EQ(rows.size(), std::size_t{1 + kClients * kEach});
    std::map<int, int> lastOf;  // client -> its last request, in the order of the numbers
    int outOfOrder = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(i + 1));
        if (i == 0) continue;  // the sign-in
        const std::string& tag = rows[i][1];
        const int c = std::stoi(tag), n = std::stoi(tag.substr(tag.find('-') + 1));
        if (n != (lastOf.count(c) ? lastOf[c] + 1 : 0)) ++outOfOrder;
        lastOf[c] = n;
    }
    EXPECT_EQ(outOfOrder, 0);
    const std::string kept = "Request Log is locked by another program. Requests are kept in " + log.WaitingFile() +
                             " until it is free.";
    EXPECT_EQ(CountLines(kept), 1u);
    EXPECT_EQ(CountLines("Accepting paused: "), 1u);
    EXPECT_EQ(CountLines("Accepting resumed."), 1u);
    EXPECT_EQ(CountLines(std::to_string(keptRows) + " waiting requests moved into the Request Log."), 1u);
}

// An answer leaves only once its request's row is stored, also when the log commits the rows
// before it while the request is still open (a message box's loop inside a request does so).
TEST_F(SignIn, AnAnswerWaitsForItsOwnRowNotOnlyForTheRowsBefore) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    std::int32_t outer = 0;
    {
        // A request of our own stays open while the client's is handled inside it.
        RequestLogWriter::Batch open(setup_->LogWriter());
        outer = setup_->InsertRequest("10.1.2.3", R"({"Action":"Outer","MobileNo":"98"}<EOF>)");
        client.Send(Request("Ping", "9800000002", "IMEI-2"));
        RunFor(300);  // rows before the client's are committed meanwhile
        EXPECT_TRUE(client.Frames().empty());
    }
    ASSERT_TRUE(client.WaitClosed());
    ASSERT_EQ(client.Frames().size(), 1u);
    EXPECT_EQ(Message(client.Frames()[0]), "Improper Action.");

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(setup_->cLogDatabaseFilePathName.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT RequestID, Action FROM LogData ORDER BY RequestID", -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::pair<int, std::string>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string action = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (action != "Login") rows.emplace_back(sqlite3_column_int(st, 0), action);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{outer, "Outer"}, {outer + 1, "Ping"}}));
}

// When the lock ends, the rows kept meanwhile move in in steps from the event loop: a request
// that comes after the first step is answered, its row kept behind theirs, before the last step.
// Every row is in the log once, numbered in the order the requests came.
TEST_F(SignIn, RequestsAreAnsweredBetweenTheStepsOfTheMoveAfterALock) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    constexpr int kEarly = 64;
    const std::string pad(64u << 10, 'x');  // 4 MiB of rows: many steps of the move
    const auto ping = [&](const std::string& tag) {
        return R"({"Action":"Ping","MobileNo":"9800000002","IMEINo":"IMEI-2","FolderName":"D:\\Data\\A","Tag":")" +
               tag + R"(","Pad":")" + pad + "\"}<EOF>";
    };
    RequestLogWriter& log = setup_->LogWriter();
    sqlite3* other = LockTheLog();
    ASSERT_NE(other, nullptr);
    TestClient early, late;
    ASSERT_TRUE(early.Connect(engine_->ListeningPort()));
    ASSERT_TRUE(late.Connect(engine_->ListeningPort()));
    std::string burst;
    for (int n = 0; n < kEarly; ++n) burst += ping("early" + std::to_string(n + 100));
    early.Send(burst);
    ASSERT_TRUE(early.WaitFrames(kEarly));
    ASSERT_EQ(log.Waiting(), std::size_t{kEarly});

    // The late request is sent as the first step has moved rows in; each step after that
    // notes whether its answer has come.
    int steps = 0, stepsAfterTheAnswer = 0;
    std::size_t waitingAtTheFirstStep = 0;
    QObject::connect(&log, &RequestLogWriter::Moved, engine_.get(), [&] {
        if (++steps == 1) {
            waitingAtTheFirstStep = log.Waiting();
            late.Send(ping("late"));
        } else if (!late.Frames().empty()) {
            ++stepsAfterTheAnswer;
        }
    });
    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(late.WaitFrames(1));
    ASSERT_TRUE(RunUntil([&] { return log.Waiting() == 0 && !log.Uncommitted(); }));
    sqlite3_close(other);

    EXPECT_GT(waitingAtTheFirstStep, 0u);           // the first step did not move them all
    EXPECT_LT(waitingAtTheFirstStep, std::size_t{kEarly});  // but some
    EXPECT_GT(stepsAfterTheAnswer, 0);  // the late answer did not wait for the whole move
    const auto rows = LogRows(
        "SELECT RequestID, substr(RequestJSON, instr(RequestJSON, '\"Tag\":\"') + 7, 8) FROM LogData ORDER BY RequestID");
    ASSERT_EQ(rows.size(), std::size_t{1 + kEarly + 1});
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    for (int n = 0; n < kEarly; ++n) EXPECT_EQ(rows[std::size_t(1 + n)][1], "early" + std::to_string(n + 100));
    EXPECT_EQ(rows.back()[1].substr(0, 4), "late");
}

// Requests that all came within one pass of the event loop while the log is locked, before any
// row waits: their rows are counted against the bound as they are kept, so that no more than
// one row passes it; the rest are taken once the lock has cleared. Nothing is lost.
TEST_F(SignIn, RowsOfOnePassAreCountedAgainstTheBoundAsTheyAreKept) {
    EXPECT_EQ(AnswerTo(Login("9800000002", "IMEI-2")), Accepted("9800000002"));
    constexpr std::size_t kBound = 256u << 10;
    constexpr int kClients = 8;
    const std::string pad(64u << 10, 'x');
    RequestLogWriter& log = setup_->LogWriter();
    log.SetWaitingBound(kBound);
    sqlite3* other = LockTheLog();
    ASSERT_NE(other, nullptr);
    std::vector<std::unique_ptr<TestClient>> clients;
    ASSERT_TRUE(ConnectClients(clients, kClients));
    for (int c = 0; c < kClients; ++c)
        clients[static_cast<std::size_t>(c)]->Send(
            R"({"Action":"Ping","MobileNo":"9800000002","IMEINo":"IMEI-2","FolderName":"D:\\Data\\A","Pad":")" + pad +
            "\"}<EOF>");
    ASSERT_TRUE(RunUntil([&] { return log.Full(); }));
    RunFor(300);
    const std::size_t row = pad.size() + 1024;
    EXPECT_LE(log.WaitingBytes(), kBound + row);
    EXPECT_LT(log.Waiting(), std::size_t{kClients});

    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (auto& client : clients) {
        ASSERT_TRUE(client->WaitClosed());
        EXPECT_EQ(client->Frames().size(), 1u);
    }
    ASSERT_TRUE(RunUntil([&] { return log.Waiting() == 0 && !log.Uncommitted(); }));
    sqlite3_close(other);
    EXPECT_EQ(LogRows("SELECT RequestID FROM LogData").size(), std::size_t{1 + kClients});
}
