#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RequestLogWriter.h"
#include "platform/RuntimeError.h"

struct sqlite3;

namespace orv {

// The request-log rows that another program's lock keeps out, in a file of the program's own
// beside the log until they can be moved in: a stop or a crash while the lock lasts loses
// none of them, and they take no memory while they wait. An SQLite file (write-ahead log):
// a row kept here is as safe as one in the log.
//
// A file found damaged is never deleted: it is set aside under a name that says so, whatever
// of its rows can still be read goes into a new file in its place, and the caller says how
// many that were.
class WaitingRowsFile {
public:
    using Row = RequestLogWriter::Row;
    struct Kept {
        std::int64_t seq;  // its place in the file
        Row row;
    };
    // A failure of the file. Damaged: what is in it cannot be read (rather than a write the
    // disk refused: full, read-only, no permission).
    class Error : public RuntimeError {
    public:
        Error(const RuntimeError& e, bool damaged) : RuntimeError(e), damaged_(damaged) {}
        bool Damaged() const { return damaged_; }

    private:
        bool damaged_;
    };
    // What became of a damaged file.
    struct Salvage {
        std::string setAside;  // its new name; empty when it could not be renamed (it stays)
        std::string error;     // why it could not be renamed
        std::size_t read = 0;  // rows read from it and kept in the new file
        std::size_t unkept = 0;  // rows read that the new file refused (they are in the returned rows)
        std::vector<Row> refused;  // those rows, for the caller to keep otherwise
    };

    // The file beside the log: "Data/LogData.mdb" keeps its rows in "Data/LogDataWaiting.db".
    static std::string BesideLog(const std::string& logFile);
    // Where a damaged file is set aside: "Data/LogDataWaiting-damaged-2026-12-16-23-10-05.db"
    // (a number added when that is taken).
    static std::string DamagedName(const std::string& path);

    explicit WaitingRowsFile(std::string path);
    ~WaitingRowsFile();
    WaitingRowsFile(const WaitingRowsFile&) = delete;
    WaitingRowsFile& operator=(const WaitingRowsFile&) = delete;

    const std::string& Path() const { return path_; }
    // The file copies its write-ahead log into itself (a checkpoint: two flushes to disk) once
    // the log has this many pages, on the thread that writes: in small pieces, so that no write
    // of rows waits long on the disk (the default of 1,000 pages held one up for tens of ms).
    static constexpr int kCheckpointPages = 128;
    // What an earlier run left, when the file is there (checked whole); nothing is created.
    // Error when it cannot be read.
    void OpenExisting();
    // Adds the rows from `from` on at the end, in one transaction (created on first use).
    // Error when they could not be kept: then none of them is.
    void Append(const std::vector<Row>& rows, std::size_t from);
    // The oldest rows in order: the first, and those after it while their bytes stay within
    // `bytes`.
    std::vector<Kept> Front(std::size_t bytes);
    // Rows kept without a number get one before they go into the log, so that a move broken
    // off by a crash finds them there; the answers kept for them follow.
    struct Numbering {
        std::int64_t seq;
        std::int32_t given;   // the number the caller was told
        std::int32_t number;  // the one it takes in the log
    };
    void Number(const std::vector<Numbering>& numbers);
    // Drops the rows up to and including seq (moved into the log): count of them, which came to
    // bytes. Error, and none dropped, when the file held another number of them.
    void RemoveThrough(std::int64_t seq, std::size_t count, std::size_t bytes);
    // The file was found to hold none of the rows its counts had: they go.
    void ForgetCounts();
    // Lets go of the file while it keeps nothing.
    void CloseIfEmpty();
    // Renames the file (with its write-ahead log) to DamagedName and keeps the rows of it
    // that can still be read, in order, in a new file at Path.
    Salvage SetAside();
    // The rows the file holds, counted in it (Error when it cannot be read).
    std::size_t Recount();

    std::size_t Count() const { return count_; }
    std::size_t Bytes() const { return bytes_; }
    // The highest RequestID given to a row kept here (0: none).
    std::int32_t HighestID() const { return highestID_; }

    // The file was removed (or replaced) since it was opened.
    bool Gone() const;

private:
    void Open(bool create, bool check);
    // Keeps the rows of source that can be read, in order, in the file at Path.
    void CopyFrom(sqlite3* source, Salvage& salvage);
    // Moves the rows of a removed file into a new one at Path (Error when some stay unkept).
    void Rehome();
    void Close();
    void Exec(const char* sql);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::size_t count_ = 0, bytes_ = 0;
    std::int32_t highestID_ = 0;
    unsigned long long device_ = 0, inode_ = 0;
};

}  // namespace orv
