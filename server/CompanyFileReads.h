#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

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
// copy waits here for it, and every other request is answered meanwhile. Waiting requests go on
// in the order they came, each once no read of its files is under way; a file changed again by
// then is read again first (a few times at most, as a file that keeps changing is served from
// its last copy).
class CompanyFileReads : public QObject {
    Q_OBJECT
public:
    explicit CompanyFileReads(QObject* parent = nullptr);
    ~CompanyFileReads() override;  // reads under way are ended; waiting requests are dropped

    // Whether a request that opens these database files (their copies kept in mirrorFolder)
    // must wait. If so, the reads they need are under way and resume is called once they have
    // ended.
    bool WaitFor(std::vector<CompanyFile> files, const std::string& mirrorFolder, std::function<void()> resume);

    std::size_t ReadsUnderWay() const { return reads_.size(); }

private:
    struct Read;
    struct Waiter {
        std::vector<CompanyFile> files;
        std::string mirrorFolder;
        std::function<void()> resume;
        int rounds = 0;
    };
    // Starts the reads that files need in the states given; true when any read of them is
    // under way.
    bool StartReads(const std::vector<CompanyFile>& files, const std::string& mirrorFolder);
    bool UnderWay(const std::vector<CompanyFile>& files) const;
    void Start(const std::string& file, std::unique_ptr<Read> read);
    void OnReadable(const std::string& file);
    void CheckBounds();
    void ResumeReady();

    std::map<std::string, std::unique_ptr<Read>> reads_;  // by the file's local path
    std::list<Waiter> waiters_;                           // in the order they came
    QTimer* bounds_;
};

}  // namespace orv
