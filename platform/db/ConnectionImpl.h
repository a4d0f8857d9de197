#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Database.h"
#include "platform/fs/Fs.h"
#include "sqlite/Statement.h"
#include "sqlite/TextShape.h"

struct sqlite3;

namespace orv::db {

namespace jet {
class Schema;
}  // namespace jet

using fs::FileIdentity;

struct Connection::Impl {
    std::shared_ptr<SqliteHandle> handle;
    std::shared_ptr<jet::Schema> schema;
    std::string path;     // the file asked for, as a local path
    bool readOnly = false;  // an Access file's mirror
    // Opened by OpenShared: the identity of the file at path then (for an Access file, the one
    // its mirror was made for), so that Close can leave the handle for the next OpenShared of
    // the same file as it was.
    bool shared = false;
    FileIdentity identity;
    std::string mirrorFolder;  // chosen for Access mirrors; "" for the default
    // An Access file's handle opened by OpenShared: the folder chosen for its mirror, which goes
    // back to the pool with it ("" for an SQLite file's).
    std::string handleMirrors;

    ~Impl() { Close(); }
    // mirrors: the folder chosen for an Access file's mirror ("" for the default); state, when
    // given, the state of the file the text names as the caller has just looked it up.
    void Open(const std::string& connectionTextOrPath, bool share, int lockWaitMs, const std::string& mirrors,
              const FileIdentity* state = nullptr);
    void Close();
    sqlite3* db() const;  // error 3704 when closed
    // Prepares one Jet statement, translated for SQLite; native tells whether it was not
    // Jet's dialect (a table definition) and ran as written.
    Statement Prepare(const std::string& jetSql, bool* native = nullptr);

private:
    // The statement by the shape of its text; none where the shape does not serve.
    std::optional<Statement> PrepareShape(TextShape& shape, const std::string& jetSql, std::size_t leadHash);
    // A statement just prepared for a Jet text or shape, kept by the handle where it can be.
    Statement Kept(KeptStatement prepared);
};

}  // namespace orv::db
