#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "StatementPtr.h"
#include "TextShape.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/text/AsciiCase.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::db {

namespace jet {
struct Translation;
}  // namespace jet

// One result column: its name, the Variant kind it comes back as (Empty: by value), and
// whether the query named it with AS (such a name wins over a same-named plain column).
struct ColumnInfo {
    std::string name;
    VarType kind = VarType::Empty;
    bool aliased = false;
    bool ascii = true;  // the name is plain ASCII (its letter case is ASCII's)
};
// A statement's columns, shared with the recordsets that read its rows: they are the same
// for every run of a kept statement, and so is the index of their names, made once.
struct ColumnSet {
    explicit ColumnSet(std::vector<ColumnInfo> columns);
    ColumnSet(const ColumnSet&) = delete;  // the index views the list's names
    ColumnSet& operator=(const ColumnSet&) = delete;
    // The column of a name by the index of plain ASCII names, where two share it the one named
    // with AS (else the first); list.size() when none has it. None when the name is not plain
    // ASCII or the columns are not (then CompareNoCase decides, column by column).
    std::optional<std::size_t> FindPlain(std::string_view name) const;

    std::vector<ColumnInfo> list;
    bool plain = true;  // every name plain ASCII

private:
    struct NoCaseHash {
        std::size_t operator()(std::string_view name) const;
    };
    struct NoCaseEqual {
        bool operator()(std::string_view a, std::string_view b) const { return SameAsciiNoCase(a, b); }
    };
    std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> byName;  // plain names only
};
using Columns = std::shared_ptr<const ColumnSet>;

// A statement prepared for a Jet text or the shape of one (TextShape.h), kept between
// runs: preparing costs more than most queries of a request take to run, and the requests of
// one company run the same texts with other codes and numbers.
struct KeptStatement {
    std::string key{};  // the Jet text, or the shape's text
    StatementPtr stmt{};
    std::shared_ptr<const jet::Translation> translation{};  // null: run as written, never kept
    Columns columns{};
    unsigned long long schemaId = 0;
    bool shape = false;  // the key is a shape's text
    std::vector<int> slots{};  // for a shape: which quoted text each parameter takes
    std::size_t bytes = 0;   // the statement's memory as kept, 0 when not measured since prepared
    // For a shape: the text it runs or last ran for and that text's quoted texts, so that the
    // same text asked again (a request repeated) is known by one comparison.
    std::string text{};
    std::vector<std::string> values{};
    std::size_t leadHash = 0;  // the hash of its texts' lead (SqliteHandle::LeadHash)
    bool inUse = false;
    int prepared = 0;  // SQLite's count of preparations when the columns were typed
    int parameters = 0;  // the caller's: the statement's "?" before those of its slots
};

// An open SQLite handle, shared by the connection and the statements it prepared, so that
// closing the connection never pulls the handle from under a statement. It keeps its
// statements by their Jet text or shape, those in use and the latest that finished, within a
// count of idle ones per handle and a memory budget shared by all handles; they go with the
// handle, so a replaced or changed file (opened afresh) never meets the statements of the old
// one. A statement stays where it is while it runs, marked in use: taking and giving it back
// moves nothing but its place in the order.
class SqliteHandle {
public:
    explicit SqliteHandle(sqlite3* db) : db_(db) {}
    ~SqliteHandle();
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;
    sqlite3* get() const { return db_; }

    // Where a statement lies in the store (it stays there while in use).
    using Place = std::list<KeptStatement>::iterator;
    // The hash by which a text's statement is kept: that of its lead (LeadSize), which its
    // shape shares. A caller that looks a text up and then adds a statement for it hashes it once.
    static std::size_t LeadHash(std::string_view text);
    // The idle statement that runs this text (its lead hashed by LeadHash), kept under the text
    // itself or under its shape (then set to run for it with its quoted texts), prepared on the
    // same layout; now in use. None when there is none.
    std::optional<Place> TakeStatement(const std::string& text, std::size_t leadHash, unsigned long long schemaId);
    // A statement just prepared (its lead's hash and parameters set), kept in use; none when one
    // of its key is in use already (then it stays the caller's).
    std::optional<Place> AddStatement(KeptStatement& prepared);
    // A reset statement in use back among the idle ones, or finalized when there is no room.
    void GiveBack(Place kept);
    // A statement in use finalized (its run failed).
    void Forget(Place kept);
    // Finalizes every idle statement (the layout changed).
    void ForgetStatements();
    std::size_t KeptCount() const { return idle_.size(); }  // idle

    static constexpr std::size_t kMaxKept = 64;                     // idle, per handle
    static constexpr std::size_t kKeptBudget = 32u * 1024u * 1024u;  // bytes, all handles

private:
    using List = std::list<KeptStatement>;
    // By the hash of the lead alone: the entries found are compared with the text anyway (the
    // texts of several shapes may share a lead).
    using Index = std::unordered_multimap<std::size_t, List::iterator>;
    void Drop(List& from, List::iterator it);
    // The shape's statement set to run for text, whose quoted texts are found_.
    void RunFor(KeptStatement& kept, const std::string& text);

    sqlite3* db_;
    List idle_;   // latest first
    List inUse_;
    Index kept_;
    std::vector<QuotedText> found_;  // the quoted texts of the text being matched
};

// A prepared statement with its result columns, run by one recordset or command at a time.
// One prepared for a Jet text goes back to its handle's idle statements when it is destroyed,
// unless a step failed.
class Statement {
public:
    // A statement of the handle's store (in use), or one of the caller's own.
    Statement(std::shared_ptr<SqliteHandle> handle, SqliteHandle::Place kept)
        : handle_(std::move(handle)), kept_(&*kept), place_(kept) {}
    Statement(std::shared_ptr<SqliteHandle> handle, KeptStatement own);
    // Inline, as is the destructor's test: a statement is moved into its recordset or command
    // at every query, and the one moved from goes at once.
    Statement(Statement&& other) noexcept
        : handle_(std::move(other.handle_)),
          kept_(std::exchange(other.kept_, nullptr)),
          place_(other.place_),
          own_(std::move(other.own_)),
          failed_(other.failed_),
          running_(other.running_) {}
    ~Statement() {
        if (kept_) Release();  // else moved from
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    sqlite3_stmt* get() const { return kept_->stmt.get(); }
    sqlite3* db() const { return handle_->get(); }
    // Valid for reading rows after the first Step: SQLite prepares a statement again when
    // the file's layout changed since, and the columns are typed again with it.
    const Columns& columns() const { return kept_->columns; }
    void Bind(const std::vector<Variant>& params);
    // Texts bound in place (SQLITE_STATIC): they must outlive the run.
    void Bind(const std::vector<ParamRef>& params);
    bool Step();  // true while a row is ready; errors throw

private:
    void Release();  // back to the handle's idle statements, or finalized
    int CheckCount(std::size_t given) const;  // the caller's own parameters
    void BindSlots(int own);  // the quoted texts of a shape, after the caller's parameters

    std::shared_ptr<SqliteHandle> handle_;
    KeptStatement* kept_ = nullptr;  // in the handle's store (at place_), or own_
    SqliteHandle::Place place_;
    std::unique_ptr<KeptStatement> own_;  // a statement not kept (run as written, or its text in use)
    bool failed_ = false;
    bool running_ = false;  // a row has come since the run started
};

// The result columns of a prepared statement: as SQLite names and declares them, then as the
// translation names and types them where it knows them.
Columns ColumnsOf(sqlite3_stmt* stmt, const jet::Translation& translation);
// The parameters a statement just prepared takes from its caller, counted once: the count is the
// same for every run.
void CountParameters(KeptStatement& prepared);

}  // namespace orv::db
