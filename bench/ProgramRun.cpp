/*
 * Makes a demo installation with the client program copied in, its settings set to a free port,
 * automatic start and a list of mobiles, and its ini pointing at a small local HTTP server for the
 * app versions. RunningProgram then starts that program with no window and waits until it answers
 * a frame; RequestOf builds the frames sent to it. PrepareProgram comes before RunningProgram, and
 * the version server, made on the first PrepareProgram, stays up until the process exits.
 */
#include "ProgramRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcessEnvironment>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/json/Json.h"

#include "platform/fs/Fs.h"
#include "tests/server/BlockingClient.h"

namespace orv::bench {

namespace {
using SteadyClock = std::chrono::steady_clock;

// A port nobody listens on now.
std::uint16_t FreePort() {
    // Binding port 0 lets the system pick a free port. The socket is closed before returning, so
    // the port is only free at this moment.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    return ntohs(addr.sin_port);
}
}  // namespace

// Listens on loopback on a port the system picks; the thread answers one connection at a time
// until the socket is shut down.
VersionServer::VersionServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t size = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
        for (int peer; (peer = ::accept(fd_, nullptr, nullptr)) >= 0;) {
            std::string request;
            char buf[4096];
            // Reads until the blank line that ends the headers, or until the peer closes; any body
            // is ignored.
            for (ssize_t n; request.find("\r\n\r\n") == std::string::npos && (n = ::recv(peer, buf, sizeof buf, 0)) > 0;)
                request.append(buf, static_cast<std::size_t>(n));
            // The body is the two lines of versions, 40 bytes, which is the Content-Length given;
            // changing the lines means changing it too.
            const std::string page = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n"
                                     "AndroidVersion=2.4.0\r\niOSVersion=2.4.0\r\n";
            ::send(peer, page.data(), page.size(), MSG_NOSIGNAL);
            ::close(peer);
        }
    });
}

// Shutting the socket down makes accept fail, which ends the thread's loop before the join.
VersionServer::~VersionServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
}

// One version server for the process, started on first use.
VersionServer& Versions() {
    static VersionServer server;
    return server;
}

std::string RequestOf(int mobile, const std::string& action, const ProgramInstallation& in,
                      const std::vector<std::pair<std::string, std::string>>& more) {
    JsonObject request;
    request.AppendString("Action", action);
    request.AppendString("MobileNo", MobileOf(mobile));
    request.AppendString("IMEINo", "IMEI" + std::to_string(mobile));
    // A Login carries only the mobile and its IMEI; every other action adds the supervisor, the
    // password from the installation and the current company's folder. The extra fields are
    // appended after these, without replacing any.
    if (action != "Login") {
        request.AppendString("UserID", "ADMIN");
        request.AppendString("Password", in.info.User("ADMIN").password);
        request.AppendString("FolderName", in.info.Company(demo::CompanyRole::Current).folder);
    }
    for (const auto& [name, value] : more) request.AppendString(name, value);
    return request.Emit() + "<EOF>";
}

std::string MobileOf(int i) { return "99000" + std::to_string(10000 + i); }

// Whatever is already in the folder is removed first, and a copied program already there is
// replaced.
ProgramInstallation PrepareProgram(const std::string& folder, int scale, int mobiles, const std::string& clientProgram) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ProgramInstallation in;
    in.info = demo::WriteInstallation(folder, scale, 5);
    const std::string program = in.info.programFolder + "/OrvandelMobileClient";
    QFile::remove(QString::fromStdString(program));
    QFile::copy(QString::fromStdString(clientProgram), QString::fromStdString(program));
    fs::WriteText(in.info.programFolder + "/OrvandelMobileClient.ini",
                  "[General]\nAppVersionBaseUrl=" + Versions().BaseUrl() + "\n");
    in.port = FreePort();
    auto settings = nlohmann::ordered_json::parse(fs::ReadText(in.info.settingsFilePath));
    settings["StaticIP"] = true;
    settings["AutoStart"] = true;
    settings["LocalPort"] = std::to_string(in.port);
    settings["Mobiles"] = nlohmann::ordered_json::array();
    // One entry per mobile, numbered 0 to mobiles - 1 with the same numbers that MobileOf gives
    // and RequestOf sends.
    for (int i = 0; i < mobiles; ++i) settings["Mobiles"].push_back({MobileOf(i), "", nlohmann::ordered_json::array(), 0, ""});
    fs::WriteText(in.info.settingsFilePath, settings.dump(2));
    return in;
}

// Polls with an empty frame every 50 milliseconds until an exchange succeeds or 120 seconds pass;
// the constructor returns in either case.
RunningProgram::RunningProgram(const ProgramInstallation& in) : port_(in.port) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QString::fromStdString(in.info.programFolder + "/OrvandelMobileClient"), {});
    process_.waitForStarted();
    std::string answer;
    const auto until = SteadyClock::now() + std::chrono::seconds(120);
    while (!test::Exchange(port_, "{}<EOF>", answer, 5) && SteadyClock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Asks the program to end, waits up to 60 seconds, then kills it and waits for it to finish.
RunningProgram::~RunningProgram() {
    process_.terminate();
    if (!process_.waitForFinished(60000)) process_.kill();
    process_.waitForFinished();
}

}  // namespace orv::bench
