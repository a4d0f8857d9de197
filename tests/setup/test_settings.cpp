/*
 * Tests how clsSetup reads and writes its JSON settings file, and how ProgramConfig reads one
 * bound from the INI file. Each test loads the known locations with GetLocations before calling
 * GetSettings. GetSettings starts from the defaults, reads the file and reports a missing or
 * unreadable file through the fixture's message events. SaveSettings writes the fields, the
 * selected locations and the xMobiles rows through a temporary file beside the settings, and
 * reports the outcome unless called with false. The flags lSettingFound, lSettingChanged and
 * lConnectionParemeterChanged record what the last read or save did.
 */
#include <unistd.h>

#include "SetupFixture.h"
#include "platform/json/Json.h"
#include "setup/ProgramConfig.h"

using namespace orv;
using namespace orv::test;

namespace {

using Col = clsSetup::MobileCol;

class Settings : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        // These three folders are the locations GetLocations knows; a settings file selects among
        // them by exact text.
        WriteLocations({"D:\\Data", "D:\\Data2", "E:\\Books"});
    }
    std::unique_ptr<clsSetup> Loaded() {
        auto setup = MakeSetup();
        // Every test that reads settings loads the locations first, through this helper or
        // directly.
        EXPECT_TRUE(setup->GetLocations());
        return setup;
    }
    void AddMobile(clsSetup& s, const std::string& no, const std::string& imei, const std::string& companies, bool locked,
                   const std::string& status) {
        // AppendRow returns the new row's index, and each cell is then set by its MobileCol name.
        int r = s.xMobiles.AppendRow();
        s.xMobiles(r, Col::MobileNo) = no;
        s.xMobiles(r, Col::IMEINo) = imei;
        s.xMobiles(r, Col::AllowedCompanies) = companies;
        // The saved JSON holds Locked as -1 for true and 0 for false, as the save test shows.
        s.xMobiles(r, Col::Locked) = locked;
        s.xMobiles(r, Col::LastStatus) = status;
    }
};

TEST_F(Settings, MissingFileGivesTheDefaultsAndAWarning) {
    auto s = Loaded();
    // These values, set before the read, show that GetSettings resets them even when no file
    // exists.
    s->lSettingChanged = true;
    s->cBlockIPs = "1.2.3.4";
    // A missing file still returns true; only lSettingFound and the warning message tell it apart
    // from a found one.
    EXPECT_TRUE(s->GetSettings());
    EXPECT_FALSE(s->lSettingFound);
    EXPECT_FALSE(s->lSettingChanged);
    EXPECT_FALSE(s->lStaticIP);
    EXPECT_EQ(s->cLocalPort, "1175");
    EXPECT_EQ(s->cRemoteIP, "192.168.1.200");
    EXPECT_EQ(s->cRemotePort, "3175");
    EXPECT_EQ(s->cDongleNo, "");
    EXPECT_TRUE(s->lCurrentYearOnly);
    EXPECT_FALSE(s->lAutoStart);
    EXPECT_EQ(s->cBlockIPs, "");
    ASSERT_EQ(events_.messages.size(), 1u);
    const auto& m = events_.messages[0];
    EXPECT_EQ(m.text, "OrvandelMobileClientSettings.json file not found.");
    EXPECT_EQ(m.source, "MobileClientSetup");
    EXPECT_EQ(m.dataField, "");
    // The test pins the whole message: no data field, number -1, and exact button values.
    EXPECT_EQ(m.number, -1);
    EXPECT_EQ(m.button, 48);
    EXPECT_EQ(m.cancelButton, 2);
    EXPECT_FALSE(m.setFocus);
}

TEST_F(Settings, SaveThenReadGivesEverythingBack) {
    auto s = Loaded();
    s->GetSettings();
    s->lStaticIP = true;
    s->cLocalPort = "2200";
    s->cRemoteIP = "10.0.0.9";
    s->cRemotePort = "4000";
    s->cDongleNo = "DNG-42";
    s->lCurrentYearOnly = false;
    s->lAutoStart = true;
    // The text is not checked as addresses, so 1.2.3. is kept as it is.
    s->cBlockIPs = "  1.2.3., 5.6.7.8  ";
    // Rows 0 and 2 are D:\Data and E:\Books, so the file's Locations lists those two in that
    // order.
    s->xLocations(0, clsSetup::LocationCol::Selected) = true;
    s->xLocations(2, clsSetup::LocationCol::Selected) = true;
    // The companies go in as one bar-joined text and are saved as a JSON array in the same order.
    AddMobile(*s, "9800000001", "IMEI-1", "D:\\Data\\B|D:\\Data\\A", true, "Signed in");
    AddMobile(*s, "9800000002", "", "", false, "");
    s->lSettingChanged = true;
    s->lConnectionParemeterChanged = true;
    // Clearing the events leaves only the save's own message to count.
    events_.Clear();

    ASSERT_TRUE(s->SaveSettings());
    ASSERT_EQ(events_.messages.size(), 1u);
    EXPECT_EQ(events_.messages[0].text, "Settings saved successfully.");
    EXPECT_EQ(events_.messages[0].button, 64);
    EXPECT_EQ(events_.messages[0].cancelButton, 1);
    EXPECT_FALSE(s->lSettingChanged);
    // A successful save sets lSettingFound, since the file now exists.
    EXPECT_TRUE(s->lSettingFound);
    EXPECT_TRUE(s->lConnectionParemeterChanged);  // only a read clears it
    EXPECT_EQ(s->cBlockIPs, "  1.2.3., 5.6.7.8  ");  // trimmed in the file only

    JsonObject file;
    ASSERT_EQ(file.LoadFile(SettingsFile()), 1);
    std::vector<std::string> names;
    for (int i = 0; i < file.Size(); ++i) names.push_back(file.NameAt(i));
    // Keys are written in this fixed order, and the comparison checks the order, not only which
    // keys are present.
    EXPECT_EQ(names, (std::vector<std::string>{"StaticIP", "LocalPort", "RemoteIP", "RemotePort", "DongleNo",
                                               "CurrentYearOnly", "AutoStart", "BlockIPs", "Locations", "Mobiles"}));
    EXPECT_EQ(file.StringOf("BlockIPs"), "1.2.3., 5.6.7.8");
    EXPECT_EQ(file.ArrayOf("Locations").Emit(), R"(["D:\\Data","E:\\Books"])");
    EXPECT_EQ(file.ArrayOf("Mobiles").Emit(),
              R"([["9800000001","IMEI-1",["D:\\Data\\B","D:\\Data\\A"],-1,"Signed in"],["9800000002","",[],0,""]])");

    auto t = Loaded();
    ASSERT_TRUE(t->GetSettings());
    EXPECT_TRUE(t->lSettingFound);
    EXPECT_FALSE(t->lConnectionParemeterChanged);
    EXPECT_TRUE(t->lStaticIP);
    EXPECT_EQ(t->cLocalPort, "2200");
    EXPECT_EQ(t->cRemoteIP, "10.0.0.9");
    EXPECT_EQ(t->cRemotePort, "4000");
    EXPECT_EQ(t->cDongleNo, "DNG-42");
    EXPECT_FALSE(t->lCurrentYearOnly);
    EXPECT_TRUE(t->lAutoStart);
    EXPECT_EQ(t->cBlockIPs, "1.2.3., 5.6.7.8");
    // GetAllowedLocations joins the selected locations with bars.
    EXPECT_EQ(t->GetAllowedLocations(), "D:\\Data|E:\\Books");
    // Both rows come back in the order they were saved.
    ASSERT_EQ(t->xMobiles.Count(1), 2);
    EXPECT_EQ(t->xMobiles(0, Col::AllowedCompanies).ToText(), "D:\\Data\\B|D:\\Data\\A");
    EXPECT_TRUE(t->xMobiles(0, Col::Locked).ToBool());
    EXPECT_EQ(t->xMobiles(0, Col::LastStatus).ToText(), "Signed in");
    EXPECT_EQ(t->xMobiles(1, Col::AllowedCompanies).ToText(), "");
    EXPECT_FALSE(t->xMobiles(1, Col::Locked).ToBool());

    // Reading again is what clears the connection flag of the saving object.
    ASSERT_TRUE(s->GetSettings());
    EXPECT_FALSE(s->lConnectionParemeterChanged);
    EXPECT_EQ(s->cBlockIPs, "1.2.3., 5.6.7.8");

    // No temporary file is left beside the settings.
    int files = 0;
    // Only regular files are counted, so subfolders do not affect the total.
    for (auto& e : std::filesystem::directory_iterator(program_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// One read case: the file text, whether GetSettings should succeed, and the StaticIP value
// expected after the read.
struct ReadCase {
    const char* name;
    const char* text;
    bool ok;
    bool staticIP;
};

TEST_F(Settings, ReadCases) {
    // The shared Mobiles value gives Locked as JSON true in one row and as the string "false" in
    // the other; both are read as booleans.
    const std::string mobiles = R"("Mobiles":[["1","",[],true,""],["2","",["D:\\A"],"false",""]])";
    // Booleans are accepted as JSON booleans, the string TRUE, the string 1 or a number, and any
    // other word fails the read. StaticIP, CurrentYearOnly, Locations and Mobiles must all be
    // present, and a mobile's companies must be an array. A failed read keeps a StaticIP value
    // already read, so it stays true when another key is missing.
    const ReadCase cases[] = {
        {"string TRUE", R"({"StaticIP":"TRUE","CurrentYearOnly":false,"Locations":[],)" "MOBILES}", true, true},
        {"number 0", R"({"StaticIP":0,"CurrentYearOnly":"1","Locations":[],)" "MOBILES}", true, false},
        {"no word", R"({"StaticIP":"yes","CurrentYearOnly":false,"Locations":[],)" "MOBILES}", false, false},
        {"no StaticIP", R"({"CurrentYearOnly":false,"Locations":[],)" "MOBILES}", false, false},
        {"no CurrentYearOnly", R"({"StaticIP":true,"Locations":[],)" "MOBILES}", false, true},
        {"no Locations", R"({"StaticIP":true,"CurrentYearOnly":false,)" "MOBILES}", false, true},
        {"no Mobiles", R"({"StaticIP":true,"CurrentYearOnly":false,"Locations":[]})", false, true},
        {"mobile without companies", R"({"StaticIP":true,"CurrentYearOnly":false,"Locations":[],"Mobiles":[["1","","",0,""]]})", false, true},
        {"not JSON", "StaticIP=true", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The placeholder MOBILES, seven characters long, is replaced by the shared Mobiles text.
        if (auto at = text.find("MOBILES"); at != std::string::npos) text.replace(at, 7, mobiles);
        fs::WriteText(SettingsFile(), text);
        events_.Clear();
        auto s = Loaded();
        // Left over from earlier edits: the read starts from the defaults.
        s->lAutoStart = true;
        s->cBlockIPs = "9.9.9.9";
        s->lSettingChanged = true;
        s->lConnectionParemeterChanged = true;
        EXPECT_EQ(s->GetSettings(), c.ok);
        EXPECT_FALSE(s->lSettingChanged);
        // Every read, good or bad, clears both change flags.
        EXPECT_FALSE(s->lConnectionParemeterChanged);
        // lSettingFound follows the read's success, so a file that is present but unreadable
        // counts as not found.
        EXPECT_EQ(s->lSettingFound, c.ok);
        EXPECT_EQ(s->lStaticIP, c.staticIP);
        if (c.ok) {
            EXPECT_TRUE(events_.messages.empty());
            EXPECT_FALSE(s->lAutoStart);  // files without AutoStart and BlockIPs, as the viewer writes them
            EXPECT_EQ(s->cBlockIPs, "");
            ASSERT_EQ(s->xMobiles.Count(1), 2);
            EXPECT_TRUE(s->xMobiles(0, Col::Locked).ToBool());
            EXPECT_FALSE(s->xMobiles(1, Col::Locked).ToBool());
        } else {
            ASSERT_EQ(events_.messages.size(), 1u);
            // Only the prefix is checked, since the rest of the text depends on the error.
            EXPECT_EQ(events_.messages[0].text.rfind("Error while reading setting.\r\nError ", 0), 0u)
                << events_.messages[0].text;
            EXPECT_EQ(events_.messages[0].button, 16);
            EXPECT_EQ(events_.messages[0].cancelButton, 2);
        }
    }
}

// Found by fuzzing: a character the 8-bit file cannot hold (typed in the setup window, or
// read from a \u escape) was saved as "?", so a device number changed with every save.
TEST_F(Settings, CharactersBeyondTheFilesCharacterSetSurviveASave) {
    auto s = Loaded();
    ASSERT_TRUE(s->GetSettings());
    s->cDongleNo = "KV-一-Ā";
    AddMobile(*s, "98765", "IMEI-Ā-\xF0\x9F\x98\x80", "D:\\Café|D:\\Łódź", false, "ok €");
    ASSERT_TRUE(s->SaveSettings(false));
    const std::string bytes = fs::ReadBytes(SettingsFile());
    EXPECT_NE(bytes.find(R"(KV-\u4e00-\u0100)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(R"(\ud83d\ude00)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Caf\xE9"), std::string::npos) << bytes;  // the set's own characters stay as bytes
    EXPECT_NE(bytes.find("ok \x80"), std::string::npos) << bytes;
    // No question mark appears anywhere, so no character was replaced.
    EXPECT_EQ(bytes.find('?'), std::string::npos) << bytes;

    auto again = Loaded();
    ASSERT_TRUE(again->GetSettings());
    // Reading back turns both the escapes and the CP-1252 bytes into the same UTF-8 text.
    EXPECT_EQ(again->cDongleNo, "KV-一-Ā");
    ASSERT_EQ(again->xMobiles.Count(1), 1);
    EXPECT_EQ(again->xMobiles(0, Col::IMEINo).ToText(), "IMEI-Ā-\xF0\x9F\x98\x80");
    EXPECT_EQ(again->xMobiles(0, Col::AllowedCompanies).ToText(), "D:\\Café|D:\\Łódź");
    EXPECT_EQ(again->xMobiles(0, Col::LastStatus).ToText(), "ok €");
}

TEST_F(Settings, UnknownOrDifferentlyCasedLocationsAreDroppedAtTheNextSave) {
    // d:\data differs from D:\Data only in case, and Z:\Gone is not a known location; the read
    // already drops both, as GetAllowedLocations shows.
    fs::WriteText(SettingsFile(), R"({"StaticIP":false,"CurrentYearOnly":true,
        "Locations":["d:\\data","Z:\\Gone","E:\\Books"],"Mobiles":[]})");
    auto s = Loaded();
    ASSERT_TRUE(s->GetSettings());
    EXPECT_EQ(s->GetAllowedLocations(), "E:\\Books");
    ASSERT_TRUE(s->SaveSettings());
    JsonObject file;
    file.LoadFile(SettingsFile());
    EXPECT_EQ(file.ArrayOf("Locations").Emit(), R"(["E:\\Books"])");
}

TEST_F(Settings, ViewerBuildLeavesAutoStartAndBlockIPsAlone) {
    fs::WriteText(SettingsFile(), R"({"StaticIP":true,"CurrentYearOnly":true,"AutoStart":true,"BlockIPs":"1.2.3.4",
        "Locations":[],"Mobiles":[]})");
    // The Viewer build ignores AutoStart and BlockIPs when reading, keeps their defaults, and
    // leaves both keys out when saving.
    auto viewer = MakeSetup(clsSetup::Build::Viewer);
    viewer->GetLocations();
    ASSERT_TRUE(viewer->GetSettings());
    EXPECT_TRUE(viewer->lStaticIP);
    EXPECT_FALSE(viewer->lAutoStart);
    EXPECT_EQ(viewer->cBlockIPs, "");
    ASSERT_TRUE(viewer->SaveSettings());
    JsonObject file;
    file.LoadFile(SettingsFile());
    EXPECT_EQ(file.HasMember("AutoStart"), 0);
    EXPECT_EQ(file.HasMember("BlockIPs"), 0);
}

TEST_F(Settings, AFailedSaveKeepsTheFileAndTheFlags) {
    auto s = Loaded();
    s->GetSettings();
    ASSERT_TRUE(s->SaveSettings());
    const std::string before = fs::ReadText(SettingsFile());
    s->cLocalPort = "9999";
    s->lSettingChanged = true;
    // The file is written beside itself first; make that impossible.
    fs::CreateFolder(SettingsFile() + ".tmp" + std::to_string(::getpid()));
    events_.Clear();
    EXPECT_FALSE(s->SaveSettings());
    ASSERT_EQ(events_.messages.size(), 1u);
    EXPECT_EQ(events_.messages[0].text.rfind("Error while saving setting.\r\nError ", 0), 0u);
    EXPECT_EQ(events_.messages[0].button, 16);
    EXPECT_EQ(events_.messages[0].cancelButton, 1);
    // After a failed save lSettingChanged stays set, so the edits still count as unsaved.
    EXPECT_TRUE(s->lSettingChanged);
    EXPECT_EQ(fs::ReadText(SettingsFile()), before);  // the old settings are whole
}

TEST_F(Settings, QuietSaveRaisesNoMessage) {
    auto s = Loaded();
    s->GetSettings();
    events_.Clear();
    // Passing false suppresses the success message, but the save still sets lSettingFound.
    ASSERT_TRUE(s->SaveSettings(false));
    EXPECT_TRUE(events_.messages.empty());
    EXPECT_TRUE(s->lSettingFound);
}

TEST(SettingsArrays, JoinAndSplit) {
    struct Case { std::vector<std::string> items; const char* joined; };
    // The results match a join that puts a bar before an item only when the text so far is not
    // empty, so {"", "B"} gives "B" while {"A", ""} gives "A|".
    const Case joins[] = {
        {{"A", "B"}, "A|B"}, {{"", "B"}, "B"}, {{"A", "", "B"}, "A||B"}, {{}, ""}, {{"A", ""}, "A|"},
    };
    for (auto& c : joins) {
        JsonArray a;
        for (auto& i : c.items) a.AddStringAt(a.Size(), i);
        EXPECT_EQ(clsSetup::ckArrayToString(a, "|"), c.joined);
    }
    struct Split { const char* text; const char* json; };
    // Empty text gives no items, but a leading or trailing bar gives an empty item, so splitting
    // does not exactly undo joining.
    const Split splits[] = {{"", "[]"}, {"A", R"(["A"])"}, {"A|B|", R"(["A","B",""])"}, {"|A", R"(["","A"])"}};
    for (auto& c : splits) {
        JsonArray a;
        clsSetup::AppendStringTockArray(c.text, "|", a);
        EXPECT_EQ(a.Emit(), c.json) << c.text;
    }
}

}  // namespace

// The INI file's bound of waiting request-log rows: a whole number of bytes is taken as it is;
// anything else is said, with the bound used instead, and that is the default.
TEST_F(Settings, RequestLogWaitingBoundValues) {
    const std::string ini = program_ + "/" + ProgramConfig::FileName();
    // 64 shifted left by 20 is 64 × 1048576 = 67108864 bytes, the number the refusal message
    // names.
    const std::size_t kDefault = std::size_t{64} << 20;
    struct Case {
        std::string line;  // as written in the file ("" : no key)
        std::size_t bound;
        std::string shown;  // the value the line names, when it is refused
    };
    // Accepted values are whole decimal numbers from 1 to 2^40 = 1099511627776, with spaces around
    // them allowed. Zero, signs, suffixes, exponents, hex, commas, an empty value and anything
    // above 2^40 are refused. The 100-digit value is shown as its first 40 characters followed by
    // "...".
    const std::vector<Case> cases = {
        {"", kDefault, ""},
        {"RequestLogWaitingBound=1048576", 1048576, ""},
        {"RequestLogWaitingBound= 1 ", 1, ""},
        {"RequestLogWaitingBound=1099511627776", std::size_t{1} << 40, ""},
        {"RequestLogWaitingBound=0", kDefault, "0"},
        {"RequestLogWaitingBound=-1", kDefault, "-1"},
        {"RequestLogWaitingBound=abc", kDefault, "abc"},
        {"RequestLogWaitingBound=", kDefault, ""},
        {"RequestLogWaitingBound=1M", kDefault, "1M"},
        {"RequestLogWaitingBound=64MB", kDefault, "64MB"},
        {"RequestLogWaitingBound=1e6", kDefault, "1e6"},
        {"RequestLogWaitingBound=0x100000", kDefault, "0x100000"},
        {"RequestLogWaitingBound=12345678901234567890123", kDefault, "12345678901234567890123"},
        {"RequestLogWaitingBound=18446744073709551615", kDefault, "18446744073709551615"},
        {"RequestLogWaitingBound=1099511627777", kDefault, "1099511627777"},
        {"RequestLogWaitingBound=1,000,000", kDefault, "1,000,000"},
        {"RequestLogWaitingBound=" + std::string(100, '9'), kDefault, std::string(40, '9') + "..."},
    };
    for (const Case& c : cases) {
        // Each case rewrites the whole INI file, so no line from an earlier case remains.
        fs::WriteText(ini, "[General]\nAppVersionBaseUrl=http://127.0.0.1:1/\n" + c.line + "\n");
        const ProgramConfig config = ProgramConfig::Load(program_, kDefault);
        // An unset optional counts as the default, so a missing key and a refused value both
        // compare with kDefault.
        EXPECT_EQ(config.requestLogWaitingBound.value_or(kDefault), c.bound) << c.line;
        // A line with = whose expected bound is the default is a refusal; the empty line has no
        // key and must give no problem text.
        const bool refused = c.line.find('=') != std::string::npos && c.bound == kDefault;
        EXPECT_EQ(config.requestLogWaitingBoundProblem.empty(), !refused) << c.line;
        if (refused) {
            // The message names the key with its value, the INI path, the accepted range and the
            // bound used, 67108864.
            EXPECT_EQ(config.requestLogWaitingBoundProblem,
                      "RequestLogWaitingBound=" + c.shown + " in " + ini +
                          " is not a number of bytes from 1 to 1099511627776; 67108864 bytes are used.")
                << c.line;
        }
    }
}
