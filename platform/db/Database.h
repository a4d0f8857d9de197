#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Memory.h"
#include "platform/Variant.h"
#include "platform/table/XArray.h"

namespace orv::fs {
struct FileIdentity;
}

namespace orv::db {

enum class ObjectState { Closed = 0, Open = 1 };

class Recordset;

// A column's value read without building a Variant (Recordset::FieldView): the kind it comes
// back as and its value (whole numbers, Currency scaled, and Boolean in whole; Single, Double
// and Date in number; a String in text, which points into the statement's row until it steps
// or resets).
struct ColumnValue {
    VarType type = VarType::Null;
    std::int64_t whole = 0;
    double number = 0;
    std::string_view text;
    Variant ToVariant() const;
};

// Inline: a value asked for is read from its cell into a Variant here, one for every value.
inline Variant ColumnValue::ToVariant() const {
    switch (type) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Variant::Null();
    case VarType::Boolean: return Variant(whole != 0);
    case VarType::Byte: return Variant::Byte(static_cast<std::uint8_t>(whole));
    case VarType::Integer: return Variant(static_cast<std::int16_t>(whole));
    case VarType::Long: return Variant::Long(static_cast<std::int32_t>(whole));
    case VarType::Currency: return Variant(Currency{whole});
    case VarType::Single: return Variant(static_cast<float>(number));
    case VarType::Double: return Variant(number);
    case VarType::Date: return Variant::Date(number);
    case VarType::String: return Variant(text);
    }
    return Variant();
}

// An object of a type completed elsewhere, held inside its owner rather than allocated apart:
// a connection and a recordset are made for every request. The room is checked where the
// type is complete (the owner's constructor).
template <class T, std::size_t Room>
class InPlace {
public:
    InPlace() : object_(Make(room_)) {}
    ~InPlace() { object_->~T(); }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

private:
    static T* Make(unsigned char* room) {
        static_assert(sizeof(T) <= Room && alignof(T) <= alignof(std::max_align_t), "InPlace: room too small");
        return ::new (static_cast<void*>(room)) T();
    }
    alignas(std::max_align_t) unsigned char room_[Room];
    // The object as placement new gave it: the pointer to use, which the room's address is
    // not, and one that needs the type complete only where the object is made and destroyed.
    T* const object_;
};

// A connection to one database file. SQLite files are opened directly; an Access file
// (.mdb/.accdb, recognised by its header) is read into an SQLite mirror kept in the mirror
// folder, rebuilt when the file's size or time changes, and opened read-only (writing gives
// error 3027). Stored values: dates as serial day numbers (REAL), Yes/No as 1/0,
// Currency as REAL, texts COLLATE JETTEXT; declared column types are the Jet type names
// (TEXT, MEMO, BYTE, INTEGER, LONG, SINGLE, DOUBLE, CURRENCY, DATETIME, YESNO, COUNTER);
// "INTEGER PRIMARY KEY" also stands for an AutoNumber column, and "MEMO TEXT" for a memo
// that SQLite must keep as text (a plain MEMO has numeric affinity: "007" would be stored
// as 7). SQL is written in the Jet dialect and translated. Errors are RuntimeError with a
// number and a description that never quotes the SQL (numbers in db/DbError.h).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // How long a statement waits for another process's lock unless told otherwise.
    static constexpr int kDefaultLockWaitMs = 2000;
    // A file path, or the Jet connection text "Provider=...;Data Source=<path>;...". Opening
    // reads the file's layout, waiting up to lockWaitMs for another process's lock (error
    // 3050, FileLocked, after it); the wait stays the connection's lock wait.
    void Open(const std::string& connectionTextOrPath, int lockWaitMs = kDefaultLockWaitMs);
    // Opens like Open, but takes the handle that an earlier OpenShared connection to the same
    // file left behind when it closed, as long as the file has not changed since (same file,
    // size and time); a replaced or written file is opened afresh. For files opened once per
    // request (a company database), where opening costs more than the request.
    void OpenShared(const std::string& connectionTextOrPath);
    // The same with the mirror folder for this opening given here rather than by
    // SetMirrorFolder: a connection made for one request then copies it only for an Access file.
    void OpenShared(const std::string& connectionTextOrPath, const std::string& mirrorFolder);
    // The same for a caller that has just looked at the file (fs::FileIdentity::Of of the path
    // the text names): state is taken for the file's state now instead of a second look.
    void OpenShared(const std::string& connectionTextOrPath, const std::string& mirrorFolder,
                    const fs::FileIdentity& state);
    ObjectState State() const;
    bool IsOpen() const { return State() == ObjectState::Open; }
    void Close();  // closing a closed connection does nothing

    // Runs a Jet statement; returns the rows affected. Parameters bind to "?" in order.
    // Statements other than SELECT, INSERT, UPDATE and DELETE (table definitions of our
    // generators) run as SQLite reads them.
    long Execute(const std::string& jetSql, const std::vector<Variant>& params = {});
    // The row identifier of the last row inserted on this connection.
    long long LastInsertId() const;
    // For a file this system owns and writes often (the request log): write-ahead logging
    // with normal syncing, so a reader never blocks the writer and a commit does not wait
    // for two flushes. The mode stays with the file. Refused on a read-only (Access) copy.
    void UseWriteAheadLog();
    // Write-ahead log: the connection copies the log into the database itself after a commit
    // that leaves more than this many pages in it (0: never; SQLite's default is 1000).
    void SetAutoCheckpoint(int pages);
    // Write-ahead log: copies into the database file what the log holds, as far as readers
    // allow, waiting on no reader or writer (another connection may commit meanwhile). A
    // database without a write-ahead log has nothing to copy.
    void Checkpoint();
    // How long a statement waits for another process's lock before failing with error 3050
    // (FileLocked); 0 fails at once.
    void SetLockWait(int milliseconds);
    // The text or bytes that a column holds in the row of a table with this integer key, read
    // straight from the file into a block of their own: no copy on the way for a text of many
    // megabytes. False, and nothing read, where there is no such row or the value is none (a
    // Null, a number): the caller reads the field by a query instead.
    bool ReadStoredBytes(const std::string& table, const std::string& column, long long key, ByteBlock& into);
    // A transaction that writes: BeginWrite takes the write lock at once (error 3050 when
    // another process holds it, after the lock wait), so that the statements after it cannot
    // fail on a lock; CommitWrite stores them together; RollbackWrite drops them (nothing
    // happens without a transaction).
    void BeginWrite();
    void CommitWrite();
    void RollbackWrite();

    // Where the mirror of an Access file that this connection opens is kept (a folder of the
    // system's own data); set before Open. Unset or "": the temporary folder's
    // "orvandel-mirrors" (error 3051 on Open when the temporary folder does not exist).
    void SetMirrorFolder(const std::string& folder);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    InPlace<Impl, 168> impl_;
};

// A parameter of Command::ExecuteInPlace, read where it lies: a value, or a text bound without
// a copy of its own (it must stay as it is until the statement has run), for texts of any length.
struct ParamRef {
    ParamRef(const Variant& v) : value(&v) {}
    ParamRef(std::string_view t) : text(t), isText(true) {}
    ParamRef(const std::string& t) : text(t), isText(true) {}
    ParamRef(const char* t) : text(t), isText(true) {}
    const Variant* value = nullptr;
    std::string_view text;
    bool isText = false;
};

// One statement prepared once and run many times with new parameters (a writer that runs
// the same insert for every request). Valid while its connection stays open.
class Command {
public:
    Command();
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void Prepare(Connection& connection, const std::string& jetSql);
    bool IsPrepared() const;
    // Runs the statement with the parameters bound to "?" in order; returns the rows affected.
    long Execute(const std::vector<Variant>& params);
    // The same with parameters read in place: no text is copied on its way into the file.
    long ExecuteInPlace(const std::vector<ParamRef>& params);
    void Release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One open query at a time, read forward.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs the query and reads its rows (error 3705 while a query is open). Each column
    // comes back as the kind Jet gives it: a Date column as Date, Yes/No as Boolean, ...
    void Open(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params = {});
    // Opens like Open, but holds only the current row and reads the next one as MoveNext
    // comes to it: for a query walked once from start to end, as the rows of a large answer
    // are, without holding them all. The file stays read-locked until the walk passes the
    // last row or the recordset closes, so nothing may write to it meanwhile through another
    // connection; an error of a later row comes from MoveNext.
    void OpenForward(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params = {});
    ObjectState State() const;
    void Close();  // closing a closed recordset does nothing

    bool Eof() const;
    void MoveNext();
    // The current row's value by column name (ignoring case); Null for a column without
    // value; error 3265 for a name the query does not have, 3021 at the end of the data.
    // Where two columns share a name, the one named with AS answers.
    Variant Field(std::string_view name) const;
    Variant operator[](std::string_view name) const { return Field(name); }
    // The index FieldValue takes for a column name, by the rule of Field (error 3265 for a
    // name the query does not have): for reading the same column of many rows.
    int FieldIndex(std::string_view name) const;
    // The same, or -1 where the query has no column of that name.
    int FindField(std::string_view name) const;
    // Whether every column's name is plain ASCII (then its letter case is ASCII's alone).
    bool PlainFieldNames() const;
    int FieldCount() const;
    std::string FieldName(int index) const;
    Variant FieldValue(int index) const;
    // The same value read in place, without building a Variant: a text points into the
    // recordset's current row until it moves.
    ColumnValue FieldView(int index) const;
    // All rows from the current one to the end: rows x FieldCount, both from 0.
    XArray GetRows();

    struct Impl;

private:
    void OpenRows(const std::string& jetSql, Connection& connection, const std::vector<Variant>& params, bool forward);
    InPlace<Impl, 168> impl_;
};

}  // namespace orv::db
