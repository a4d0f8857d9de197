#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QObject>

class QTimer;

namespace orv {

class WaitingRowsFile;

namespace db {
class Connection;
class Command;
}  // namespace db

// The writing side of the request-log database: one connection kept open while the
// program runs (write-ahead log, so the viewer reads beside it and a commit needs no
// flush), with its insert and update prepared once. Rows are written at once, on the
// caller's thread, before the answer leaves; while another process holds the write lock
// they wait in a file of their own beside the log (WaitingRowsFile), in order, and a timer
// moves them in once the lock has cleared, so the caller never waits on the lock and no row
// is lost, neither at a stop nor in a crash: what a run leaves there is moved in by the next.
// Only when that file cannot be written either do rows wait in memory; a file found damaged is
// set aside and what can still be read of it is moved in (WaitingRowsFile). The move goes in
// steps of at most kMoveBytes and about kMoveMs, each from the event loop, so that the requests
// in between are answered.
//
// Copying the write-ahead log into the database (a checkpoint: two flushes to disk) is left
// to a thread of its own, after every kCheckpointRows rows and a second after the last one,
// so that no request waits on the disk; the writer's connection copies the log itself only
// once it has grown past kBackstopPages (that thread held up).
//
// A row's RequestID is given out when it is stored: the next number after the highest in
// the file (rows are never deleted).
//
// Grouped (the server, which holds each answer until its row is stored): the rows of the
// batches that end within one pass of the event loop are kept and stored together, in one
// transaction, as the pass ends (or at Commit); Committed follows, also when the rows had
// to wait for a lock, and the answers may leave.
class RequestLogWriter : public QObject {
    Q_OBJECT
public:
    // A text several owners hold without a copy (an answer: its row and the frame that sends
    // it), of which the first size bytes count.
    struct SharedText {
        std::shared_ptr<const std::string> text;
        std::size_t size = 0;
        std::string_view View() const { return text ? std::string_view(*text).substr(0, size) : std::string_view(); }
    };
    struct Request {
        double time = 0;  // serial date, whole seconds
        std::string action, mobileNo, userID, folderName, ipAddress, json;
        // The answer: given while the row was held (Batch), it is written with the row.
        bool answered = false;
        double answerTime = 0;
        SharedText answer;
    };
    enum class Failed { Insert, Update };
    // A row on its way to the log: a new row, or (Update) the answer of one given out before.
    struct Row {
        Failed kind;
        std::int32_t id;
        Request request;  // Update: answerTime and answer only
        bool numbered = true;  // false: given while the file's numbers were unknown
        bool kept = false;     // read back from the waiting file: a crash may have come after its move
        bool final = false;    // numbered at an earlier move: id is its number in the log
    };
    // What a waiting row counts towards the bound.
    static std::size_t BytesOf(const Row& row);
    // A row that could not be stored (not a lock): which statement, number, description.
    using FailureReport = std::function<void(Failed, long number, const std::string& description)>;

    // bound: see Full.
    RequestLogWriter(std::string file, FailureReport report, std::size_t bound = kWaitingBound,
                     QObject* parent = nullptr);
    // Rows still waiting get a last, bounded chance to be written.
    ~RequestLogWriter() override;

    // The new row's RequestID, or -1 when the database cannot be opened or the row was
    // refused (reported). A row that a lock keeps out waits, also before the file could be
    // read at all: it then gets its number as it is written, after the rows there.
    std::int32_t Insert(Request request);
    void Update(std::int32_t requestID, double time, SharedText answer);

    // One request from its arrival to its answer: its row is held and written once, as the
    // batch ends, with its answer when that came meanwhile (one write to the database per
    // request instead of two); a request refused or failed before its answer is written
    // without one. The batch ends before control returns to the event loop, which is where
    // the answer leaves.
    class Batch {
    public:
        explicit Batch(RequestLogWriter& writer) : writer_(writer) { ++writer_.batches_; }
        ~Batch() {
            if (--writer_.batches_ == 0) writer_.WriteHeld();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RequestLogWriter& writer_;
    };

    void SetGrouped(bool grouped) { grouped_ = grouped; }
    // A row of a batch not yet stored (or set waiting for a lock).
    bool Uncommitted() const { return held_.has_value() || !group_.empty(); }
    // Stores the kept rows of the pass (those a lock stops wait), then says Committed.
    void Commit();

    // Rows waiting for a lock to clear (in the waiting file or, failing that, in memory), and
    // their bytes.
    std::size_t Waiting() const;
    std::size_t WaitingBytes() const;
    // Whether rows wait for a lock (and new ones queue behind them).
    bool RowsWait() const { return HasWaiting(); }
    // The file where waiting rows are kept.
    const std::string& WaitingFile() const;
    // Past this many waiting bytes the writer is full (FullChanged): its owner reads no new
    // requests until the rows have been written, so that what waits stays bounded and still
    // no row is lost.
    bool Full() const;
    // Bytes that may still join the waiting rows before the bound (0 when full), counting the
    // rows of the pass; unbounded while no row waits.
    std::size_t Room() const;
    void SetWaitingBound(std::size_t bytes);
    std::size_t WaitingBound() const { return bound_; }
    static constexpr std::size_t kWaitingBound = std::size_t{64} << 20;
    // The bytes of waiting rows one step of their move reads back and writes (at least one row):
    // at most kMoveBytes, fewer when a step of them takes longer than kMoveMs, down to kMinMoveBytes.
    static constexpr std::size_t kMoveBytes = std::size_t{256} << 10;
    static constexpr std::size_t kMinMoveBytes = std::size_t{64} << 10;
    static constexpr double kMoveMs = 5;
    // Tries the waiting rows now, waiting up to waitMs for a lock; true when none is left.
    bool Flush(int waitMs);
    // What a stop leaves behind.
    struct Left {
        std::size_t kept = 0;        // in the waiting file for the next run, counted there
        std::size_t lost = 0;        // could be kept neither in the log nor in the waiting file
        std::size_t unreadable = 0;  // in the waiting file, which cannot be read now
        std::string error;           // why (lost or unreadable)
        std::vector<std::string> notices;  // run-log lines not yet said
    };
    // At the end of the run: the rows of the pass are stored or kept, the waiting ones get a
    // last, bounded chance.
    Left Stop();

    static constexpr int kRetryMs = 100;

signals:
    void FullChanged(bool full);
    void Committed();
    // A line for the run log: rows began to wait for a lock, rows were moved in afterwards.
    void Notice(const std::string& text);
    // Waiting rows have been moved into the log (more may follow): Room may have grown.
    void Moved();

public:
    static constexpr int kCheckpointRows = 256;
    static constexpr int kBackstopPages = 10000;

private:
    enum class Outcome { Written, Locked, Refused };
    // Written: the connection is open.
    Outcome EnsureOpen(Failed kind);
    void Close();
    // Writes the waiting rows in order until none is left or a lock stops it.
    void Drain();
    // Writes one row; a refusal has been reported.
    Outcome Write(const Row& row);
    // Writes the rows from the front in one transaction until a lock stops them; returns
    // how many are done (written, or refused and reported).
    // prepare runs within the transaction, before the first row.
    template <class Rows>  // the waiting rows, or those of a pass
    std::size_t WriteTogether(const Rows& rows, const std::function<void()>& prepare = nullptr);
    // Writes one row on the open connection.
    Outcome Store(const Row& row);
    // Rows that wait (those from `from` on): kept in the waiting file (or in memory), the timer
    // set to try again.
    void Wait(std::vector<Row>& rows, std::size_t from);
    void Wait(Row row);
    bool HasWaiting() const;
    // Whether another program's write lock is gone (probed without a row).
    bool CanWrite();
    // Says FullChanged when Full has turned.
    void TellFull();
    // One step of the move: Done when no row waits any more.
    enum class Step { Done, Moved, Locked };
    Step MoveStep();
    Step MoveFront();
    std::size_t moveBytes_ = kMoveBytes;  // of the next step
    // Moves rows of the waiting file into the log, at most moveBytes_ of them.
    Step MoveKept();
    // The waiting file cannot be read (or written): it is set aside, what can be read of it
    // kept anew, and the run log told how many rows that concerns.
    void SetAsideKept(const std::exception& e);
    // Keeps rows in the waiting file, a damaged file set aside first; false (told) when they
    // could not be kept there.
    bool Keep(const std::vector<Row>& rows, std::size_t from);
    // A kept row that is in the log already (its move was not yet forgotten when a run ended).
    bool AlreadyStored(const Row& row);
    void Written();
    void WriteHeld();
    void Checkpoints();  // the checkpoint thread

    std::string file_;
    FailureReport report_;
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Command> insert_, insertUnnumbered_, insertAnswered_, insertUnnumberedAnswered_, update_;
    unsigned long long device_ = 0, inode_ = 0;
    std::int32_t nextID_ = 1;
    bool numbersKnown_ = false;  // the file has been read once
    std::map<std::int32_t, std::int32_t> renumbered_;  // given out -> stored, where another writer took a number
    std::deque<Row> queue_;
    std::size_t queueBytes_ = 0, bound_ = kWaitingBound;
    std::size_t groupBytes_ = 0;  // the rows of the pass
    bool toldFull_ = false;
    void Dequeue();
    std::unique_ptr<WaitingRowsFile> kept_;
    bool told_ = false;        // the rows' waiting has been told
    bool toldUnkept_ = false;  // that rows wait in memory has been told
    std::vector<std::string> notices_;  // to be said from the event loop
    std::size_t moved_ = 0;    // kept rows moved in since then
    bool stopped_ = false;
    std::optional<Row> held_;  // the row of the open batch
    int batches_ = 0;
    bool grouped_ = false;
    std::vector<Row> group_;  // rows of the batches of this pass
    QTimer* retry_;
    QTimer* commit_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    int unchecked_ = 0;  // rows written since the last checkpoint
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace orv
