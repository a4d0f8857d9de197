#pragma once
// The small demo installation the request and company-list harnesses run on, written once
// per process by the project's generator with a fixed "today", so that a saved input gives
// the same answer on every run. Saved inputs name its folder as "@DEMO".
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "demo/Installation.h"
#include "setup/Clock.h"
#include "setup/clsSetup.h"

namespace orv::fuzz {

constexpr double kToday = 46188;  // 15 June 2026
constexpr const char* kDemoToken = "@DEMO";

struct Demo {
    std::filesystem::path dir;
    demo::InstallationInfo info;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kToday + 0.5);
    std::unique_ptr<clsSetup> setup;

    Demo() {
        dir = std::filesystem::temp_directory_path() / ("orv_fuzz_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        demo::DemoOptions options;
        options.today = kToday;
        info = demo::WriteInstallation(dir.string(), options);
        setup = std::make_unique<clsSetup>(info.programFolder, clsSetup::Build::Server, clock);
        if (!setup->GetLocations() || !setup->GetSettings() || !setup->GetCompanyList()) {
            std::fprintf(stderr, "the demo installation does not load\n");
            std::abort();
        }
    }
    ~Demo() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The text with every "@DEMO" replaced by the folder that holds KESTROVALE.
    std::string Resolve(std::string text) const {
        const std::string folder = dir.string();
        for (std::size_t at = text.find(kDemoToken); at != std::string::npos;
             at = text.find(kDemoToken, at + folder.size()))
            text.replace(at, std::string(kDemoToken).size(), folder);
        return text;
    }
};

// Writes the bytes as they are (no character set), replacing the file.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline Demo& TheDemo() {
    static Demo demo;
    return demo;
}

}  // namespace orv::fuzz
