#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "platform/db/access/AccessMirror.h"
#include "platform/fs/Fs.h"

class QTimer;

namespace orv {

// A database file a request opens (its local path) and its state as the request found it.
struct CompanyFile {
    std::string path;
    fs::FileIdentity state;
};

// The reads of company Access files into their copies that requests wait for, run by the
// import program while the event loop goes on: a request whose company file has no up-to-date
// copy waits here for it, and every other request is answered meanwhile. Nothing is imported
// on the event loop itself. A few reads run at once (db::MirrorImport::Slots), the others wait
// for a slot in the order they came, and a read that no waiting phone needs any more is not
// started. Waiting requests go on in the order they came, each once no read of its files is
// under way; a file changed again by then is read again first, a few times at most: then the
// request is answered from the file's newest complete copy, whatever state it was made for,
// and waits on only while the file has none. A request whose phone has left goes on at once
// (its answer is sent to no one) and starts no read.
class CompanyFileReads : public QObject {
    Q_OBJECT
public:
    explicit CompanyFileReads(QObject* parent = nullptr);
    ~CompanyFileReads() override;  // reads under way are ended; waiting requests are dropped

    // Whether a request that opens these database files (their copies kept in mirrorFolder)
    // must wait. If so, the reads they need are under way or queued, and resume is called once
    // they have ended, or as soon as present (whether the request's phone is still there to be
    // answered) says no.
    bool WaitFor(std::vector<CompanyFile> files, const std::string& mirrorFolder, std::function<bool()> present,
                 std::function<void()> resume);

    std::size_t ReadsUnderWay() const { return reads_.size(); }
    std::size_t ReadsQueued() const { return queued_.size(); }

private:
    struct Read;
    struct Waiter {
        std::vector<CompanyFile> files;
        std::string mirrorFolder;
        std::function<bool()> present;
        std::function<void()> resume;
        int rounds = 0;
        bool Present() const { return !present || present(); }
    };
    // Queues the reads that files need in the states given (when the rounds are spent, only
    // of files without any copy); true when any read of them is under way or queued.
    bool StartReads(const std::vector<CompanyFile>& files, const std::string& mirrorFolder, bool roundsSpent);
    bool UnderWay(const std::vector<CompanyFile>& files) const;
    bool Queued(const std::string& file) const;
    // Starts queued reads while a slot is free; those no waiting phone needs are dropped.
    void StartQueued();
    bool Wanted(const std::string& file) const;
    void Start(const std::string& file, db::MirrorJob job);
    void Watch(const std::string& file, Read& read);
    void OnReadable(const std::string& file);
    void Tick();
    void ResumeReady();

    std::map<std::string, std::unique_ptr<Read>> reads_;     // running, by the file's local path
    std::list<std::pair<std::string, db::MirrorJob>> queued_;  // waiting for a slot, in the order they came
    std::list<Waiter> waiters_;                               // in the order they came
    QTimer* bounds_;
};

}  // namespace orv
