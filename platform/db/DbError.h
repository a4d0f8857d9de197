#pragma once
#include <string>
#include <string_view>

#include "platform/RuntimeError.h"

struct sqlite3;

namespace orv::db {

// Error numbers of the database layer, following the Jet engine and ADO where one fits.
namespace dberr {
constexpr long EngineError = 3000;       // anything without a closer number
constexpr long NoCurrentRecord = 3021;
constexpr long DuplicateKey = 3022;
constexpr long FileNotFound = 3024;
constexpr long ReadOnly = 3027;
constexpr long NotValidPassword = 3031;  // an encrypted (password-protected) file
constexpr long CannotOpen = 3049;        // damaged or unreadable database
constexpr long FileLocked = 3050;
constexpr long CannotOpenFile = 3051;    // no permission
constexpr long UnknownColumn = 3061;
constexpr long SyntaxError = 3075;
constexpr long UnknownTable = 3078;
constexpr long UndefinedFunction = 3085;
constexpr long UnrecognizedFormat = 3343;
constexpr long TypeMismatch = 3464;
constexpr long ItemNotFound = 3265;
constexpr long TooComplex = 3360;        // nested too deeply for the parser or the engine
constexpr long ObjectClosed = 3704;
constexpr long ObjectOpen = 3705;
}  // namespace dberr

// Our SQL functions report errors through SQLite as "#<number>:<description>", so that
// the number survives the trip; these build and read that text.
std::string OwnErrorText(long number, const std::string& description);
bool ParseOwnError(std::string_view msg, long& number, std::string& description);

// The error SQLite reports on db for code, with a description that never carries SQL text
// (SQLite's own messages may quote it); only table and column names pass through.
RuntimeError SqliteError(sqlite3* db, int code);

}  // namespace orv::db
