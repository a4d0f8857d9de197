#pragma once
// The import program behind a shell script of the test's, for as long as this lives: the
// script notes each run (the Access file it was given) and does what the test says, then
// becomes the real program (exec, the same process).
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/access/ImportProcess.h"

namespace orv::test {

class WrappedImport {
public:
    WrappedImport(const std::string& folder, const std::string& before)
        : runs_(folder + "/import-runs-" + std::to_string(++made_)), previous_(db::ImportProcess::Program()) {
        const std::string script = folder + "/wrapped-import-" + std::to_string(made_);
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << runs_ << "'\n"
                              << before << "\nexec '" << previous_ << "' \"$@\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        db::ImportProcess::SetProgram(script);
    }
    ~WrappedImport() { db::ImportProcess::SetProgram(previous_); }
    WrappedImport(const WrappedImport&) = delete;
    WrappedImport& operator=(const WrappedImport&) = delete;

    // The Access files of the runs so far, in the order they began.
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        std::ifstream in(runs_);
        for (std::string line; std::getline(in, line);) runs.push_back(line);
        return runs;
    }
    const std::string& Real() const { return previous_; }

private:
    static inline std::atomic<int> made_{0};
    std::string runs_, previous_;
};

}  // namespace orv::test
