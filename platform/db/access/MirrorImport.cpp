#include "MirrorImport.h"

#include <poll.h>
#include <sched.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "ImportProcess.h"

namespace orv::db {

namespace {

// How often a read that is waited for looks at its program's bounds.
constexpr int kPollMs = 50;

std::atomic<int> running{0};

}  // namespace

int MirrorImport::Slots() {
    // Looked up each time (one system call): the cores this thread may use can be changed.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return usable > 1 ? usable - 1 : 1;
}

bool MirrorImport::SlotFree() { return running.load() < Slots(); }

int MirrorImport::Running() { return running.load(); }

MirrorImport::MirrorImport(MirrorJob job) : job_(std::move(job)) { ++running; }

MirrorImport::~MirrorImport() {
    process_.reset();  // a program still running is ended and waited for
    if (!job_.temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(job_.temp, ec);
    }
    --running;
}

bool MirrorImport::Start() { return Try(); }

bool MirrorImport::Try() {
    while (!over_) {
        std::error_code ec;
        if (std::filesystem::exists(job_.mirror, ec)) {  // another read made it meanwhile
            over_ = true;
            return false;
        }
        try {
            process_ = std::make_unique<ImportProcess>(job_.source, job_.temp,
                                                       static_cast<std::uintmax_t>(job_.identity.size));
            return true;
        } catch (const RuntimeError& e) {
            EndTry(ImportProcess::NotStarted(e));
        }
    }
    return false;
}

int MirrorImport::Descriptor() const { return process_ ? process_->Descriptor() : -1; }

bool MirrorImport::OnReadable() {
    if (over_) return true;
    if (!process_ || !process_->Read()) return false;
    std::optional<ImportFailure> failure = process_->Finish();
    process_.reset();
    if (!EndTry(std::move(failure))) Try();
    return over_;
}

void MirrorImport::CheckBounds() {
    if (process_) process_->CheckBounds();
}

bool MirrorImport::EndTry(std::optional<ImportFailure> failure) {
    try {
        if (!AccessMirror::Finish(job_, failure)) return false;  // changed meanwhile: another try
        if (failure) failure_ = failure->error;
    } catch (const RuntimeError& e) {
        failure_ = e;  // the file gone, or the copy not stored
    }
    over_ = true;
    return true;
}

std::string MirrorImport::Run(fs::FileIdentity* madeFor) {
    if (!over_ && !process_) Try();
    while (!over_) {
        pollfd p{Descriptor(), POLLIN, 0};
        if (::poll(&p, 1, kPollMs) != 0) OnReadable();  // an error too: the read says what it is
        CheckBounds();
    }
    if (failure_) throw *failure_;
    if (madeFor) *madeFor = job_.identity;
    return job_.mirror;
}

}  // namespace orv::db
