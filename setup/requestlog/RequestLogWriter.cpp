#include "RequestLogWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include <QTimer>

#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "setup/requestlog/WaitingRowsFile.h"

namespace orv {

RequestLogWriter::RequestLogWriter(std::string file, FailureReport report, std::size_t bound, QObject* parent)
    : QObject(parent),
      file_(std::move(file)),
      report_(std::move(report)),
      bound_(bound),
      kept_(std::make_unique<WaitingRowsFile>(WaitingRowsFile::BesideLog(file_))),
      retry_(new QTimer(this)),
      commit_(new QTimer(this)) {
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &RequestLogWriter::Drain);
    // A timer of no delay runs once the events at hand (the pass) have been handled.
    commit_->setSingleShot(true);
    connect(commit_, &QTimer::timeout, this, &RequestLogWriter::Commit);
    checkpointer_ = std::thread([this] { Checkpoints(); });
    // Rows an earlier run left waiting go in first, in their order, from the event loop.
    try {
        kept_->OpenExisting();
    } catch (const WaitingRowsFile::Error& e) {
        if (e.Damaged()) {
            SetAsideKept(e);
        } else {
            // Not to be opened now (no permission, not a file): it stays as it is, for a later start.
            notices_.push_back("Requests kept in " + kept_->Path() + " cannot be read. " +
                               ErrorNoSpacedDash(DescribeError(e)) + " They stay there for a later start.");
        }
    }
    if (HasWaiting()) {
        toldFull_ = Full();  // its owner asks at once
        nextID_ = kept_->HighestID() + 1;
        for (const Row& row : queue_) nextID_ = std::max(nextID_, row.id + 1);
    }
    if (HasWaiting() || !notices_.empty()) retry_->start(0);
}

RequestLogWriter::~RequestLogWriter() {
    WriteHeld();
    // Whoever took the reports may be gone by now.
    report_ = [](Failed, long number, const std::string& description) {
        std::fprintf(stderr, "OrvandelMobileClient: a request-log row could not be written: %ld - %s\n", number,
                     description.c_str());
    };
    if (!stopped_) {
        const Left left = Stop();
        if (left.kept > 0)
            std::fprintf(stderr, "OrvandelMobileClient: %zu request-log rows are kept in %s.\n", left.kept,
                         kept_->Path().c_str());
    }
    if (!queue_.empty())
        std::fprintf(stderr, "OrvandelMobileClient: %zu request-log rows could not be written or kept.\n", queue_.size());
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_one();
    checkpointer_.join();
    Close();  // the last connection: SQLite copies the log into the database as it closes
}

void RequestLogWriter::Written() {
    std::lock_guard lock(checkpointMutex_);
    if (++unchecked_ >= kCheckpointRows) checkpointWake_.notify_one();
}

void RequestLogWriter::Checkpoints() {
    std::unique_lock lock(checkpointMutex_);
    while (!stopping_) {
        checkpointWake_.wait_for(lock, std::chrono::seconds(1),
                                 [this] { return stopping_ || unchecked_ >= kCheckpointRows; });
        if (stopping_ || unchecked_ == 0) continue;
        unchecked_ = 0;
        lock.unlock();
        try {
            // A connection of its own each time, so that a file replaced meanwhile is followed.
            db::Connection connection;
            connection.Open(file_);
            connection.Checkpoint();
        } catch (const std::exception&) {
            // Nothing is lost: the log stays in its file, and the writer copies it past its bound.
        }
        lock.lock();
    }
}

void RequestLogWriter::Close() {
    insert_.reset();
    insertUnnumbered_.reset();
    insertAnswered_.reset();
    insertUnnumberedAnswered_.reset();
    update_.reset();
    connection_.reset();
}

RequestLogWriter::Outcome RequestLogWriter::EnsureOpen(Failed kind) {
    struct ::stat st {};
    const bool exists = ::stat(file_.c_str(), &st) == 0;
    // A file deleted or replaced under the open connection is opened again (or found missing),
    // so that no row goes to a file no one can see.
    if (connection_ && exists && st.st_dev == device_ && st.st_ino == inode_) return Outcome::Written;
    Close();
    try {
        auto connection = std::make_unique<db::Connection>();
        // Another program's lock is waited for by the rows, never by the caller.
        connection->Open(file_, 0);
        connection->UseWriteAheadLog();
        connection->SetAutoCheckpoint(kBackstopPages);
        db::Recordset rs;
        rs.Open("SELECT Max(RequestID) AS Highest FROM LogData", *connection);
        const Variant highest = rs.Field("Highest");
        const std::int32_t next = highest.IsNull() ? 1 : static_cast<std::int32_t>(highest.ToLong()) + 1;
        nextID_ = !HasWaiting() && group_.empty() ? next : std::max(nextID_, next);
        numbersKnown_ = true;
        auto prepare = [&](bool numbered, bool answered) {
            auto command = std::make_unique<db::Command>();
            command->Prepare(*connection,
                             std::string("INSERT INTO LogData (") + (numbered ? "RequestID, " : "") +
                                 "RequestDateTime, [Action], MobileNo, UserID, FolderName, IPAddress, RequestJSON" +
                                 (answered ? ", ResponseDateTime, ResponseJSON" : "") + ") VALUES (" +
                                 (numbered ? "?, " : "") + "?, ?, ?, ?, ?, ?, ?" + (answered ? ", ?, ?" : "") + ")");
            return command;
        };
        auto insert = prepare(true, false);
        auto unnumbered = prepare(false, false);
        auto insertAnswered = prepare(true, true);
        auto unnumberedAnswered = prepare(false, true);
        auto update = std::make_unique<db::Command>();
        update->Prepare(*connection, "UPDATE LogData SET ResponseDateTime = ?, ResponseJSON = ? WHERE RequestID = ?");
        struct ::stat opened {};
        ::stat(file_.c_str(), &opened);
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
        connection_ = std::move(connection);
        insert_ = std::move(insert);
        insertUnnumbered_ = std::move(unnumbered);
        insertAnswered_ = std::move(insertAnswered);
        insertUnnumberedAnswered_ = std::move(unnumberedAnswered);
        update_ = std::move(update);
        return Outcome::Written;
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        if (number == db::dberr::FileLocked) return Outcome::Locked;
        report_(kind, number, description);
        return Outcome::Refused;
    }
}

RequestLogWriter::Outcome RequestLogWriter::Write(const Row& row) {
    const Outcome open = EnsureOpen(row.kind);
    return open == Outcome::Written ? Store(row) : open;
}

RequestLogWriter::Outcome RequestLogWriter::Store(const Row& row) {
    const Request& r = row.request;
    try {
        if (row.kind == Failed::Update) {
            const auto renumbered = row.final ? renumbered_.end() : renumbered_.find(row.id);
            const std::int32_t id = renumbered == renumbered_.end() ? row.id : renumbered->second;
            update_->ExecuteInPlace({Variant::Date(r.answerTime), r.answer.View(), Variant::Long(id)});
            if (renumbered != renumbered_.end()) renumbered_.erase(renumbered);
            Written();
            return Outcome::Written;
        }
        // Every text goes into the file from where it lies: an answer may be megabytes long.
        const Variant id = Variant::Long(row.id), time = Variant::Date(r.time), answerTime = Variant::Date(r.answerTime);
        std::vector<db::ParamRef> values{id,          time,         r.action, r.mobileNo,
                                         r.userID,    r.folderName, r.ipAddress, r.json};
        if (r.answered) {
            values.emplace_back(answerTime);
            values.emplace_back(r.answer.View());
        }
        const auto unnumbered = [&] {
            values.erase(values.begin());
            (r.answered ? insertUnnumberedAnswered_ : insertUnnumbered_)->ExecuteInPlace(values);
            const auto stored = static_cast<std::int32_t>(connection_->LastInsertId());
            nextID_ = std::max(nextID_, stored + 1);
            // Only a row whose answer may still come is looked up again.
            if (stored != row.id && !r.answered && !grouped_) renumbered_[row.id] = stored;
            return stored;
        };
        if (!row.numbered) {
            unnumbered();
        } else {
            try {
                (r.answered ? insertAnswered_ : insert_)->ExecuteInPlace(values);
            } catch (const RuntimeError& e) {
                if (e.Number() != db::dberr::DuplicateKey) throw;
                // Moved in before a stop or crash that came before it was let go of: once is enough.
                if (row.kept && AlreadyStored(row)) return Outcome::Written;
                // Someone else wrote a row with this number: the row takes the next free one.
                unnumbered();
            }
        }
        Written();
        return Outcome::Written;
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        if (number == db::dberr::FileLocked) return Outcome::Locked;
        report_(row.kind, number, description);
        return Outcome::Refused;
    }
}

// One transaction for many rows: the pages they share (the table's last page, the index's,
// the counter's) are written once, and the write lock is taken once.
template <class Rows>
std::size_t RequestLogWriter::WriteTogether(const Rows& rows, const std::function<void()>& prepare) {
    auto oneByOne = [&](std::size_t done) {
        for (; done < rows.size(); ++done)
            if (Write(rows[done]) == Outcome::Locked) break;
        return done;
    };
    if (rows.empty()) return 0;
    if (rows.size() < 2 && !prepare) return oneByOne(0);
    switch (EnsureOpen(rows.front().kind)) {
    case Outcome::Written: break;
    case Outcome::Locked: return 0;
    case Outcome::Refused: return oneByOne(1);  // the first is refused (reported)
    }
    try {
        connection_->BeginWrite();
    } catch (const std::exception& e) {
        if (DescribeError(e).number == db::dberr::FileLocked) return 0;
        return oneByOne(0);
    }
    if (prepare) {
        try {
            prepare();
        } catch (const std::exception&) {
            try {
                connection_->RollbackWrite();
            } catch (const std::exception&) {
                Close();
            }
            return 0;  // tried again with the next step
        }
    }
    std::size_t done = 0;
    while (done < rows.size() && Store(rows[done]) != Outcome::Locked) ++done;
    try {
        connection_->CommitWrite();
        return done;
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        try {
            connection_->RollbackWrite();
        } catch (const std::exception&) {
            Close();  // opened afresh for the next row
        }
        if (number == db::dberr::FileLocked) return 0;
        for (std::size_t i = 0; i < done; ++i) report_(rows[i].kind, number, description);
        return done;
    }
}

std::size_t RequestLogWriter::BytesOf(const Row& row) {
    const Request& r = row.request;
    return sizeof(Row) + r.action.size() + r.mobileNo.size() + r.userID.size() + r.folderName.size() +
           r.ipAddress.size() + r.json.size() + r.answer.size;
}

bool RequestLogWriter::AlreadyStored(const Row& row) {
    const Request& r = row.request;
    db::Recordset rs;
    rs.Open("SELECT Count(*) AS N FROM LogData WHERE RequestID = ? AND RequestDateTime = ? AND IPAddress = ? AND "
            "RequestJSON = ?",
            *connection_, {Variant::Long(row.id), Variant::Date(r.time), Variant(r.ipAddress), Variant(r.json)});
    return rs.Field("N").ToLong() > 0;
}

std::size_t RequestLogWriter::Waiting() const { return kept_->Count() + queue_.size(); }

std::size_t RequestLogWriter::WaitingBytes() const { return kept_->Bytes() + queueBytes_; }

bool RequestLogWriter::HasWaiting() const { return kept_->Count() > 0 || !queue_.empty(); }

const std::string& RequestLogWriter::WaitingFile() const { return kept_->Path(); }

void RequestLogWriter::Wait(Row row) {
    std::vector<Row> rows;
    rows.push_back(std::move(row));
    Wait(rows, 0);
}

void RequestLogWriter::Wait(std::vector<Row>& rows, std::size_t from) {
    if (from >= rows.size()) return;
    if (!told_) {
        told_ = true;
        emit Notice("Request Log is locked by another program. Requests are kept in " + kept_->Path() +
                    " until it is free.");
    }
    // Behind rows kept in memory, a row stays in memory too: they go in in order.
    if (!queue_.empty() || !Keep(rows, from))
        for (std::size_t i = from; i < rows.size(); ++i) {
            queueBytes_ += BytesOf(rows[i]);
            queue_.push_back(std::move(rows[i]));
        }
    if (!retry_->isActive()) retry_->start(kRetryMs);
    TellFull();
}

bool RequestLogWriter::Keep(const std::vector<Row>& rows, std::size_t from) {
    for (int attempt = 0;; ++attempt) {
        try {
            kept_->Append(rows, from);
            return true;
        } catch (const std::exception& e) {
            const auto* failure = dynamic_cast<const WaitingRowsFile::Error*>(&e);
            // A damaged file is set aside and the rows kept in a new one, once.
            if (!failure || !failure->Damaged() || attempt > 0) {
                if (!toldUnkept_) {
                    toldUnkept_ = true;
                    emit Notice(std::to_string(rows.size() - from) + " requests could not be kept in " +
                                kept_->Path() + ". " + ErrorNoSpacedDash(DescribeError(e)) +
                                " They wait in memory until the Request Log is free.");
                }
                return false;
            }
            SetAsideKept(e);
            if (!queue_.empty()) return false;  // rows of the file that could not be kept anew go first
        }
    }
}

void RequestLogWriter::SetAsideKept(const std::exception& e) {
    const std::size_t before = kept_->Count();
    const std::string path = kept_->Path();
    const std::string why = ErrorNoSpacedDash(DescribeError(e));
    WaitingRowsFile::Salvage salvage = kept_->SetAside();
    std::string text = "Requests kept in " + path + " cannot be read. " + why;
    if (salvage.setAside.empty()) {
        text += " It could not be set aside (" + salvage.error + "); new requests wait in memory.";
    } else {
        text += " The file is set aside as " + salvage.setAside + "; " + std::to_string(salvage.read + salvage.unkept) +
                " of its requests could still be read and are moved into the Request Log";
        if (before > salvage.read + salvage.unkept)
            text += ", " + std::to_string(before - salvage.read - salvage.unkept) + " are lost";
        text += ".";
        if (salvage.unkept > 0)
            text += " " + std::to_string(salvage.unkept) + " of them could not be kept anew and wait in memory.";
    }
    // Read rows the new file refused go first among those in memory.
    for (auto it = salvage.refused.rbegin(); it != salvage.refused.rend(); ++it) {
        queueBytes_ += BytesOf(*it);
        queue_.push_front(std::move(*it));
    }
    // Said from the event loop: the owner may not listen yet (a start) and is in the middle of its work.
    notices_.push_back(text);
    if (!retry_->isActive()) retry_->start(0);
    TellFull();
}

bool RequestLogWriter::Full() const {
    // Rows of the pass that will have to wait behind the others count at once, so that the
    // owner takes no further request within the pass.
    return WaitingBytes() + (HasWaiting() ? groupBytes_ : 0) > bound_;
}

std::size_t RequestLogWriter::Room() const {
    if (!HasWaiting()) return std::numeric_limits<std::size_t>::max();
    const std::size_t used = WaitingBytes() + groupBytes_;
    return used >= bound_ ? 0 : bound_ - used;
}

void RequestLogWriter::SetWaitingBound(std::size_t bytes) {
    bound_ = bytes;
    TellFull();
}

void RequestLogWriter::TellFull() {
    const bool full = Full();
    if (full == toldFull_) return;
    toldFull_ = full;
    emit FullChanged(full);
}

void RequestLogWriter::Dequeue() {
    queueBytes_ -= std::min(queueBytes_, BytesOf(queue_.front()));
    queue_.pop_front();
    TellFull();
}

void RequestLogWriter::WriteHeld() {
    if (!held_) return;
    Row row = std::move(*held_);
    held_.reset();
    if (grouped_) {
        groupBytes_ += BytesOf(row);
        group_.push_back(std::move(row));
        TellFull();
        // Rows of one pass past the bound are stored at once: should a lock keep them out, they
        // wait, and the requests after them in the pass find the writer full instead of joining them.
        if (!HasWaiting() && groupBytes_ > bound_) {
            Commit();
            return;
        }
        if (!commit_->isActive()) commit_->start(0);
        return;
    }
    // Behind rows that wait for a lock, in order.
    if ((!HasWaiting() ? Write(row) : Outcome::Locked) == Outcome::Locked) Wait(std::move(row));
}

void RequestLogWriter::Commit() {
    commit_->stop();
    if (!group_.empty()) {
        // The rows' room is kept for the next pass: a pass of a thousand requests grew it
        // anew from nothing at every commit, and the allocator gathered its free lists each time.
        std::vector<Row> rows;
        rows.swap(group_);
        groupBytes_ = 0;
        // Behind rows that wait for a lock, in order.
        const std::size_t done = !HasWaiting() ? WriteTogether(rows) : 0;
        Wait(rows, done);  // kept together, before their answers leave
        rows.clear();  // the rows written let go of their answers before those are sent
        if (group_.empty()) group_.swap(rows);
        TellFull();
    }
    emit Committed();
}

std::int32_t RequestLogWriter::Insert(Request request) {
    // Within a batch the file is looked at once, as its row is written.
    if (!(batches_ > 0 && connection_) && EnsureOpen(Failed::Insert) == Outcome::Refused) return -1;
    if (batches_ > 0) {
        WriteHeld();  // a second request within one batch: the first goes first
        held_ = Row{Failed::Insert, nextID_++, std::move(request), numbersKnown_};
        return held_->id;
    }
    if (!group_.empty()) Commit();  // the rows before it go first
    const std::int32_t id = nextID_;
    Row row{Failed::Insert, id, std::move(request), numbersKnown_};
    // Behind rows that wait for a lock, in order.
    const Outcome outcome = !HasWaiting() ? Write(row) : Outcome::Locked;
    if (outcome == Outcome::Refused) return -1;
    ++nextID_;
    if (outcome == Outcome::Locked) {
        Wait(std::move(row));
        return id;
    }
    // Written at once under another number: the caller gets the row's own.
    if (const auto it = renumbered_.find(id); it != renumbered_.end()) {
        const std::int32_t stored = it->second;
        renumbered_.erase(it);
        nextID_ = std::max(nextID_, stored + 1);
        return stored;
    }
    return id;
}

void RequestLogWriter::Update(std::int32_t requestID, double time, SharedText answer) {
    if (held_ && held_->id == requestID) {
        held_->request.answered = true;
        held_->request.answerTime = time;
        held_->request.answer = std::move(answer);
        return;
    }
    if (!group_.empty()) Commit();
    Request update;
    update.answerTime = time;
    update.answer = std::move(answer);
    Row row{Failed::Update, requestID, std::move(update)};
    if (HasWaiting()) {
        Wait(std::move(row));
        return;
    }
    if (Write(row) == Outcome::Locked) Wait(std::move(row));
}

bool RequestLogWriter::CanWrite() {
    switch (EnsureOpen(Failed::Insert)) {
    case Outcome::Written: break;
    case Outcome::Locked: return false;
    case Outcome::Refused: return true;  // the rows are tried, and refused with their reports
    }
    try {
        connection_->BeginWrite();
        connection_->RollbackWrite();
        return true;
    } catch (const std::exception& e) {
        return DescribeError(e).number != db::dberr::FileLocked;
    }
}

RequestLogWriter::Step RequestLogWriter::MoveKept() {
    // Read back only once they can go in: a lock of minutes would read them ten times a second.
    if (!CanWrite()) return Step::Locked;
    std::vector<WaitingRowsFile::Kept> front;
    try {
        front = kept_->Front(moveBytes_);
    } catch (const WaitingRowsFile::Error& e) {
        if (!e.Damaged()) return Step::Locked;  // tried again with the next turn
        SetAsideKept(e);
        return Step::Moved;
    } catch (const std::exception&) {
        return Step::Locked;
    }
    if (front.empty()) {
        kept_->ForgetCounts();  // its counts were ahead of it
        return Step::Moved;
    }
    std::vector<Row> rows;
    rows.reserve(front.size());
    for (WaitingRowsFile::Kept& k : front) rows.push_back(std::move(k.row));
    // Rows kept before the log's numbers were known are numbered within the transaction that
    // stores them, and their numbers kept first: a move broken off after the log's commit finds
    // them there and stores none of them twice.
    std::optional<WaitingRowsFile::Error> numberFailed;
    const auto number = [&] {
        std::vector<WaitingRowsFile::Numbering> numbering;
        std::int32_t next = 0;
        // Rows numbered by a move that was broken off before the log's commit come first and are
        // not in the log yet: the numbers given now follow theirs.
        std::int32_t afterNumbered = 1;
        for (const Row& row : rows)
            if (row.final && row.kind == Failed::Insert) afterNumbered = std::max(afterNumbered, row.id + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            if (row.kind != Failed::Insert || row.numbered) continue;
            if (next == 0) {
                db::Recordset rs;
                rs.Open("SELECT Max(RequestID) AS Highest FROM LogData", *connection_);
                const Variant highest = rs.Field("Highest");
                next = std::max(afterNumbered,
                                highest.IsNull() ? 1 : static_cast<std::int32_t>(highest.ToLong()) + 1);
            }
            numbering.push_back({front[i].seq, row.id, next++});
        }
        if (numbering.empty()) return;
        try {
            kept_->Number(numbering);
        } catch (const WaitingRowsFile::Error& e) {
            numberFailed = e;
            throw;
        }
        std::size_t n = 0;
        for (std::size_t i = 0; i < rows.size() && n < numbering.size(); ++i) {
            Row& row = rows[i];
            if (front[i].seq != numbering[n].seq) continue;
            const std::int32_t stored = numbering[n++].number;
            if (stored != row.id && !row.request.answered && !grouped_) renumbered_[row.id] = stored;
            row.id = stored;
            row.numbered = true;
            row.final = true;
            nextID_ = std::max(nextID_, stored + 1);
        }
    };
    const std::size_t done = WriteTogether(rows, number);
    if (done == 0 && numberFailed && numberFailed->Damaged()) {
        SetAsideKept(*numberFailed);
        return Step::Moved;
    }
    if (done == 0) return Step::Locked;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < done; ++i) bytes += BytesOf(rows[i]);
    try {
        kept_->RemoveThrough(front[done - 1].seq, done, bytes);
    } catch (const std::exception&) {
        return Step::Locked;  // moved again next time, and found there
    }
    moved_ += done;
    return Step::Moved;
}

RequestLogWriter::Step RequestLogWriter::MoveStep() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Step step = MoveFront();
    if (step != Step::Moved) return step;
    // The next step takes as many bytes as this one's pace fits into kMoveMs: a slow disk or a
    // busy machine makes the steps smaller, so that the requests between two of them wait no
    // longer; growing again at most twofold a step.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double fits = static_cast<double>(moveBytes_) * kMoveMs / std::max(ms, 0.01);
    moveBytes_ = static_cast<std::size_t>(std::clamp(fits, static_cast<double>(kMinMoveBytes),
                                                     static_cast<double>(std::min(kMoveBytes, moveBytes_ * 2))));
    return step;
}

RequestLogWriter::Step RequestLogWriter::MoveFront() {
    if (kept_->Count() > 0) return MoveKept();
    if (queue_.empty()) return Step::Done;
    // The front of the rows in memory, a bounded number of bytes of them.
    struct Front {
        const std::deque<Row>& rows;
        std::size_t count;
        std::size_t size() const { return count; }
        const Row& operator[](std::size_t i) const { return rows[i]; }
        const Row& front() const { return rows.front(); }
        bool empty() const { return count == 0; }
    };
    std::size_t count = 0;
    for (std::size_t bytes = 0; count < queue_.size() && (count == 0 || bytes < moveBytes_); ++count)
        bytes += BytesOf(queue_[count]);
    const std::size_t done = WriteTogether(Front{queue_, count});
    for (std::size_t i = 0; i < done; ++i) Dequeue();
    moved_ += done;
    return done == 0 ? Step::Locked : Step::Moved;
}

void RequestLogWriter::Drain() {
    if (!notices_.empty()) {
        std::vector<std::string> notices;
        notices.swap(notices_);
        for (const std::string& text : notices) emit Notice(text);
    }
    Step step = MoveStep();
    if (step == Step::Moved && !HasWaiting()) step = Step::Done;
    if (step == Step::Moved) {
        TellFull();
        emit Moved();
        retry_->start(0);  // the next step once the events at hand have been handled
        return;
    }
    if (step == Step::Locked) {
        if (!told_) {  // rows an earlier run left, and the lock is still there
            told_ = true;
            emit Notice("Request Log is locked by another program. Requests are kept in " + kept_->Path() +
                        " until it is free.");
        }
        retry_->start(kRetryMs);
        return;
    }
    TellFull();
    // Numbers given out while the log's own were unknown may have run ahead of those the rows
    // took: the next row follows the last one in the log (no number given out is still owed).
    if (moved_ > 0 && connection_ && group_.empty() && !held_ && renumbered_.empty()) {
        try {
            db::Recordset rs;
            rs.Open("SELECT Max(RequestID) AS Highest FROM LogData", *connection_);
            const Variant highest = rs.Field("Highest");
            nextID_ = highest.IsNull() ? 1 : static_cast<std::int32_t>(highest.ToLong()) + 1;
        } catch (const std::exception&) {
            // Read again as the file is next opened.
        }
    }
    if (moved_ > 0) emit Notice(std::to_string(moved_) + " waiting requests moved into the Request Log.");
    moved_ = 0;
    told_ = false;
    toldUnkept_ = false;
    kept_->CloseIfEmpty();
    emit Moved();
}

RequestLogWriter::Left RequestLogWriter::Stop() {
    stopped_ = true;
    WriteHeld();
    Flush(2000);
    Left left;
    // Rows that had to wait in memory get a last chance to be kept for the next run.
    if (!queue_.empty()) {
        std::vector<Row> rows(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        toldUnkept_ = true;  // said below, with the stop
        bool kept = false;
        for (int attempt = 0; attempt < 2 && !kept && queue_.empty(); ++attempt) {
            try {
                kept_->Append(rows, 0);
                kept = true;
            } catch (const WaitingRowsFile::Error& e) {
                left.error = ErrorNoSpacedDash(DescribeError(e));
                if (!e.Damaged()) break;
                SetAsideKept(e);
            } catch (const std::exception& e) {
                left.error = ErrorNoSpacedDash(DescribeError(e));
                break;
            }
        }
        if (!kept) {
            // Behind those a damaged file could not give back, in order.
            for (Row& row : rows) queue_.push_back(std::move(row));
            queueBytes_ = 0;
            for (const Row& row : queue_) queueBytes_ += BytesOf(row);
        } else {
            queueBytes_ = 0;
        }
    }
    left.lost = queue_.size();
    left.notices.swap(notices_);
    // What the file holds, counted in it: only that is said to be kept.
    try {
        left.kept = kept_->Recount();
    } catch (const std::exception& e) {
        left.unreadable = kept_->Count();
        if (left.error.empty()) left.error = ErrorNoSpacedDash(DescribeError(e));
    }
    return left;
}

bool RequestLogWriter::Flush(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    if (!group_.empty()) Commit();
    for (;;) {
        retry_->stop();
        Drain();
        if (!HasWaiting()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        // A lock stops it (the timer set for later); a step that moved rows is followed at once.
        if (retry_->interval() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace orv
