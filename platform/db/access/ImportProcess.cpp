#include "ImportProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/db/DbError.h"

extern char** environ;

namespace orv::db {

namespace {

// A sound import needs a few MB; a reader gone in circles on a damaged file is ended before it
// crowds the machine.
constexpr long long kImportMemory = 256LL << 20;
// The descriptor on which the program writes its error ("number:description").
constexpr int kErrorFd = 3;
// The import program's priority below its caller's: phones are answered first.
constexpr int kNiceness = 10;

// Set before main by some programs: kept where it is made on first use.
std::mutex& ProgramMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& ProgramPath() {
    static std::string path;
    return path;
}

std::string OwnFolderProgram() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::path() : self.parent_path()) / "orvandel-import").string();
}

// Resident memory of a process in bytes, from /proc (-1 when it cannot be read).
long long ResidentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[128];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    unsigned long long total = 0, resident = 0;
    if (std::sscanf(buf, "%llu %llu", &total, &resident) != 2) return -1;
    return static_cast<long long>(resident) * ::sysconf(_SC_PAGESIZE);
}

RuntimeError Damaged(const std::string& path) {
    return RuntimeError(dberr::CannotOpen, "The Access file '" + path + "' is damaged and cannot be read.");
}

// Signals with which a reader ends on its own over bad bytes, as against being ended.
bool CrashSignal(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT || signal == SIGFPE || signal == SIGILL;
}

}  // namespace

void ImportProcess::SetProgram(const std::string& path) {
    std::lock_guard lock(ProgramMutex());
    ProgramPath() = path;
}

std::string ImportProcess::Program() {
    std::lock_guard lock(ProgramMutex());
    if (ProgramPath().empty()) ProgramPath() = OwnFolderProgram();
    return ProgramPath();
}

ImportProcess::ImportProcess(const std::string& source, const std::string& target, std::uintmax_t size)
    : source_(source), seconds_(static_cast<unsigned>(60 + size / (1 << 20))) {
    const std::string path = Program();
    const auto cannotStart = [&](int error) {
        return RuntimeError(dberr::EngineError, "The program that reads Access files, '" + path +
                                                    "', cannot be started: " + std::strerror(error) + ".");
    };
    if (::access(path.c_str(), X_OK) != 0) throw cannotStart(errno);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw cannotStart(errno);
    // The write end goes to the program as descriptor 3; above it here, so that the move to 3
    // is a real one (it clears close-on-exec).
    const int writeEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[1]);
    if (writeEnd < 0) {
        const int error = errno;
        ::close(fds[0]);
        throw cannotStart(error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The reader's own complaints about a damaged file go nowhere.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, kErrorFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kErrorFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string limit = std::to_string(seconds_);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(source.c_str()),
                    const_cast<char*>(target.c_str()), const_cast<char*>(limit.c_str()), nullptr};
    const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(writeEnd);
    if (rc != 0) {
        ::close(fds[0]);
        pid_ = -1;
        throw cannotStart(rc);
    }
    fd_ = fds[0];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Set here, whatever the program is (a wrapper included); a refusal leaves it as it is.
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), std::min(own + kNiceness, 19));
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
}

ImportProcess::~ImportProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (fd_ >= 0) ::close(fd_);
}

bool ImportProcess::Read() {
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            if (message_.size() < 4096) message_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n == 0 || errno != EAGAIN;
    }
}

void ImportProcess::CheckBounds() {
    if (pid_ <= 0 || !endedFor_.empty()) return;
    if (std::chrono::steady_clock::now() > deadline_)
        endedFor_ = "ran past its time limit of " + std::to_string(seconds_) + " s";
    else if (ResidentBytes(pid_) > kImportMemory)
        endedFor_ = "took more than " + std::to_string(kImportMemory >> 20) + " MB of memory";
    if (!endedFor_.empty()) ::kill(pid_, SIGKILL);
}

ImportFailure ImportProcess::NotStarted(const RuntimeError& e) {
    std::string what = e.Description();
    if (!what.empty() && what.back() == '.') what.pop_back();
    if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z') what[0] = static_cast<char>(what[0] - 'A' + 'a');
    return ImportFailure{e, false, "the import program could not be started", what};
}

std::optional<ImportFailure> ImportProcess::Finish() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && endedFor_.empty()) return std::nullopt;
    // Not the file's verdict: what happened, in the run log's words (about "it") and the phone's.
    const auto notTheFile = [&](const std::string& happened) {
        return ImportFailure{Damaged(source_), false, "it " + happened, "the import program " + happened};
    };
    if (!endedFor_.empty()) return notTheFile(endedFor_);
    const std::size_t colon = message_.find(':');
    if (colon != std::string::npos && colon > 0) {
        const long number = std::strtol(message_.c_str(), nullptr, 10);
        std::string description = message_.substr(colon + 1);
        if (number != 0 && !description.empty()) return ImportFailure{RuntimeError(number, description), true, "", ""};
    }
    if (WIFSIGNALED(status) && CrashSignal(WTERMSIG(status))) return ImportFailure{Damaged(source_), true, "", ""};
    if (WIFSIGNALED(status)) return notTheFile("was ended by signal " + std::to_string(WTERMSIG(status)));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kOutOfMemory) return notTheFile("ran out of memory");
    return notTheFile("ended with exit code " + std::to_string(code) + " without a message");
}

}  // namespace orv::db
