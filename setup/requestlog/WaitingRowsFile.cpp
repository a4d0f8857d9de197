/*
 * Keeps request-log rows in an SQLite file until they can be moved into the log, and tracks their
 * count, bytes and highest number in memory so callers need not query. Open loads those totals
 * from the file, and each write adjusts them only after its transaction commits. The move cycle is
 * Front, then Number, then RemoveThrough. Append opens the file on first use. Every failure
 * surfaces as Error with a damaged flag. SetAside and CopyFrom salvage a damaged file, and Gone
 * and Rehome copy the rows elsewhere when the open file was removed underneath.
 */
#include "WaitingRowsFile.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>

#include "platform/RuntimeError.h"
#include "platform/db/DbError.h"
#include "platform/db/sqlite/StatementPtr.h"

namespace orv {

namespace {

// Whether a failure says the file's contents cannot be read (rather than a refused write).
bool DamagedCode(int rc) {
    // The mask strips an extended code to its primary one. For example, SQLITE_IOERR_SHORT_READ
    // maps to SQLITE_IOERR, and the case below then compares the full code.
    switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // a schema overwritten: "no such table"
    case SQLITE_MISMATCH:
        return true;
    case SQLITE_IOERR:
        // Only failed reads count as damage; other I/O errors, such as a refused write, do not.
        return rc == SQLITE_IOERR_SHORT_READ || rc == SQLITE_IOERR_READ;
    default:
        return false;
    }
}

// Every failure in this file goes through here, so each Error carries the damaged flag worked out
// from the same code.
[[noreturn]] void Fail(sqlite3* db, int rc) { throw WaitingRowsFile::Error(db::SqliteError(db, rc), DamagedCode(rc)); }

// One statement of this file, failing as the file's other work does.
class Statement {
public:
    // A failed prepare throws too; for example, a missing table gives SQLITE_ERROR and so reads as
    // damage.
    Statement(sqlite3* db, std::string_view sql) : db_(db) {
        const int rc = db::PrepareStatement(db, sql, stmt_);
        if (rc != SQLITE_OK) Fail(db, rc);
    }

    void Bind(int at, std::int64_t value) { Check(sqlite3_bind_int64(stmt_.get(), at, value)); }
    void Bind(int at, double value) { Check(sqlite3_bind_double(stmt_.get(), at, value)); }
    // The text is read where it lies: a row may hold megabytes.
    void Bind(int at, std::string_view text) {
        // SQLITE_STATIC makes SQLite use the caller's bytes without copying, so the string must
        // outlive the step. Reset clears the binding before the next row's strings are bound.
        Check(sqlite3_bind_text64(stmt_.get(), at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    // True while a row is there.
    bool Step() {
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return true;
        // The connection's extended code is used so that DamagedCode can tell a short read from
        // other I/O errors.
        if (rc != SQLITE_DONE) Fail(db_, sqlite3_extended_errcode(db_));
        return false;
    }
    // Clearing bindings matters in Append: a row that is not final leaves parameter 15 unbound, so
    // it must be NULL rather than the previous row's value.
    void Reset() {
        sqlite3_reset(stmt_.get());
        sqlite3_clear_bindings(stmt_.get());
    }
    bool IsNull(int at) const { return sqlite3_column_type(stmt_.get(), at) == SQLITE_NULL; }
    std::int64_t Int(int at) const { return sqlite3_column_int64(stmt_.get(), at); }
    double Real(int at) const { return sqlite3_column_double(stmt_.get(), at); }
    std::string Text(int at) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), at));
        // A NULL column gives an empty string. The length comes from column_bytes, so embedded
        // zero bytes are kept.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), at))) : std::string();
    }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) Fail(db_, rc);
    }
    sqlite3* db_;
    db::StatementPtr stmt_;
};

// Kind holds a RequestLogWriter::Failed value. Stored holds the number a row takes in the log,
// once Number has given it one.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS Waiting (Seq INTEGER PRIMARY KEY AUTOINCREMENT, Kind INTEGER, ID INTEGER, "
    "Numbered INTEGER, Answered INTEGER, Bytes INTEGER, RequestDateTime REAL, Action TEXT, MobileNo TEXT, "
    "UserID TEXT, FolderName TEXT, IPAddress TEXT, RequestJSON TEXT, ResponseDateTime REAL, ResponseJSON TEXT, "
    "Stored INTEGER)";
// The answers kept apart from their rows, found by the row's number when that is given.
constexpr const char* kUpdates = "CREATE INDEX IF NOT EXISTS WaitingUpdates ON Waiting (ID) WHERE Kind = 1";

// ReadRow reads these columns by position (0 Seq … 14 Stored, 15 Bytes), so the order here and
// there must match.
constexpr const char* kSelect =
    "SELECT Seq, Kind, ID, Numbered, Answered, RequestDateTime, Action, MobileNo, UserID, FolderName, IPAddress, "
    "RequestJSON, ResponseDateTime, ResponseJSON, Stored, Bytes FROM Waiting";

// The row at the statement's place (of kSelect); false when it is not one this file writes.
bool ReadRow(const Statement& select, WaitingRowsFile::Kept& k, std::size_t& bytes) {
    // Any other kind is rejected: Front treats such a row as damage, and CopyFrom skips it.
    const std::int64_t kind = select.Int(1);
    if (kind != static_cast<std::int64_t>(RequestLogWriter::Failed::Insert) &&
        kind != static_cast<std::int64_t>(RequestLogWriter::Failed::Update))
        return false;
    k.seq = select.Int(0);
    k.row.kind = static_cast<RequestLogWriter::Failed>(kind);
    k.row.id = static_cast<std::int32_t>(select.Int(2));
    k.row.numbered = select.Int(3) != 0;
    k.row.kept = true;
    if (!select.IsNull(14)) {
        // Numbered before an earlier move of it: the number it may already have in the log.
        k.row.id = static_cast<std::int32_t>(select.Int(14));
        k.row.numbered = true;
        k.row.final = true;
    }
    RequestLogWriter::Request& r = k.row.request;
    r.answered = select.Int(4) != 0;
    r.time = select.Real(5);
    r.action = select.Text(6);
    r.mobileNo = select.Text(7);
    r.userID = select.Text(8);
    r.folderName = select.Text(9);
    r.ipAddress = select.Text(10);
    r.json = select.Text(11);
    r.answerTime = select.Real(12);
    auto answer = std::make_shared<const std::string>(select.Text(13));
    r.answer = {answer, answer->size()};
    const std::int64_t stated = select.Int(15);
    // Bytes reads as 0 when it is NULL, so a NULL, zero or negative value is recomputed from the
    // row itself.
    bytes = stated > 0 ? static_cast<std::size_t>(stated) : RequestLogWriter::BytesOf(k.row);
    return true;
}

}  // namespace

// replace_filename keeps the directory and drops the extension, then appends the fixed suffix to
// the stem.
std::string WaitingRowsFile::BesideLog(const std::string& logFile) {
    std::filesystem::path path(logFile);
    return path.replace_filename(path.stem().string() + "Waiting.db").string();
}

// The stamp comes from local time. If the name or its -wal file exists, the loop tries "-2", then
// "-3", and so on until both are free.
std::string WaitingRowsFile::DamagedName(const std::string& path) {
    const std::filesystem::path p(path);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::filesystem::path name = p;
        name.replace_filename(p.stem().string() + "-damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") +
                              p.extension().string());
        if (!std::filesystem::exists(name, ec) && !std::filesystem::exists(name.string() + "-wal", ec))
            return name.string();
    }
}

// Nothing is opened here; the file is opened by Open, OpenExisting, Append or Recount.
WaitingRowsFile::WaitingRowsFile(std::string path) : path_(std::move(path)) {}

WaitingRowsFile::~WaitingRowsFile() { Close(); }

void WaitingRowsFile::Close() {
    // sqlite3_close_v2 on a null handle does nothing, so Close may be called again.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void WaitingRowsFile::Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(db_, sqlite3_extended_errcode(db_));
}

void WaitingRowsFile::Open(bool create, bool check) {
    // A second call while the file is open does nothing. With create false, a missing file fails
    // to open.
    if (db_) return;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The Error is built while the handle still exists; open can hand back a handle even on
        // failure, so that handle is closed next.
        const Error error(db::SqliteError(db, rc), DamagedCode(rc));
        sqlite3_close_v2(db);
        throw error;
    }
    db_ = db;
    // The device and inode recorded here are what Gone compares against. If stat fails, both stay
    // as they were.
    struct ::stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);  // the program's own file: only a second instance could hold it
        // As the log itself: a committed row survives a crash of the program.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec(("PRAGMA wal_autocheckpoint=" + std::to_string(kCheckpointPages)).c_str());
        if (check) {
            // A file damaged while no one had it open says so here, not halfway through its move.
            Statement quick(db_, "PRAGMA quick_check(1)");
            // quick_check(1) yields "ok" or the first problem it finds. Any other result is
            // reported as damage.
            if (!quick.Step() || quick.Text(0) != "ok")
                throw Error(RuntimeError(db::dberr::CannotOpen, "The database file is damaged or is not a database."),
                            true);
        }
        Exec(kCreate);
        {
            // A file of an earlier version: the rows' numbers given at their move have a column of their own.
            Statement columns(db_, "SELECT count(*) FROM pragma_table_info('Waiting') WHERE name = 'Stored'");
            // Older files lack the Stored column. It is added here so that kSelect and Number work
            // on them.
            columns.Step();
            if (columns.Int(0) == 0) Exec("ALTER TABLE Waiting ADD COLUMN Stored INTEGER");
        }
        Exec(kUpdates);
        // On an empty table, total() gives 0.0 and max() gives NULL, which Int reads as 0. Stored
        // is included because a renumbered row's log number lives there, not in ID.
        Statement totals(db_, "SELECT count(*), total(Bytes), max(ID), max(Stored) FROM Waiting");
        totals.Step();
        count_ = static_cast<std::size_t>(totals.Int(0));
        bytes_ = static_cast<std::size_t>(totals.Real(1));
        highestID_ = static_cast<std::int32_t>(std::max(totals.Int(2), totals.Int(3)));
    } catch (...) {
        // Closing on any failure leaves db_ null, so a later Open tries again from scratch.
        Close();
        throw;
    }
}

void WaitingRowsFile::OpenExisting() {
    std::error_code ec;
    // Opened with the whole-file check but without creating the file: a missing file leaves db_
    // null.
    if (!db_ && std::filesystem::exists(path_, ec)) Open(false, true);
}

void WaitingRowsFile::Append(const std::vector<Row>& rows, std::size_t from) {
    if (from >= rows.size()) return;
    // A file removed meanwhile would keep the rows where no next run finds them.
    if (Gone()) Rehome();
    Open(true, false);
    // BEGIN IMMEDIATE takes the write lock up front, so all the rows go in together or, after the
    // rollback below, none of them do.
    Exec("BEGIN IMMEDIATE");
    std::size_t bytes = 0;
    std::int32_t highest = highestID_;
    try {
        Statement insert(db_,
                         "INSERT INTO Waiting (Kind, ID, Numbered, Answered, Bytes, RequestDateTime, Action, MobileNo, "
                         "UserID, FolderName, IPAddress, RequestJSON, ResponseDateTime, ResponseJSON, Stored) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (std::size_t i = from; i < rows.size(); ++i) {
            const Row& row = rows[i];
            const RequestLogWriter::Request& r = row.request;
            const std::size_t size = RequestLogWriter::BytesOf(row);
            insert.Bind(1, static_cast<std::int64_t>(row.kind));
            insert.Bind(2, static_cast<std::int64_t>(row.id));
            insert.Bind(3, std::int64_t{row.numbered});
            insert.Bind(4, std::int64_t{r.answered});
            insert.Bind(5, static_cast<std::int64_t>(size));
            insert.Bind(6, r.time);
            insert.Bind(7, std::string_view(r.action));
            insert.Bind(8, std::string_view(r.mobileNo));
            insert.Bind(9, std::string_view(r.userID));
            insert.Bind(10, std::string_view(r.folderName));
            insert.Bind(11, std::string_view(r.ipAddress));
            insert.Bind(12, std::string_view(r.json));
            insert.Bind(13, r.answerTime);
            insert.Bind(14, r.answer.View());
            // A final row also stores its id in Stored, so ReadRow restores it as final on a later
            // read.
            if (row.final) insert.Bind(15, static_cast<std::int64_t>(row.id));
            insert.Step();
            insert.Reset();
            bytes += size;
            if (row.id > highest) highest = row.id;
        }
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The counters change only after COMMIT, so a failed append leaves them unchanged.
    count_ += rows.size() - from;
    bytes_ += bytes;
    highestID_ = highest;
}

// The first row is always taken, even if it alone exceeds bytes. With bytes 100 and rows of 60
// then 50, only the first is returned, since 110 is over 100. With rows of 60 then 40, the total
// reaches 100 and reading stops.
std::vector<WaitingRowsFile::Kept> WaitingRowsFile::Front(std::size_t bytes) {
    std::vector<Kept> kept;
    if (!db_ || count_ == 0) return kept;
    Statement select(db_, std::string(kSelect) + " ORDER BY Seq");
    std::size_t taken = 0;
    while (select.Step()) {
        Kept k;
        std::size_t size = 0;
        if (!ReadRow(select, k, size))
            throw Error(RuntimeError(db::dberr::CannotOpen, "The database file is damaged or is not a database."), true);
        if (!kept.empty() && taken + size > bytes) break;
        taken += size;
        kept.push_back(std::move(k));
        if (taken >= bytes) break;
    }
    return kept;
}

// Take seq 7, given 5, number 12: row 7 gets Stored 12, and so does every later kind-1 row with ID
// 5 that has no Stored yet. Those answers are then filed under 12. The WaitingUpdates index serves
// the second query.
void WaitingRowsFile::Number(const std::vector<Numbering>& numbers) {
    if (numbers.empty() || !db_) return;
    Exec("BEGIN IMMEDIATE");
    try {
        Statement row(db_, "UPDATE Waiting SET Stored = ?1 WHERE Seq = ?2");
        Statement answers(db_, "UPDATE Waiting SET Stored = ?1 WHERE Kind = 1 AND ID = ?3 AND Seq > ?2 AND Stored IS NULL");
        for (const Numbering& n : numbers) {
            row.Bind(1, static_cast<std::int64_t>(n.number));
            row.Bind(2, n.seq);
            row.Step();
            row.Reset();
            answers.Bind(1, static_cast<std::int64_t>(n.number));
            answers.Bind(2, n.seq);
            answers.Bind(3, static_cast<std::int64_t>(n.given));
            answers.Step();
            answers.Reset();
            // highestID_ is raised here because a number taken in the log can exceed every ID the
            // file held.
            if (n.number > highestID_) highestID_ = n.number;
        }
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void WaitingRowsFile::RemoveThrough(std::int64_t seq, std::size_t count, std::size_t bytes) {
    Exec("BEGIN IMMEDIATE");
    try {
        // This works on the open file that Front just read. Seq only grows, so the rows up to seq
        // are exactly the ones Front returned.
        Statement remove(db_, "DELETE FROM Waiting WHERE Seq <= ?");
        remove.Bind(1, seq);
        remove.Step();
        // Other rows than those moved: the file is not what it was read as, and keeps them all.
        if (static_cast<std::size_t>(sqlite3_changes(db_)) != count) Fail(db_, SQLITE_CORRUPT);
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Clamped subtraction keeps the counters from wrapping below zero.
    count_ -= std::min(count, count_);
    bytes_ -= std::min(bytes, bytes_);
}

void WaitingRowsFile::ForgetCounts() { count_ = bytes_ = 0; }

// highestID_ is reset as well: with no rows left, no number is held here.
void WaitingRowsFile::CloseIfEmpty() {
    if (!db_ || count_ != 0) return;
    Close();
    highestID_ = 0;
}

std::size_t WaitingRowsFile::Recount() {
    std::error_code ec;
    if (!db_ && !std::filesystem::exists(path_, ec)) return 0;
    // Opened without the check, so a damaged file surfaces as an Error from the count. The result
    // is returned without touching count_.
    Open(false, false);
    Statement count(db_, "SELECT count(*) FROM Waiting");
    count.Step();
    return static_cast<std::size_t>(count.Int(0));
}

WaitingRowsFile::Salvage WaitingRowsFile::SetAside() {
    Salvage salvage;
    // The counters are zeroed because the rows are about to leave this path. Append rebuilds them
    // as the rows are copied.
    Close();
    count_ = bytes_ = 0;
    const std::string aside = DamagedName(path_);
    std::error_code ec;
    for (const char* extra : {"", "-wal", "-shm"}) {
        const std::string from = path_ + extra;
        if (!std::filesystem::exists(from, ec)) continue;
        std::filesystem::rename(from, aside + extra, ec);
        // The first rename that fails stops everything: setAside stays empty, and any files
        // already renamed stay under the new name.
        if (ec) {
            salvage.error = ec.message();
            return salvage;
        }
    }
    salvage.setAside = aside;

    sqlite3* source = nullptr;
    // If the renamed file cannot be opened, the result reports it set aside with nothing read.
    if (sqlite3_open_v2(aside.c_str(), &source, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(source);
        return salvage;
    }
    sqlite3_extended_result_codes(source, 1);
    CopyFrom(source, salvage);
    sqlite3_close_v2(source);
    return salvage;
}

void WaitingRowsFile::CopyFrom(sqlite3* source, Salvage& salvage) {
    // The rows are read in order, a bounded number of bytes at a time; past a place that cannot
    // be read, the next readable row is looked for at ever larger steps (a bounded number of looks).
    constexpr std::size_t kBatchBytes = 1u << 20;
    std::vector<Row> batch;
    std::size_t batchBytes = 0;
    auto keep = [&] {
        if (batch.empty()) return;
        try {
            // Once a batch has been refused, every later batch is refused too, so that refused
            // rows follow the kept ones in their original order.
            if (salvage.unkept > 0) throw std::runtime_error("");  // behind refused rows: in memory too, in order
            Append(batch, 0);
            salvage.read += batch.size();
        } catch (const std::exception&) {
            salvage.unkept += batch.size();
            for (Row& row : batch) salvage.refused.push_back(std::move(row));
        }
        batch.clear();
        batchBytes = 0;
    };
    // after is the highest Seq seen so far. After a failure, reading resumes past after+step, with
    // step doubling each time. A failure after seq 40 retries past 41, then 43, then 47. Any
    // readable row resets the step to 1.
    std::int64_t after = 0, step = 1;
    for (int look = 0; look < 64; ++look) {
        bool failed = false;
        try {
            Statement select(source, std::string(kSelect) + " WHERE Seq > ? ORDER BY Seq");
            select.Bind(1, after);
            while (select.Step()) {
                Kept k;
                std::size_t size = 0;
                // after advances past rows ReadRow skips as well, so a retry never returns to
                // them.
                after = std::max(after, select.Int(0));
                if (!ReadRow(select, k, size)) continue;
                step = 1;
                batchBytes += size;
                batch.push_back(std::move(k.row));
                if (batchBytes >= kBatchBytes) keep();
            }
        } catch (const std::exception&) {
            failed = true;
        }
        if (!failed) break;
        // This guards after+step against overflowing int64.
        if (after > std::numeric_limits<std::int64_t>::max() - step) break;
        after += step;
        if (step < (std::int64_t{1} << 62)) step *= 2;
    }
    keep();
}

// A closed file is never gone. An open one is gone when its path no longer exists or now names
// another file.
bool WaitingRowsFile::Gone() const {
    struct ::stat st {};
    return db_ && (::stat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_);
}

void WaitingRowsFile::Rehome() {
    sqlite3* source = db_;
    const std::size_t count = count_, bytes = bytes_;
    // Detaching the handle makes Append, inside CopyFrom, see no open file and create a new one at
    // path_.
    db_ = nullptr;
    count_ = bytes_ = 0;
    Salvage salvage;
    CopyFrom(source, salvage);
    // When every row was kept, the old handle is closed and the new file takes its place.
    if (salvage.unkept == 0) {
        sqlite3_close_v2(source);
        return;
    }
    // The new file holds only copies: it goes, and the rows stay where they were.
    Close();
    std::error_code ec;
    for (const char* extra : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + extra, ec);
    // The old handle and its counters return, so the rows stay readable in the removed file. The
    // Error is not marked damaged.
    db_ = source;
    count_ = count;
    bytes_ = bytes;
    throw Error(RuntimeError(db::dberr::CannotOpenFile, "The file was removed and cannot be made anew."), false);
}

}  // namespace orv
