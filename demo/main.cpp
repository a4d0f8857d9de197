// orvandel-demo DIR [--scale N] [--seed S]: writes a demo installation under DIR/KESTROVALE.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <sqlite3.h>

#include "demo/Installation.h"
#include "platform/Variant.h"

namespace {

// Exit codes: 2 for bad arguments, 1 when writing fails, 0 on success.
int Usage() {
    std::fprintf(stderr, "usage: orvandel-demo DIR [--scale N] [--seed S]\n");
    return 2;
}

bool ParseNumber(const char* text, long long min, long long max, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // Rejects trailing characters and values out of range; strtoll clamps overflow to its limits,
    // which lie outside both ranges, so overflow is rejected too.
    if (!end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    orv::demo::DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        // An option without a following value falls through to the branches below, where its
        // leading '-' leads to Usage.
        if ((a == "--scale" || a == "--seed") && i + 1 < argc) {
            const char* value = argv[++i];
            if (a == "--scale" && ParseNumber(value, 1, 10000, v)) options.scale = static_cast<int>(v);
            else if (a == "--seed" && ParseNumber(value, 0, 4294967295LL, v)) options.seed = static_cast<unsigned>(v);
            else return Usage();
        } else if (!a.empty() && a[0] != '-' && dir.empty()) {
            dir = a;
        } else {
            return Usage();
        }
    }
    if (dir.empty()) return Usage();
    // The companies are written by threads of their own; SQLite's memory statistics would
    // make them queue on one lock.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // The memory-status setting above is applied before WriteInstallation, since sqlite3_config
    // only takes effect before SQLite is initialised.
    try {
        auto started = std::chrono::steady_clock::now();
        orv::demo::InstallationInfo info = orv::demo::WriteInstallation(dir, options);
        // The steady clock keeps the timing free of changes to the wall clock.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("Demo installation written to %s in %.1f s\n", info.root.c_str(), seconds);
        for (const auto& c : info.companies)
            std::printf("  %-34s %s .. %s  %lld ledger lines, %lld item ledger lines, %lld documents\n", c.name.c_str(),
                        orv::FormatDateIso(c.startDate).c_str(), orv::FormatDateIso(c.lastDate).c_str(), c.ledgerLines,
                        c.itemLedgerLines, c.documents);
        std::printf("Users: ");
        for (const auto& u : info.users) std::printf("%s/%s%s  ", u.userId.c_str(), u.password.c_str(), u.locked ? " (locked)" : "");
        std::printf("\nMobiles: ");
        for (const auto& m : info.mobiles)
            std::printf("%s IMEI %s%s  ", m.mobileNo.c_str(), m.imeiNo.empty() ? "(any, bound at first sign-in)" : m.imeiNo.c_str(),
                        m.locked ? " (locked)" : "");
        std::printf("\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvandel-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
