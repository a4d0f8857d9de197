#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database.h"
#include "../fs/Fs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::db {

namespace jet {
class Schema;
struct TextShape;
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
    // The column of a plain ASCII name, where two share it the one named with AS (else the
    // first); list.size() when none has it. Only where Indexed().
    std::size_t FindPlain(std::string_view name) const;
    bool Indexed() const { return !byName.empty(); }

    std::vector<ColumnInfo> list;
    bool plain = true;  // every name plain ASCII
private:
    // Many plain names (a document's header has a hundred and more): open addressing by the
    // hash of the name in lower case, a column's index + 1, 0 free.
    std::vector<std::uint32_t> byName;
    std::size_t mask = 0;
};
using Columns = std::shared_ptr<const ColumnSet>;

// A statement prepared for a Jet text or the shape of one (jet/TextShape.h), idle between
// runs: preparing costs more than most queries of a request take to run, and the requests
// of one company run the same texts with other codes and numbers.
struct KeptStatement {
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<const jet::Translation> translation;
    Columns columns;
    unsigned long long schemaId = 0;
    std::vector<int> slots;  // for a shape: which quoted text each parameter takes
    std::size_t bytes = 0;
    // For a shape: the text it last ran for and that text's quoted texts, so that the same
    // text asked again (a request repeated) finds it without being taken apart.
    std::string text;
    std::vector<std::string> values;
    // The hashes of its key and text as the handle's indexes made them (0: not yet made).
    std::size_t keyHash = 0, textHash = 0;
};

// An open SQLite handle, shared by the connection and the statements it prepared, so that
// closing the connection never pulls the handle from under a statement. It keeps the latest
// statements that finished, by their Jet text, within a count per handle and a memory budget
// shared by all handles; they go with the handle, so a replaced or changed file (opened
// afresh) never meets the statements of the old one.
class SqliteHandle {
public:
    explicit SqliteHandle(sqlite3* db) : db_(db) {}
    ~SqliteHandle();
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;
    sqlite3* get() const { return db_; }

    // The idle statement of that text or shape prepared on the same layout, taken out; none
    // when there is none.
    std::optional<KeptStatement> TakeStatement(const std::string& key, unsigned long long schemaId);
    // The idle statement of a shape that last ran for this very text, taken out with its
    // shape; none when there is none.
    std::optional<std::pair<std::string, KeptStatement>> TakeStatementRunFor(const std::string& text,
                                                                             unsigned long long schemaId);
    // Keeps a reset statement for its text or shape, or finalizes it when there is no room.
    void KeepStatement(std::string key, KeptStatement kept);
    // Finalizes every idle statement (the layout changed).
    void ForgetStatements();
    std::size_t KeptCount() const { return kept_.size(); }

    static constexpr std::size_t kMaxKept = 64;                     // per handle
    static constexpr std::size_t kKeptBudget = 32u * 1024u * 1024u;  // bytes, all handles

private:
    using Entry = std::pair<std::string, KeptStatement>;
    // A text by the hash made of it once: the texts run to kilobytes, and an entry is found by
    // them again each time it is taken and kept.
    struct Hashed {
        std::string_view text;
        std::size_t hash;
        bool operator==(const Hashed& other) const { return text == other.text; }
    };
    struct HashOf {
        std::size_t operator()(const Hashed& h) const { return h.hash; }
    };
    using Index = std::unordered_map<Hashed, std::list<Entry>::iterator, HashOf>;
    static std::size_t HashText(std::string_view text);
    void Drop(std::list<Entry>::iterator it);
    // Takes the entry out of the list and the indexes; their nodes are kept for the next
    // statement kept, as every statement of a request comes back a moment after it went.
    void Remove(std::list<Entry>::iterator it);
    static void Add(Index& index, std::vector<Index::node_type>& spare, Hashed key, std::list<Entry>::iterator it);
    // The entry the index holds under text, taken out (its node now spare, its bytes no longer
    // counted); none when there is none, or only one prepared on another layout (dropped).
    std::optional<std::list<Entry>::iterator> TakeOut(Index& index, std::string_view text, unsigned long long schemaId);

    sqlite3* db_;
    std::list<Entry> order_;  // latest first
    // By the entry's own texts (a list entry stays where it is): a text of kilobytes is not
    // copied for every statement kept. byText_ holds the shapes by the text they last ran for.
    Index kept_, byText_;
    std::list<Entry> spareEntries_;
    std::vector<Index::node_type> spareKeys_;
};

// A prepared statement with its result columns. One prepared for a Jet text goes back to
// its handle's idle statements when it is destroyed, unless a step failed.
class Statement {
public:
    Statement(std::shared_ptr<SqliteHandle> handle, sqlite3_stmt* stmt, Columns columns)
        : handle_(std::move(handle)), stmt_(stmt), columns_(std::move(columns)) {}
    // For a shape, kept holds the text it runs for and that text's quoted texts.
    Statement(std::shared_ptr<SqliteHandle> handle, std::string key, KeptStatement kept);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    sqlite3* db() const { return handle_->get(); }
    // Valid for reading rows after the first Step: SQLite prepares a statement again when
    // the file's layout changed since, and the columns are typed again with it.
    const Columns& columns() const { return columns_; }
    void Bind(const std::vector<Variant>& params);
    // Texts bound in place (SQLITE_STATIC): they must outlive the run.
    void Bind(const std::vector<ParamRef>& params);
    bool Step();  // true while a row is ready; errors throw

private:
    int CheckCount(std::size_t given) const;  // the caller's own parameters
    void BindSlots(int own);  // the quoted texts of a shape, after the caller's parameters

    std::shared_ptr<SqliteHandle> handle_;
    sqlite3_stmt* stmt_;
    Columns columns_;
    // Set for a statement prepared for a Jet text or shape (kept when it is done).
    std::string key_;
    std::shared_ptr<const jet::Translation> translation_;
    unsigned long long schemaId_ = 0;
    std::vector<int> slots_;
    std::string text_;
    std::vector<std::string> values_;
    std::size_t keyHash_ = 0, textHash_ = 0;
    int prepared_ = 0;  // SQLite's count of preparations when the columns were typed
    std::size_t bytes_ = 0;  // the statement's memory as kept, 0 when not measured since prepared
    bool failed_ = false;
};

// The result columns of a prepared statement: as SQLite names and declares them, then as the
// translation names and types them where it knows them.
Columns ColumnsOf(sqlite3_stmt* stmt, const jet::Translation& translation);

using fs::FileIdentity;

struct Connection::Impl {
    std::shared_ptr<SqliteHandle> handle;
    std::shared_ptr<jet::Schema> schema;
    std::string path;
    bool readOnly = false;
    // Opened by OpenShared: the file opened (the mirror of an Access file) and its identity
    // then, so that Close can leave the handle for the next OpenShared of the same file.
    bool shared = false;
    std::string file;
    FileIdentity identity;
    std::string mirrorFolder;  // chosen for Access mirrors; "" for the default

    ~Impl() { Close(); }
    void Open(const std::string& connectionTextOrPath, bool share = false,
              int lockWaitMs = Connection::kDefaultLockWaitMs);
    void Close();
    sqlite3* db() const;  // error 3704 when closed
    // Prepares one Jet statement, translated for SQLite; native tells whether it was not
    // Jet's dialect (a table definition) and ran as written.
    std::unique_ptr<Statement> Prepare(const std::string& jetSql, bool* native = nullptr);

private:
    // The statement by the shape of its text; null where the shape does not serve.
    std::unique_ptr<Statement> PrepareShape(jet::TextShape& shape, const std::string& jetSql);
};

}  // namespace orv::db
