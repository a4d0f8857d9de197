/*
 * Writes a demo installation into a temporary folder and runs the start-up reads of a server and
 * then a viewer against it, both on one clock fixed at 6 May 2024 10:00. The server reads
 * locations, settings, mobiles and the company list, and each count and value is compared with
 * what the generator reports in InstallationInfo. It then checks the folder rule for an
 * unrestricted mobile and stores one request, which the viewer, reading the same settings file and
 * log, must find.
 */
#include <QTemporaryDir>

#include "SetupFixture.h"
#include "demo/Installation.h"
#include "platform/json/Json.h"

using namespace orv;
using namespace orv::test;

namespace {

using CCol = clsSetup::CompanyCol;

// The start-up reads of both programs on the installation the generator writes.
TEST(DemoInstallation, StartUpReadsAndFolderRules) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    demo::DemoOptions options;
    // The generator's day is set to the same day the clock shows below.
    options.today = DateSerial(2024, 5, 6);
    const demo::InstallationInfo info = demo::WriteInstallation(dir.path().toStdString(), options);
    auto clock = std::make_shared<ManualClock>(MakeDate({2024, 5, 6, 10, 0, 0}));

    clsSetup server(info.programFolder, clsSetup::Build::Server, clock);
    SetupEvents events;
    // Watch records every message and event line the setup raises, so the empty checks below mean
    // start-up reported nothing.
    events.Watch(server);
    ASSERT_TRUE(server.GetLocations());
    EXPECT_EQ(server.xLocations.Count(1), static_cast<int>(info.locations.size()));
    ASSERT_TRUE(server.GetSettings());
    EXPECT_TRUE(server.lSettingFound);
    EXPECT_TRUE(server.lAutoStart);
    EXPECT_EQ(server.cLocalPort, info.localPort);
    EXPECT_EQ(server.xMobiles.Count(1), static_cast<int>(info.mobiles.size()));
    ASSERT_TRUE(server.GetCompanyList());
    ASSERT_EQ(server.xCompanies.Count(1), static_cast<int>(info.companies.size()));
    for (int r = 0; r < static_cast<int>(info.companies.size()); ++r) {
        const auto& c = info.companies[static_cast<size_t>(r)];
        EXPECT_EQ(server.xCompanies(r, CCol::CompanyName).ToText(), c.name);
        EXPECT_EQ(server.xCompanies(r, CCol::FolderName).ToText(), c.folder);
        EXPECT_EQ(server.xCompanies(r, CCol::StartDate).RawDouble(), c.startDate);
        EXPECT_EQ(server.xCompanies(r, CCol::LastDate).RawDouble(), c.lastDate);
    }
    ASSERT_TRUE(server.CheckLogData());
    EXPECT_TRUE(events.messages.empty());

    // The mobile chosen is unlocked and has no company list of its own.
    const demo::DemoMobile* open = nullptr;
    for (const auto& m : info.mobiles)
        if (!m.locked && m.companies.empty()) open = &m;
    ASSERT_NE(open, nullptr);
    auto allowed = [&](const std::string& folder) {
        JsonObject request;
        request.AppendString("MobileNo", open->mobileNo);
        request.AppendString("FolderName", folder);
        return server.IsFolderAllowed(request);
    };
    // The current company and one at a second location are allowed, a closed company is not, and a
    // location folder by itself is not a company folder.
    EXPECT_TRUE(allowed(info.Company(demo::CompanyRole::Current).folder));
    EXPECT_TRUE(allowed(info.Company(demo::CompanyRole::SecondLocation).folder));
    EXPECT_FALSE(allowed(info.Company(demo::CompanyRole::Closed).folder));
    EXPECT_FALSE(allowed(info.locations[0]));

    // The request text ends in the <EOF> marker; the number returned must be a real row, at least
    // 1.
    std::int32_t id = server.InsertRequest("127.0.0.1", R"({"Action":"Login","MobileNo":")" + open->mobileNo + R"("}<EOF>)");
    ASSERT_GE(id, 1);
    server.UpdateRequest(id, R"({"Status":1}<EOF>)");

    // The viewer reads the same settings file and request log.
    clsSetup viewer(info.programFolder, clsSetup::Build::Viewer, clock);
    events.Watch(viewer);
    ASSERT_TRUE(viewer.GetLocations());
    ASSERT_TRUE(viewer.GetSettings());
    ASSERT_TRUE(viewer.CheckLogData());
    // A one-day range on the request's day must find exactly the one stored row.
    viewer.GetLogData(DateSerial(2024, 5, 6), DateSerial(2024, 5, 6));
    ASSERT_EQ(viewer.xLogData.Count(1), 1);
    EXPECT_EQ(viewer.xLogData(0, clsSetup::LogCol::RequestID).ToLong(), id);
    EXPECT_TRUE(events.messages.empty());
    EXPECT_TRUE(events.lines.empty());
}

}  // namespace
