/*
 * Turns SQLite failures into RuntimeErrors that carry the database layer's numbers. OwnErrorText
 * and ParseOwnError write and read "#number:description", so a number raised inside an SQL
 * function survives SQLite's message. SqliteError checks for that form first and only then maps
 * SQLite's result code. For a plain SQLITE_ERROR it picks out known message beginnings and
 * phrases. Each description is a fixed text, and at most a table, column or function name from the
 * message is put into it.
 */
#include "DbError.h"

#include <sqlite3.h>

#include <string_view>

namespace orv::db {

namespace {

// The name after "prefix" in SQLite's message ("no such table: main.Foo" -> "Foo").
bool NameAfter(std::string_view msg, std::string_view prefix, std::string& name) {
    if (msg.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = msg.substr(prefix.size());
    // Only the "main." schema is stripped; any other schema prefix stays part of the name.
    if (rest.substr(0, 5) == "main.") rest.remove_prefix(5);
    name.assign(rest);
    return true;
}

}  // namespace

std::string OwnErrorText(long number, const std::string& description) {
    // For example, 3022 and "Dup" give "#3022:Dup".
    return "#" + std::to_string(number) + ":" + description;
}

bool ParseOwnError(std::string_view msg, long& number, std::string& description) {
    if (msg.empty() || msg[0] != '#') return false;
    size_t colon = msg.find(':');
    // colon < 2 rejects "#:" with no digits; in "#3022:x" the colon is at 5 and the digits lie at
    // 1..4.
    if (colon == std::string_view::npos || colon < 2) return false;
    long n = 0;
    for (size_t i = 1; i < colon; ++i) {
        // Any non-digit rejects the whole message and leaves number and description untouched.
        if (msg[i] < '0' || msg[i] > '9') return false;
        // Digits are read left to right: "3022" gives 3, 30, 302, 3022.
        n = n * 10 + (msg[i] - '0');
    }
    number = n;
    description.assign(msg.substr(colon + 1));
    return true;
}

RuntimeError SqliteError(sqlite3* db, int code) {
    // A null db gives an empty message, so only the code decides.
    std::string_view msg = db ? sqlite3_errmsg(db) : "";
    std::string name;
    long number = 0;
    std::string description;
    // A number from our own functions wins over whatever code SQLite reports.
    if (ParseOwnError(msg, number, description)) return RuntimeError(number, description);
    // The low byte is the primary code, so an extended code such as SQLITE_BUSY_SNAPSHOT maps like
    // SQLITE_BUSY.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return RuntimeError(dberr::FileLocked, "The database file is locked by another user or process.");
    case SQLITE_READONLY:
        return RuntimeError(dberr::ReadOnly, "Cannot update. Database or object is read-only.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return RuntimeError(dberr::CannotOpen, "The database file is damaged or is not a database.");
    case SQLITE_CANTOPEN:
        return RuntimeError(dberr::CannotOpenFile, "The database file cannot be opened.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return RuntimeError(dberr::CannotOpenFile, "No permission to use the database file.");
    case SQLITE_CONSTRAINT:
        // Here the full extended code is compared: unique and primary-key violations are
        // DuplicateKey, and any other constraint falls to the rule text.
        if ((code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY))
            return RuntimeError(dberr::DuplicateKey,
                                "The changes were not made because they would create duplicate values in a key.");
        return RuntimeError(dberr::EngineError, "The changes break a rule of the table.");
    case SQLITE_MISMATCH:
        return RuntimeError(dberr::TypeMismatch, "Data type mismatch in criteria expression.");
    case SQLITE_ERROR:
        if (NameAfter(msg, "no such table: ", name))
            return RuntimeError(dberr::UnknownTable, "The database has no table or query named '" + name + "'.");
        if (NameAfter(msg, "no such column: ", name))
            return RuntimeError(dberr::UnknownColumn, "The query names an unknown column '" + name + "'.");
        if (NameAfter(msg, "no such function: ", name))
            return RuntimeError(dberr::UndefinedFunction, "Undefined function '" + name + "' in expression.");
        if (msg.find("Expression tree is too large") != std::string_view::npos ||
            msg.find("parser stack overflow") != std::string_view::npos ||
            msg.find("too many arguments on function") != std::string_view::npos)
            return RuntimeError(dberr::TooComplex, "Query is too complex: expression too deeply nested.");
        if (msg.find("syntax error") != std::string_view::npos || msg.find("incomplete input") != std::string_view::npos)
            return RuntimeError(dberr::SyntaxError, "Syntax error in the SQL statement.");
        // Any other SQLITE_ERROR message falls to the generic error below.
        break;
    default:
        break;
    }
    // sqlite3_errstr gives the code's fixed text, not the connection's message, so no SQL is
    // quoted.
    return RuntimeError(dberr::EngineError, std::string("Database engine error: ") + sqlite3_errstr(code) + ".");
}

}  // namespace orv::db
