/*
 * Keeps request-log rows in an SQLite table named Waiting, each with its byte size, so they can be
 * read back oldest first and dropped once moved. The file is opened lazily: Append opens it,
 * creating it when absent, while OpenExisting opens it only when it is already there. Open reads
 * the row count, byte total and highest ID once, and Append and RemoveThrough then keep those
 * fields current without asking the file again. Front reads rows in Seq order, RemoveThrough
 * deletes up to a Seq, and CloseIfEmpty lets go of the connection once nothing is counted.
 * Statement wraps one prepared statement, turns each failing result code into a db::SqliteError
 * and finalizes it on destruction.
 */
#include "WaitingRowsFile.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "platform/RuntimeError.h"
#include "platform/db/DbError.h"

namespace orv {

namespace {

// One statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) throw db::SqliteError(db, rc);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int at, std::int64_t value) { Check(sqlite3_bind_int64(stmt_, at, value)); }
    void Bind(int at, double value) { Check(sqlite3_bind_double(stmt_, at, value)); }
    // The text is read where it lies: a row may hold megabytes.
    void Bind(int at, std::string_view text) {
        // SQLITE_STATIC makes SQLite keep only the pointer, so the viewed text must outlive Step;
        // Append's rows stay alive until Reset clears the binding.
        Check(sqlite3_bind_text64(stmt_, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    // True while a row is there.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw db::SqliteError(db_, rc);
        return false;
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t Int(int at) const { return sqlite3_column_int64(stmt_, at); }
    double Real(int at) const { return sqlite3_column_double(stmt_, at); }
    std::string Text(int at) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, at));
        // An SQL NULL gives an empty string; the byte count is used, so the length does not depend
        // on a terminating zero.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, at))) : std::string();
    }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) throw db::SqliteError(db_, rc);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS Waiting (Seq INTEGER PRIMARY KEY AUTOINCREMENT, Kind INTEGER, ID INTEGER, "
    "Numbered INTEGER, Answered INTEGER, Bytes INTEGER, RequestDateTime REAL, Action TEXT, MobileNo TEXT, "
    "UserID TEXT, FolderName TEXT, IPAddress TEXT, RequestJSON TEXT, ResponseDateTime REAL, ResponseJSON TEXT)";

}  // namespace

std::string WaitingRowsFile::BesideLog(const std::string& logFile) {
    std::filesystem::path path(logFile);
    return path.replace_filename(path.stem().string() + "Waiting.db").string();
}

WaitingRowsFile::WaitingRowsFile(std::string path) : path_(std::move(path)) {}

WaitingRowsFile::~WaitingRowsFile() { sqlite3_close_v2(db_); }

void WaitingRowsFile::Exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw db::SqliteError(db_, rc);
}

void WaitingRowsFile::Open(bool create) {
    // A second Open is a no-op, so Append can call it before every batch.
    if (db_) return;
    // NOMUTEX puts the connection in SQLite's multi-thread mode, so it must not be used from two
    // threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &db, flags, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails; the error is built from that
    // handle before the handle is closed.
    if (rc != SQLITE_OK) {
        const RuntimeError error = db::SqliteError(db, rc);
        sqlite3_close_v2(db);
        throw error;
    }
    db_ = db;
    // Any failure after opening closes the connection and clears db_, so the next Open starts
    // over.
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 2000);  // the program's own file: only a second instance could hold it
        // As the log itself: a committed row survives a crash of the program.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec(kCreate);
        // On an empty table total() gives 0.0 and max(ID) gives NULL, which column_int64 reads as
        // 0, so all three counters start at zero.
        Statement totals(db_, "SELECT count(*), total(Bytes), max(ID) FROM Waiting");
        totals.Step();
        count_ = static_cast<std::size_t>(totals.Int(0));
        bytes_ = static_cast<std::size_t>(totals.Real(1));
        highestID_ = static_cast<std::int32_t>(totals.Int(2));
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void WaitingRowsFile::OpenExisting() {
    if (!db_ && std::filesystem::exists(path_)) Open(false);
}

void WaitingRowsFile::Append(const std::vector<Row>& rows, std::size_t from) {
    // Nothing to add means no file is created.
    if (from >= rows.size()) return;
    Open(true);
    // IMMEDIATE takes the write lock up front, so a busy file fails before any row is inserted.
    Exec("BEGIN IMMEDIATE");
    std::size_t bytes = 0;
    std::int32_t highest = highestID_;
    try {
        Statement insert(db_,
                         "INSERT INTO Waiting (Kind, ID, Numbered, Answered, Bytes, RequestDateTime, Action, MobileNo, "
                         "UserID, FolderName, IPAddress, RequestJSON, ResponseDateTime, ResponseJSON) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (std::size_t i = from; i < rows.size(); ++i) {
            const Row& row = rows[i];
            const RequestLogWriter::Request& r = row.request;
            // The size stored in Bytes is what Open later sums into bytes_.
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
            insert.Step();
            insert.Reset();
            bytes += size;
            if (row.id > highest) highest = row.id;
        }
        Exec("COMMIT");
    } catch (...) {
        // The ROLLBACK result is ignored so that the original error is the one rethrown.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The counters change only after COMMIT, so a failed batch leaves them matching the file. For
    // example, 5 rows with from 2 add 3.
    count_ += rows.size() - from;
    bytes_ += bytes;
    highestID_ = highest;
}

std::vector<WaitingRowsFile::Kept> WaitingRowsFile::Front(std::size_t most) {
    std::vector<Kept> kept;
    // Without an open file, or with nothing counted, no query is run.
    if (!db_ || count_ == 0) return kept;
    Statement select(db_,
                     "SELECT Seq, Kind, ID, Numbered, Answered, RequestDateTime, Action, MobileNo, UserID, FolderName, "
                     "IPAddress, RequestJSON, ResponseDateTime, ResponseJSON FROM Waiting ORDER BY Seq LIMIT ?");
    select.Bind(1, static_cast<std::int64_t>(most));
    while (select.Step()) {
        Kept& k = kept.emplace_back();
        k.seq = select.Int(0);
        k.row.kind = static_cast<RequestLogWriter::Failed>(select.Int(1));
        k.row.id = static_cast<std::int32_t>(select.Int(2));
        k.row.numbered = select.Int(3) != 0;
        // kept marks the row as one read back from this file.
        k.row.kept = true;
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
        // The answer's view covers the whole text it owns.
        r.answer = {answer, answer->size()};
    }
    return kept;
}

void WaitingRowsFile::RemoveThrough(std::int64_t seq, std::size_t count, std::size_t bytes) {
    // Seq <= seq removes every older row as well as the one named.
    Statement remove(db_, "DELETE FROM Waiting WHERE Seq <= ?");
    remove.Bind(1, seq);
    remove.Step();
    // The caller gives the count and bytes. min keeps the counters from wrapping: count_ 3 with
    // count 5 leaves 0.
    count_ -= std::min(count, count_);
    bytes_ -= std::min(bytes, bytes_);
}

void WaitingRowsFile::CloseIfEmpty() {
    if (!db_ || count_ != 0) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // This matches what Open would read from an empty table.
    highestID_ = 0;
}

}  // namespace orv
