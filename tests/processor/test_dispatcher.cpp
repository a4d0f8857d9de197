#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ProcessorFixture.h"
#include "processor/clsClient.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"

using namespace orv;
using namespace orv::ptest;

namespace {

std::string Ask(const std::string& request) {
    JsonObject r;
    r.Load(request);
    clsClient client;
    return client.GetData(r);
}

}  // namespace

// Names that match no handler answer alike and echo Action and MobileNo as received; letters
// outside ASCII never stand for the names' own letters, whatever their case.
TEST(Dispatcher, ImproperAction) {
    for (const char* action : {"Login", " DashBoard", "Dash Board", "Nothing", "", "dashboards", "Vouchers",
                               "Dashb\xD0\xBE" "ard", "VOUCH\xC3\x89R", "\xC5\xBFtoreList", "Item\xC4\xB1ist"}) {
        std::string req = std::string(R"({"Action":")") + action + R"(","MobileNo":"0091 98"})";
        EXPECT_EQ(Ask(req), std::string(R"({"Action":")") + action +
                                R"(","MobileNo":"0091 98","Status":0,"Message":"Improper Action."}<EOF>)")
            << action;
    }
    EXPECT_EQ(Ask("not json"), R"({"Action":"","MobileNo":"","Status":0,"Message":"Improper Action."}<EOF>)");
}

namespace {

std::size_t FilesIn(const std::filesystem::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace

// A company kept in an Access file is read through a copy in the folder that the request's
// settings-and-log object names, the system's own data folder.
TEST_F(ProcessorTest, AnAccessCompanyFileIsCopiedIntoTheSettingsObjectsFolder) {
    const std::string folder = CopyOf();
    std::filesystem::copy_file(std::string(ORVANDEL_FIXTURES_DIR) + "/access/DateTestDatabase.mdb",
                               folder + "/Orvandel.mdb", std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path program = std::filesystem::path(folder) / "program";
    clsSetup setup(program.string(), clsSetup::Build::Server, std::make_shared<ManualClock>(Demo().today));
    ASSERT_EQ(setup.MirrorFolder(), (program / "Data" / "Mirrors").string());
    Raw({{"Action", "BranchList"}, {"FolderName", folder}}, &setup);  // no user table: refused
    EXPECT_EQ(FilesIn(setup.MirrorFolder()), 1u);
}
