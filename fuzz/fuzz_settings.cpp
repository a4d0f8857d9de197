// The program's settings file as a user might damage it, read by the server's and the
// viewer's settings objects. A file that reads gives settings that save, and what was saved
// reads back to the same settings.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzDemo.h"
#include "setup/clsSetup.h"

namespace {

struct Folder {
    std::filesystem::path program;
    std::unique_ptr<orv::clsSetup> server, viewer;
    Folder() {
        const auto root = std::filesystem::temp_directory_path() / ("orv_fuzz_settings_" + std::to_string(::getpid()));
        program = root / "KESTROVALE" / "OrvandelMobileClient";
        std::filesystem::create_directories(program);
        server = std::make_unique<orv::clsSetup>(program.string(), orv::clsSetup::Build::Server);
        viewer = std::make_unique<orv::clsSetup>(program.string(), orv::clsSetup::Build::Viewer);
        // The package's folder locations, as GetLocations leaves them.
        for (orv::clsSetup* setup : {server.get(), viewer.get()})
            for (const char* location : {"D:\\Data", "D:\\Data2", "E:\\Café"}) {
                const int r = setup->xLocations.AppendRow();
                setup->xLocations(r, orv::clsSetup::LocationCol::Selected) = false;
                setup->xLocations(r, orv::clsSetup::LocationCol::Location) = std::string(location);
            }
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(program.parent_path().parent_path(), ec);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// The settings as one text, to compare a read with the read of what was saved.
std::string Snapshot(const orv::clsSetup& s) {
    std::string out = std::to_string(s.lStaticIP) + "|" + s.cLocalPort + "|" + s.cRemoteIP + "|" + s.cRemotePort + "|" +
                      s.cDongleNo + "|" + std::to_string(s.lCurrentYearOnly) + "|" + std::to_string(s.lAutoStart) + "|" +
                      orv::JsonArray(s.SelectedLocations()).Emit() + "|" + s.AllowedMobiles().Emit();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Folder& folder = TheFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (orv::clsSetup* setup : {folder.server.get(), folder.viewer.get()}) {
        orv::fuzz::WriteFile(setup->SettingsFilePathName(), bytes);
        if (!setup->GetSettings()) continue;
        FUZZ_CHECK(setup->lSettingFound, "a settings file that reads is found");
        const std::string read = Snapshot(*setup);
        FUZZ_CHECK(setup->SaveSettings(false), "settings that were read can be saved");
        FUZZ_CHECK(setup->GetSettings(), "a settings file the program wrote reads");
        const std::string again = Snapshot(*setup);
        if (read != again) std::fprintf(stderr, "read:  %s\nagain: %s\n", read.c_str(), again.c_str());
        FUZZ_CHECK(read == again, "saved settings read back the same");
    }
    return 0;
}
