#include "CompanyFileReads.h"

#include <QSocketNotifier>
#include <QTimer>

#include "platform/db/access/MirrorImport.h"

namespace orv {

namespace {

// How often the reads' time and memory bounds, the free slots and the waiting phones are
// looked at.
constexpr int kTickMs = 50;
// Reads a request waits for before it goes on with what there is.
constexpr int kRounds = 3;

}  // namespace

struct CompanyFileReads::Read {
    std::unique_ptr<db::MirrorImport> import;
    std::unique_ptr<QSocketNotifier> notifier;
    int attempt = 0;  // the try the notifier watches
};

CompanyFileReads::CompanyFileReads(QObject* parent) : QObject(parent), bounds_(new QTimer(this)) {
    bounds_->setInterval(kTickMs);
    connect(bounds_, &QTimer::timeout, this, &CompanyFileReads::Tick);
}

CompanyFileReads::~CompanyFileReads() = default;

bool CompanyFileReads::WaitFor(std::vector<CompanyFile> files, const std::string& mirrorFolder,
                               std::function<bool()> present, std::function<void()> resume) {
    // In the list first: its reads are started because it wants them.
    waiters_.push_back(Waiter{std::move(files), mirrorFolder, std::move(present), std::move(resume), 1});
    if (StartReads(waiters_.back().files, mirrorFolder, false)) return true;
    waiters_.pop_back();
    return false;
}

bool CompanyFileReads::Queued(const std::string& file) const {
    for (const auto& [path, job] : queued_)
        if (path == file) return true;
    return false;
}

bool CompanyFileReads::UnderWay(const std::vector<CompanyFile>& files) const {
    for (const CompanyFile& file : files)
        if (reads_.count(file.path) || Queued(file.path)) return true;
    return false;
}

bool CompanyFileReads::StartReads(const std::vector<CompanyFile>& files, const std::string& mirrorFolder,
                                  bool roundsSpent) {
    for (const CompanyFile& file : files) {
        if (reads_.count(file.path) || Queued(file.path)) continue;
        std::optional<db::MirrorJob> job = db::AccessMirror::Needed(file.path, file.state, mirrorFolder);
        // A file that keeps changing is served from the copy it has.
        if (!job || (roundsSpent && db::AccessMirror::HasCopy(*job))) continue;
        queued_.emplace_back(file.path, std::move(*job));
    }
    StartQueued();
    if (!bounds_->isActive() && !(reads_.empty() && queued_.empty())) bounds_->start();
    return UnderWay(files);
}

bool CompanyFileReads::Wanted(const std::string& file) const {
    for (const Waiter& waiter : waiters_) {
        if (!waiter.Present()) continue;
        for (const CompanyFile& f : waiter.files)
            if (f.path == file) return true;
    }
    return false;
}

void CompanyFileReads::StartQueued() {
    while (!queued_.empty() && db::MirrorImport::SlotFree()) {
        auto [file, job] = std::move(queued_.front());
        queued_.pop_front();
        if (Wanted(file)) Start(file, std::move(job));
    }
}

// A program that cannot be started ends the read at once (its failure remembered, so that
// opening the file says so).
void CompanyFileReads::Start(const std::string& file, db::MirrorJob job) {
    auto read = std::make_unique<Read>();
    read->import = std::make_unique<db::MirrorImport>(std::move(job));
    if (!read->import->Start()) return;
    Watch(file, *read);
    reads_[file] = std::move(read);
}

void CompanyFileReads::Watch(const std::string& file, Read& read) {
    if (read.notifier) {
        // Possibly the very notifier whose signal runs now: let go of it once that is over.
        read.notifier->setEnabled(false);
        read.notifier.release()->deleteLater();
    }
    read.attempt = read.import->Job().attempt;
    read.notifier = std::make_unique<QSocketNotifier>(read.import->Descriptor(), QSocketNotifier::Read);
    connect(read.notifier.get(), &QSocketNotifier::activated, this, [this, file] { OnReadable(file); });
}

void CompanyFileReads::OnReadable(const std::string& file) {
    const auto it = reads_.find(file);
    if (it == reads_.end()) return;
    Read& read = *it->second;
    if (!read.import->OnReadable()) {
        if (read.import->Job().attempt != read.attempt) Watch(file, read);  // changed while read: read again
        return;
    }
    read.notifier->setEnabled(false);
    read.notifier.release()->deleteLater();
    reads_.erase(it);
    StartQueued();
    if (reads_.empty() && queued_.empty()) bounds_->stop();
    ResumeReady();
}

void CompanyFileReads::Tick() {
    for (auto& [file, read] : reads_) read->import->CheckBounds();
    StartQueued();
    if (reads_.empty() && queued_.empty()) bounds_->stop();
    ResumeReady();
}

void CompanyFileReads::ResumeReady() {
    std::vector<std::function<void()>> ready;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        // A phone that has left waits for nothing: its request's row says it got no answer.
        if (!it->Present()) {
            ready.push_back(std::move(it->resume));
            it = waiters_.erase(it);
            continue;
        }
        if (UnderWay(it->files)) {
            ++it;
            continue;
        }
        // A file changed again since its read: read again, within the rounds a request waits;
        // after them only a file without any copy is read again.
        for (CompanyFile& file : it->files) file.state = fs::FileIdentity::Of(file.path);
        if (StartReads(it->files, it->mirrorFolder, it->rounds >= kRounds)) {
            ++it->rounds;
            ++it;
            continue;
        }
        ready.push_back(std::move(it->resume));
        it = waiters_.erase(it);
    }
    for (auto& resume : ready) resume();
}

}  // namespace orv
