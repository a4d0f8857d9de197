#pragma once
// The real OrvandelMobileClient program run on a demo installation of its own, for the
// benchmarks that measure it (or what it writes) from outside.
#include <QProcess>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/Installation.h"

namespace orv::bench {

// The app-version download the program makes as it starts, served from a thread of its own.
class VersionServer {
public:
    VersionServer();
    ~VersionServer();
    VersionServer(const VersionServer&) = delete;
    VersionServer& operator=(const VersionServer&) = delete;
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// One for the whole benchmark program.
VersionServer& Versions();

// A demo installation whose program folder holds the program and a settings file that allows
// `mobiles` mobiles (MobileOf(0) on) on a free port, the server started with it.
struct ProgramInstallation {
    demo::InstallationInfo info;
    std::uint16_t port = 0;
};

// The mobile number of the i-th allowed mobile.
std::string MobileOf(int i);

// The request frame of the i-th mobile: a sign-in for "Login", else the action for the current
// company as ADMIN, with the extra members given.
std::string RequestOf(int mobile, const std::string& action, const ProgramInstallation& in,
                      const std::vector<std::pair<std::string, std::string>>& more = {});

// Writes the installation into folder (emptied first) with the program taken from
// clientProgram.
ProgramInstallation PrepareProgram(const std::string& folder, int scale, int mobiles, const std::string& clientProgram);

// The program started offscreen on an installation, listening when the constructor returns,
// ended (as the user ends it) when this goes.
class RunningProgram {
public:
    explicit RunningProgram(const ProgramInstallation& in);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    qint64 Pid() const { return process_.processId(); }
    std::uint16_t Port() const { return port_; }

private:
    QProcess process_;
    std::uint16_t port_;
};

}  // namespace orv::bench
