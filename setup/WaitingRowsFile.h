#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RequestLogWriter.h"

struct sqlite3;

namespace orv {

// The request-log rows that another program's lock keeps out, in a file of the program's own
// beside the log until they can be moved in: a stop or a crash while the lock lasts loses
// none of them, and they take no memory while they wait. An SQLite file (write-ahead log):
// a row kept here is as safe as one in the log.
class WaitingRowsFile {
public:
    using Row = RequestLogWriter::Row;
    struct Kept {
        std::int64_t seq;  // its place in the file
        Row row;
    };

    // The file beside the log: "Data/LogData.mdb" keeps its rows in "Data/LogDataWaiting.db".
    static std::string BesideLog(const std::string& logFile);

    explicit WaitingRowsFile(std::string path);
    ~WaitingRowsFile();
    WaitingRowsFile(const WaitingRowsFile&) = delete;
    WaitingRowsFile& operator=(const WaitingRowsFile&) = delete;

    const std::string& Path() const { return path_; }
    // What an earlier run left, when the file is there; nothing is created. RuntimeError when
    // it cannot be read.
    void OpenExisting();
    // Adds the rows from `from` on at the end, in one transaction (created on first use).
    // RuntimeError when they could not be kept: then none of them is.
    void Append(const std::vector<Row>& rows, std::size_t from);
    // The oldest rows, at most this many, in order.
    std::vector<Kept> Front(std::size_t most);
    // Drops the rows up to and including seq (moved into the log), which came to bytes.
    void RemoveThrough(std::int64_t seq, std::size_t count, std::size_t bytes);
    // Lets go of the file while it keeps nothing.
    void CloseIfEmpty();

    std::size_t Count() const { return count_; }
    std::size_t Bytes() const { return bytes_; }
    // The highest RequestID given to a row kept here (0: none).
    std::int32_t HighestID() const { return highestID_; }

private:
    void Open(bool create);
    void Exec(const char* sql);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::size_t count_ = 0, bytes_ = 0;
    std::int32_t highestID_ = 0;
};

}  // namespace orv
