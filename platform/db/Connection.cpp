#include "ConnectionImpl.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>

#include <optional>

#include "ConnectionText.h"
#include "DbError.h"
#include "FileKind.h"
#include "HandlePool.h"
#include "MirrorFolder.h"
#include "access/AccessMirror.h"
#include "jet/Schema.h"
#include "jet/Translator.h"
#include "platform/fs/Fs.h"
#include "sqlite/SchemaCache.h"
#include "sqlite/SqliteExtensions.h"
#include "sqlite/SqliteValue.h"
#include "sqlite/TextShape.h"

namespace orv::db {

void Connection::Impl::Close() {
    // Kept with the file's state when it was opened: if the file has changed since, the next
    // open sees another state and drops the handle, so closing need not look at the file.
    if (shared && handle && handle.use_count() == 1 && sqlite3_get_autocommit(handle->get()))
        HandlePool::Instance().Give(*this);
    handle.reset();
    schema.reset();
    handleMirrors.clear();
    shared = false;
}

void Connection::Impl::Open(const std::string& connectionTextOrPath, bool share, int lockWaitMs,
                            const std::string& mirrors, const FileIdentity* state) {
    // A plain path (a company's, as a rule) is taken as it stands, without copies on the way.
    std::string parsed, room;
    const bool connectionText = IsConnectionText(connectionTextOrPath);
    if (connectionText) parsed = DataSourceOf(connectionTextOrPath);
    const std::string& source = connectionText ? parsed : connectionTextOrPath;
    if (source.empty()) throw RuntimeError(dberr::FileNotFound, "The connection names no database file.");
    const std::string& local = fs::LocalPath(source, room);
    // An idle handle is kept under the path asked for with the state of the file there when it
    // was opened (an Access file's is of its mirror, made for that state): while the file is as
    // it was, neither its kind nor its mirror needs looking at again.
    if (share) {
        const FileIdentity now = state ? *state : FileIdentity::Of(local);
        if (!now.Missing() && HandlePool::Instance().Take(local, now, mirrors, *this)) {
            shared = true;
            identity = now;
            return;
        }
    }
    // The file is opened by SQLite before anything reads it, and its kind is read through that
    // handle (see FileKind.h): a stream of our own on a file that a connection of this process
    // holds would drop the connection's locks as it closed.
    struct ::stat st {};
    sqlite3* raw = nullptr;
    std::shared_ptr<SqliteHandle> opened;
    int rc = SQLITE_OK;
    FileKind kind = FileKind::Unknown;
    if (::stat(local.c_str(), &st) != 0) {
        kind = FileKind::Missing;
    } else if (S_ISREG(st.st_mode)) {
        rc = sqlite3_open_v2(local.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        opened = std::make_shared<SqliteHandle>(raw);
        kind = rc == SQLITE_OK                         ? KindOfOpenFile(raw)
               : sqlite3_system_errno(raw) == ENOENT ? FileKind::Missing
                                                     : FileKind::Unreadable;
    }
    switch (kind) {
    case FileKind::Missing:
        throw RuntimeError(dberr::FileNotFound, "Could not find file '" + source + "'.");
    case FileKind::Unreadable:
        throw RuntimeError(dberr::CannotOpenFile, "No permission to read the database file '" + source + "'.");
    case FileKind::Empty:
    case FileKind::Unknown:
        throw RuntimeError(dberr::UnrecognizedFormat, "Unrecognized database format '" + source + "'.");
    case FileKind::Jet3: case FileKind::Jet4: case FileKind::Ace:
    case FileKind::Sqlite:
        break;
    }
    const bool access = IsAccess(kind);
    std::string mirror;
    FileIdentity madeFor;
    if (access) {
        opened.reset();  // SQLite lets go of the Access file; its mirror is what is opened
        mirror = AccessMirror::Ensure(local, kind, MirrorFolder(mirrors), &madeFor);
        raw = nullptr;
        rc = sqlite3_open_v2(mirror.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        opened = std::make_shared<SqliteHandle>(raw);
        if (rc != SQLITE_OK) throw SqliteError(raw, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, lockWaitMs);
    RegisterSqliteExtensions(raw);
    // Reading the schema now turns a damaged or locked file into an error of Open.
    rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(raw, rc);
    schema = SchemaOf(raw, access ? mirror : local);
    handle = std::move(opened);
    readOnly = access;
    if (share) {
        shared = true;
        // An Access file's handle serves that file for as long as it stays as its mirror found it.
        identity = access ? madeFor : FileIdentity::Of(local);
        if (access) handleMirrors = mirrors;
    }
    path = local;
}

sqlite3* Connection::Impl::db() const {
    if (!handle) throw RuntimeError(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    return handle->get();
}

Statement Connection::Impl::Prepare(const std::string& jetSql, bool* native) {
    sqlite3* h = db();
    if (native) *native = false;
    // Hashed once: the text is looked up by its lead, and a statement prepared for it or its
    // shape is kept under it.
    const std::size_t leadHash = SqliteHandle::LeadHash(jetSql);
    if (auto kept = handle->TakeStatement(jetSql, leadHash, schema->Id())) return Statement(handle, *kept);
    if (auto shape = ShapeOf(jetSql))
        if (auto prepared = PrepareShape(*shape, jetSql, leadHash)) return std::move(*prepared);
    auto translation = jet::Translator::Translate(jetSql, *schema, h);
    if (native) *native = translation->native;
    const std::string& sql = translation->sql;
    StatementPtr stmt;
    const int rc = PrepareStatement(h, sql, stmt);
    if (rc != SQLITE_OK) throw SqliteError(h, rc);
    if (!stmt) throw RuntimeError(dberr::SyntaxError, "The SQL statement is empty.");
    auto columns = ColumnsOf(stmt.get(), *translation);
    // Statements run as written (table definitions, transactions) are not kept.
    if (translation->native)
        return Statement(handle, KeptStatement{.stmt = std::move(stmt), .columns = std::move(columns)});
    return Kept({.key = jetSql,
                 .stmt = std::move(stmt),
                 .translation = std::move(translation),
                 .columns = std::move(columns),
                 .leadHash = leadHash});
}

Statement Connection::Impl::Kept(KeptStatement prepared) {
    prepared.schemaId = schema->Id();
    prepared.prepared = sqlite3_stmt_status(prepared.stmt.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
    CountParameters(prepared);
    if (auto kept = handle->AddStatement(prepared)) return Statement(handle, *kept);
    return Statement(handle, std::move(prepared));
}

// Any doubt sends the text the ordinary way, which also gives its errors as they are: a shape
// that does not translate or prepare, a statement run as written, result columns that SQLite
// would name from the text (a parameter is named otherwise than the quoted text it stands for).
std::optional<Statement> Connection::Impl::PrepareShape(TextShape& shape, const std::string& jetSql,
                                                        std::size_t leadHash) {
    sqlite3* h = db();
    std::shared_ptr<const jet::Translation> translation;
    try {
        translation = jet::Translator::Translate(shape.text, *schema, h);
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    if (translation->native) return std::nullopt;
    for (const auto& c : translation->columns)
        if (HasMarker(c.name)) return std::nullopt;
    std::string sql;
    std::vector<int> slots;
    if (!ParametersForMarkers(translation->sql, shape.values.size(), sql, slots)) return std::nullopt;
    StatementPtr stmt;
    if (PrepareStatement(h, sql, stmt) != SQLITE_OK || !stmt ||
        (!translation->columnsKnown && sqlite3_column_count(stmt.get()) > 0))
        return std::nullopt;
    auto columns = ColumnsOf(stmt.get(), *translation);
    // Kept under the text's lead, which is the shape's.
    return Kept({.key = std::move(shape.text),
                 .stmt = std::move(stmt),
                 .translation = std::move(translation),
                 .columns = std::move(columns),
                 .shape = true,
                 .slots = std::move(slots),
                 .text = jetSql,
                 .values = std::move(shape.values),
                 .leadHash = leadHash});
}

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::Open(const std::string& connectionTextOrPath, int lockWaitMs) {
    if (impl_->handle) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    impl_->Open(connectionTextOrPath, false, lockWaitMs, impl_->mirrorFolder);
}

void Connection::OpenShared(const std::string& connectionTextOrPath) {
    OpenShared(connectionTextOrPath, impl_->mirrorFolder);
}

void Connection::OpenShared(const std::string& connectionTextOrPath, const std::string& mirrorFolder) {
    if (impl_->handle) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    impl_->Open(connectionTextOrPath, true, kDefaultLockWaitMs, mirrorFolder);
}

void Connection::OpenShared(const std::string& connectionTextOrPath, const std::string& mirrorFolder,
                            const fs::FileIdentity& state) {
    if (impl_->handle) throw RuntimeError(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
    impl_->Open(connectionTextOrPath, true, kDefaultLockWaitMs, mirrorFolder, &state);
}

ObjectState Connection::State() const { return impl_->handle ? ObjectState::Open : ObjectState::Closed; }

void Connection::Close() { impl_->Close(); }

long Connection::Execute(const std::string& jetSql, const std::vector<Variant>& params) {
    bool native = false;
    Statement stmt = impl_->Prepare(jetSql, &native);
    if (impl_->readOnly && !sqlite3_stmt_readonly(stmt.get()))
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl_->path +
                                                "': Access files are opened read-only and cannot be written to.");
    stmt.Bind(params);
    while (stmt.Step()) {
    }
    long changed = sqlite3_stmt_readonly(stmt.get()) ? 0 : static_cast<long>(sqlite3_changes(stmt.db()));
    if (native) {  // a table may have changed
        impl_->schema = jet::Schema::Of(stmt.db());
        impl_->handle->ForgetStatements();
    }
    return changed;
}

long long Connection::LastInsertId() const { return sqlite3_last_insert_rowid(impl_->db()); }

bool Connection::ReadStoredBytes(const std::string& table, const std::string& column, long long key, ByteBlock& into) {
    sqlite3* h = impl_->db();
    sqlite3_blob* blob = nullptr;
    // Opening fails for a missing row and for a value that holds no bytes.
    if (sqlite3_blob_open(h, "main", table.c_str(), column.c_str(), key, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return false;
    }
    ByteBlock block(static_cast<std::size_t>(sqlite3_blob_bytes(blob)));
    const int rc = block.size() ? sqlite3_blob_read(blob, block.data(), static_cast<int>(block.size()), 0) : SQLITE_OK;
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) return false;
    into = std::move(block);
    return true;
}

void Connection::UseWriteAheadLog() {
    sqlite3* h = impl_->db();
    if (impl_->readOnly)
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl_->path + "'; database or object is read-only.");
    int rc = sqlite3_exec(h, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(h, rc);
}

void Connection::SetAutoCheckpoint(int pages) { sqlite3_wal_autocheckpoint(impl_->db(), pages); }

void Connection::Checkpoint() {
    sqlite3* h = impl_->db();
    const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Busy: another connection is checkpointing, which does the work as well.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) throw SqliteError(h, rc);
}

void Connection::SetLockWait(int milliseconds) { sqlite3_busy_timeout(impl_->db(), milliseconds); }

namespace {

// Transaction statements run as they are: through Execute they would be taken for table
// definitions, which read the schema again and let go of the kept statements.
void RunTransactionStatement(Connection::Impl& impl, const char* sql) {
    if (impl.readOnly)
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl.path + "'; database or object is read-only.");
    sqlite3* h = impl.db();
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(h, rc);
}

}  // namespace

void Connection::BeginWrite() { RunTransactionStatement(*impl_, "BEGIN IMMEDIATE"); }

void Connection::CommitWrite() { RunTransactionStatement(*impl_, "COMMIT"); }

void Connection::RollbackWrite() {
    if (!sqlite3_get_autocommit(impl_->db())) RunTransactionStatement(*impl_, "ROLLBACK");
}

struct Command::Impl {
    std::optional<Statement> stmt;
    bool readOnlyFile = false;
    std::string path;
};

Command::Command() : impl_(std::make_unique<Impl>()) {}
Command::~Command() = default;

void Command::Prepare(Connection& connection, const std::string& jetSql) {
    impl_->stmt.reset();  // its text may be the one asked for
    impl_->stmt.emplace(connection.impl().Prepare(jetSql));
    impl_->readOnlyFile = connection.impl().readOnly;
    impl_->path = connection.impl().path;
}

bool Command::IsPrepared() const { return impl_->stmt.has_value(); }

void Command::Release() { impl_->stmt.reset(); }

long Command::Execute(const std::vector<Variant>& params) {
    std::vector<ParamRef> refs;
    refs.reserve(params.size());
    for (const Variant& v : params) refs.emplace_back(v);
    return ExecuteInPlace(refs);  // params outlive the run
}

long Command::ExecuteInPlace(const std::vector<ParamRef>& params) {
    if (!impl_->stmt) throw RuntimeError(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
    Statement& stmt = *impl_->stmt;
    if (impl_->readOnlyFile && !sqlite3_stmt_readonly(stmt.get()))
        throw RuntimeError(dberr::ReadOnly, "Cannot update '" + impl_->path +
                                                "': Access files are opened read-only and cannot be written to.");
    // Every run ends reset (a failed step resets it too), so the next one starts from there.
    stmt.Bind(params);
    while (stmt.Step()) {
    }
    const long changed = sqlite3_stmt_readonly(stmt.get()) ? 0 : static_cast<long>(sqlite3_changes(stmt.db()));
    sqlite3_reset(stmt.get());
    return changed;
}

}  // namespace orv::db
