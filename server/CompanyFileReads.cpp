#include "CompanyFileReads.h"

#include <QSocketNotifier>
#include <QTimer>

#include "platform/RuntimeError.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/db/access/ImportProcess.h"

namespace orv {

namespace {

// How often the reads' time and memory bounds are looked at.
constexpr int kBoundsMs = 50;
// Reads a request waits for before it goes on with what there is.
constexpr int kRounds = 3;

}  // namespace

struct CompanyFileReads::Read {
    db::MirrorJob job;
    std::unique_ptr<db::ImportProcess> process;
    std::unique_ptr<QSocketNotifier> notifier;
};

CompanyFileReads::CompanyFileReads(QObject* parent) : QObject(parent), bounds_(new QTimer(this)) {
    bounds_->setInterval(kBoundsMs);
    connect(bounds_, &QTimer::timeout, this, &CompanyFileReads::CheckBounds);
}

CompanyFileReads::~CompanyFileReads() = default;

bool CompanyFileReads::WaitFor(std::vector<CompanyFile> files, const std::string& mirrorFolder,
                               std::function<void()> resume) {
    if (!StartReads(files, mirrorFolder)) return false;
    waiters_.push_back(Waiter{std::move(files), mirrorFolder, std::move(resume), 1});
    return true;
}

bool CompanyFileReads::UnderWay(const std::vector<CompanyFile>& files) const {
    for (const CompanyFile& file : files)
        if (reads_.count(file.path)) return true;
    return false;
}

bool CompanyFileReads::StartReads(const std::vector<CompanyFile>& files, const std::string& mirrorFolder) {
    for (const CompanyFile& file : files) {
        if (reads_.count(file.path)) continue;
        std::optional<db::MirrorJob> job = db::AccessMirror::Needed(file.path, file.state, mirrorFolder);
        if (!job) continue;
        auto read = std::make_unique<Read>();
        read->job = std::move(*job);
        Start(file.path, std::move(read));
    }
    return UnderWay(files);
}

// Starts the import of read's job; a program that cannot be started ends the read at once
// (its failure remembered, so that opening the file says so).
void CompanyFileReads::Start(const std::string& file, std::unique_ptr<Read> read) {
    for (;;) {
        try {
            read->process = std::make_unique<db::ImportProcess>(
                read->job.source, read->job.temp, static_cast<std::uintmax_t>(read->job.identity.size));
            break;
        } catch (const RuntimeError& e) {
            try {
                if (db::AccessMirror::Finish(read->job, db::ImportProcess::NotStarted(e))) return;
            } catch (const RuntimeError&) {
                return;  // the file is gone: opening it says so
            }
        }
    }
    read->notifier = std::make_unique<QSocketNotifier>(read->process->Descriptor(), QSocketNotifier::Read);
    connect(read->notifier.get(), &QSocketNotifier::activated, this, [this, file] { OnReadable(file); });
    reads_[file] = std::move(read);
    if (!bounds_->isActive()) bounds_->start();
}

void CompanyFileReads::OnReadable(const std::string& file) {
    const auto it = reads_.find(file);
    if (it == reads_.end() || !it->second->process->Read()) return;
    std::unique_ptr<Read> read = std::move(it->second);
    reads_.erase(it);
    read->notifier.reset();
    const std::optional<db::ImportFailure> failure = read->process->Finish();
    read->process.reset();
    bool done = true;
    try {
        done = db::AccessMirror::Finish(read->job, failure);
    } catch (const RuntimeError&) {
        // The file is gone: opening it says so.
    }
    if (!done) Start(file, std::move(read));  // changed while it was read: read it again
    if (reads_.empty()) bounds_->stop();
    ResumeReady();
}

void CompanyFileReads::CheckBounds() {
    for (auto& [file, read] : reads_) read->process->CheckBounds();
}

void CompanyFileReads::ResumeReady() {
    std::vector<std::function<void()>> ready;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (UnderWay(it->files)) {
            ++it;
            continue;
        }
        // A file changed again since its read: read again, within the rounds a request waits.
        if (it->rounds < kRounds) {
            for (CompanyFile& file : it->files) file.state = fs::FileIdentity::Of(file.path);
            if (StartReads(it->files, it->mirrorFolder)) {
                ++it->rounds;
                ++it;
                continue;
            }
        }
        ready.push_back(std::move(it->resume));
        it = waiters_.erase(it);
    }
    for (auto& resume : ready) resume();
}

}  // namespace orv
