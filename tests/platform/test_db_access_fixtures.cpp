// Every Access file of the fixtures (the public ones in tests/fixtures/access/public, written by
// Access 97 to 2016, whose README says what each must give, and the project's own beside them)
// is imported as the server imports it, and its copy is compared table by table, value by value,
// with what mdbtools' own mdb-export prints for the file while the test runs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "platform/RuntimeError.h"
#include "platform/db/ConnectionImpl.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/db/FileKind.h"

using namespace orv;
using namespace orv::db;
namespace fsys = std::filesystem;

namespace {

const std::string kAccess = std::string(ORVANDEL_FIXTURES_DIR) + "/access/";

// The files that a password encrypts: refused as such.
const char* const kEncrypted[] = {"public/encryption-office-agile-4.2.accdb", "public/encryption-office-agile-4.4.accdb",
                                  "public/password-V2010_with-password.accdb"};

// The Access files of a folder of the fixtures, by their paths from kAccess.
std::vector<std::string> AccessFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator(kAccess + folder, ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".mdb" || ext == ".accdb") names.push_back(folder + entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> AllAccessFiles() {
    std::vector<std::string> names = AccessFiles("");
    const std::vector<std::string> more = AccessFiles("public/");
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What a command prints; ok tells whether it ended with 0.
std::string Output(const std::string& command, bool& ok) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        ok = false;
        return out;
    }
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ok = ::pclose(pipe) == 0;
    return out;
}

// A field of mdb-export's output: texts and dates come in quotes; a Null is an unquoted NULL.
struct Field {
    std::string text;
    bool quoted = false;
    bool IsNull() const { return !quoted && text == "NULL"; }
};
using Row = std::vector<Field>;

// mdb-export's rows: fields split by tabs, quotes doubled inside a quoted field, which may
// hold line breaks.
std::vector<Row> ParseExport(const std::string& text) {
    std::vector<Row> rows;
    Row row;
    Field field;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c != '"') {
                field.text += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field.text += '"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == '"') {
            inQuotes = field.quoted = true;
        } else if (c == '\t') {
            row.push_back(std::move(field));
            field = Field{};
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field = Field{};
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field.text += c;
        }
    }
    if (!row.empty() || !field.text.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

const char* const kDateFormat = "%Y-%m-%dT%H:%M:%S";

// A serial day number as mdbtools writes it with kDateFormat: the whole days from 1899-12-30,
// the part of a day rounded to the second.
std::string DateText(double serial) {
    long day = static_cast<long>(serial);
    const long time = static_cast<long>((serial - static_cast<double>(day)) * 86400.0 + 0.5);
    // Days to a civil date (proleptic Gregorian), from 1970-01-01 = day 25569.
    long z = day - 25569 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ldT%02ld:%02ld:%02ld", y, m, d, time / 3600, time / 60 % 60,
                  time % 60);
    return buf;
}

// Whether a number of ours is the one mdb-export printed: the same double, or (for Single and
// Double, which it prints to fewer digits) within half a unit of its last digit.
bool SameNumber(double ours, const std::string& theirs) {
    char* end = nullptr;
    const double printed = std::strtod(theirs.c_str(), &end);
    if (theirs.empty() || *end != '\0') return false;
    if (ours == printed) return true;
    const std::size_t point = theirs.find('.');
    const std::size_t e = theirs.find_first_of("eE");
    int decimals = point == std::string::npos ? 0
                                              : static_cast<int>((e == std::string::npos ? theirs.size() : e) - point - 1);
    if (e != std::string::npos) decimals -= std::atoi(theirs.c_str() + e + 1);
    return std::fabs(ours - printed) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Compares one value of our copy (column i of stmt's current row, of declared type) with the
// field mdb-export printed; "" when they agree, else what differs.
std::string Compare(sqlite3_stmt* stmt, int i, const std::string& declared, const Field& theirs) {
    const int type = sqlite3_column_type(stmt, i);
    const bool ourNull = type == SQLITE_NULL;
    auto ours = [&]() -> std::string {
        if (ourNull) return "Null";
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return text ? text : "";
    };
    // Not copied: OLE objects, attachments and the types Jet 4.0 does not know read as Null.
    if (declared == "OLEOBJECT" || declared == "COMPLEX")
        return ourNull ? "" : "a value where none is copied: " + ours();
    if (theirs.IsNull()) return ourNull ? "" : "mdb-export has Null, we have " + ours();
    if (ourNull) return "Null in place of " + theirs.text;
    if (StartsWith(declared, "TEXT") || StartsWith(declared, "MEMO")) {
        if (type != SQLITE_TEXT) return "not stored as text: " + ours();
        return ours() == theirs.text ? "" : "text " + ours() + " in place of " + theirs.text;
    }
    if (declared == "DATETIME") {
        // mdb-export writes a date it cannot handle (before 1900, the year 9999) as a day that
        // does not exist.
        if (StartsWith(theirs.text, "1900-01-00")) return "";
        const double serial = sqlite3_column_double(stmt, i);
        return DateText(serial) == theirs.text ? "" : "date " + DateText(serial) + " in place of " + theirs.text;
    }
    if (declared == "YESNO" || declared == "BYTE" || declared == "INTEGER" || declared == "LONG" ||
        declared == "COUNTER") {
        if (type != SQLITE_INTEGER) return "not stored as a whole number: " + ours();
        const std::string text = std::to_string(sqlite3_column_int64(stmt, i));
        return text == theirs.text ? "" : text + " in place of " + theirs.text;
    }
    if (declared == "CURRENCY" || declared == "SINGLE" || declared == "DOUBLE") {
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return "not stored as a number: " + ours();
        return SameNumber(sqlite3_column_double(stmt, i), theirs.text) ? "" : ours() + " in place of " + theirs.text;
    }
    if (declared == "BINARY") {  // printed as it is (-b raw)
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const std::string blob = bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))) : "";
        return blob == theirs.text ? "" : "other bytes (" + std::to_string(blob.size()) + ") in place of mdb-export's";
    }
    return "a declared type the test does not know: " + declared;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

struct AccessFixture : ::testing::TestWithParam<std::string> {
    dbtest::TempFolder dir;
    std::string path = kAccess + GetParam();

    // The file's copy, made as the server makes it (in the import program).
    std::string Mirror() { return AccessMirror::Ensure(path, DetectFileKind(path), dir.File("mirrors")); }
};

TEST_P(AccessFixture, ReadsAsMdbExportReadsIt) {
    if (std::find(std::begin(kEncrypted), std::end(kEncrypted), GetParam()) != std::end(kEncrypted)) {
        try {
            Mirror();
            ADD_FAILURE() << "read";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), dberr::NotValidPassword) << e.Description();
            EXPECT_NE(e.Description().find("encrypted"), std::string::npos) << e.Description();
        }
        return;
    }
    std::string mirror;
    try {
        mirror = Mirror();
    } catch (const RuntimeError& e) {
        FAIL() << e.Number() << " " << e.Description();
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(mirror.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);

    bool ok = false;
    std::vector<std::string> expectedTables;
    for (const Row& row : ParseExport(Output("mdb-tables -1 " + ShellQuoted(path), ok)))
        for (const Field& f : row)
            if (!f.text.empty()) expectedTables.push_back(f.text);
    ASSERT_TRUE(ok) << "mdb-tables";
    std::vector<std::string> tables;
    {
        Statement s;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s.stmt, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(s.stmt) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0)));
    }
    std::sort(tables.begin(), tables.end());
    std::sort(expectedTables.begin(), expectedTables.end());
    EXPECT_EQ(tables, expectedTables);

    if (tables.empty()) {  // a query of a table says so
        Connection cn;
        cn.SetMirrorFolder(dir.File("mirrors"));
        cn.Open(path);
        Recordset rs;
        try {
            rs.Open("SELECT * FROM Table1", cn);
            ADD_FAILURE() << "a table in a file without tables";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), dberr::UnknownTable) << e.Description();
        }
    }

    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const std::vector<Row> rows =
            ParseExport(Output(std::string("mdb-export -d '\t' -0 NULL -b raw -D '") + kDateFormat + "' -T '" + kDateFormat +
                                   "' " + ShellQuoted(path) + " " + ShellQuoted(table),
                               ok));
        ASSERT_TRUE(ok && !rows.empty()) << "mdb-export";
        Statement s;
        std::string quoted = "\"";
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        ASSERT_EQ(sqlite3_prepare_v2(db.get(), ("SELECT * FROM " + quoted + "\"").c_str(), -1, &s.stmt, nullptr), SQLITE_OK);
        const int columns = sqlite3_column_count(s.stmt);
        std::vector<std::string> names, declared;
        for (int i = 0; i < columns; ++i) {
            names.emplace_back(sqlite3_column_name(s.stmt, i));
            const char* d = sqlite3_column_decltype(s.stmt, i);
            declared.emplace_back(d ? d : "");
        }
        std::vector<std::string> header;
        for (const Field& f : rows[0]) header.push_back(f.text);
        ASSERT_EQ(names, header);
        std::size_t n = 1;
        int differences = 0;
        for (; sqlite3_step(s.stmt) == SQLITE_ROW; ++n) {
            ASSERT_LT(n, rows.size()) << "more rows than mdb-export prints";
            ASSERT_EQ(rows[n].size(), static_cast<std::size_t>(columns)) << "row " << n;
            for (int i = 0; i < columns; ++i) {
                const std::string difference = Compare(s.stmt, i, declared[i], rows[n][i]);
                if (!difference.empty() && ++differences <= 10)
                    ADD_FAILURE() << "row " << n << ", " << names[i] << " (" << declared[i] << "): " << difference;
            }
        }
        EXPECT_EQ(n, rows.size()) << "rows: ours " << n - 1 << ", mdb-export's " << rows.size() - 1;
        EXPECT_EQ(differences, 0);
    }
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AccessFixture, ::testing::ValuesIn(AllAccessFiles()), TestName);

// Every file is there: a file missing would pass unread.
TEST(AccessFixtures, AllAreThere) {
    EXPECT_EQ(AccessFiles("public/").size(), 42u);
    EXPECT_EQ(AccessFiles("").size(), 4u);
}

}  // namespace
