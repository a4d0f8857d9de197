/*
 * Writes one demo installation for the whole suite, with a fixed today and seed 7, and checks it
 * from several sides. It checks the folder layout, the raw bytes of the company list, the settings
 * JSON and program config, the users and their rights, and whether ledgers, balances, stock and
 * bills agree. It also checks that today's figures and every mapped document type have rows, and
 * that the Jet dialect is answered through db::Connection. Each TEST_F reads the shared static
 * dir_ and info_ made in SetUpTestSuite, mostly through the raw SQLite helper Db; the log-template
 * test also writes a copy into that shared folder. A separate plain test rewrites an installation
 * into its own folder to prove that the output depends only on the seed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "demo/CompanyWriter.h"
#include "demo/Installation.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/SqliteExtensions.h"
#include "platform/fs/Fs.h"
#include "platform/json/Json.h"
#include "setup/ProgramConfig.h"
#include "setup/TextHelpers.h"

namespace stdfs = std::filesystem;
using namespace orv;
using namespace orv::demo;

namespace {

// A fixed "today" inside a financial year, so that every run writes the same books.
double Today() { return DateSerial(2026, 12, 14); }

// A fresh, uniquely named folder under the system temp path, removed with all its contents when
// the object goes away.
class TempDir {
public:
    TempDir() {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable copy of the
        // template, hence templ.data().
        std::string templ = (stdfs::temp_directory_path() / "orvdemoXXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing if removal fails; any
        // leftover folder is simply left behind.
        std::error_code ec;
        stdfs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads one of our SQLite files with the collation registered.
class Db {
public:
    // Opens without SQLITE_OPEN_CREATE, so a missing file fails this expectation instead of
    // yielding a new empty database; the extensions supply the JETTEXT collation used in the user
    // lookup.
    explicit Db(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
        db::RegisterSqliteExtensions(db_);
    }
    ~Db() { sqlite3_close(db_); }
    // Every column comes back as text, and SQL NULL becomes the string "<null>", so callers
    // compare strings only.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        // If preparing fails, sqlite3_prepare_v2 leaves st null, the loop is skipped and an empty
        // result is returned after the failed expectation; finalizing a null statement does
        // nothing.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << "\n" << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                row.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }
    // Parses the first column of the first row with atof and returns -1 when there is no row; a
    // NULL result such as SUM over no rows reads as "<null>" and so gives 0.
    double Number(const std::string& sql) {
        auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? -1 : std::atof(rows[0][0].c_str());
    }
    void Exec(const std::string& sql) { EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_); }
    long long LastRowId() { return sqlite3_last_insert_rowid(db_); }

private:
    sqlite3* db_ = nullptr;
};

// Reads the whole file as raw bytes, with no newline translation, so byte-level checks see CR and
// 8-bit characters as written; an unreadable file gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Keeps empty pieces: "a|b|" gives {"a","b",""} and text without the separator gives one piece;
// that is why a trailing CRLF in the company list would show up as an extra line.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0, at;
    while ((at = text.find(sep, start)) != std::string::npos) {
        out.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    out.push_back(text.substr(start));
    return out;
}

// The month number of a stored date, counted from the company's first month = 1.
std::string MonthExpr(const std::string& column, const DemoCompany& c) {
    // strftime reads a bare number as a Julian day, so the offset is added to the stored day count
    // first. Months are then counted as year*12+month relative to the start: with a start of April
    // 2026 (24316), a date in May 2026 gives 24317 - 24316 + 1 = 2.
    DateParts s = SplitDate(c.startDate);
    return "((CAST(strftime('%Y', " + column + " + 2415018.5) AS INTEGER) * 12 + CAST(strftime('%m', " + column +
           " + 2415018.5) AS INTEGER)) - " + std::to_string(s.year * 12 + s.month) + " + 1)";
}

// One installation is shared by all tests of this fixture, so no test may change the company
// files; the log test works on a copy.
class DemoInstallation : public ::testing::Test {
protected:
    // The pointers are created here and deleted in TearDownTestSuite, the info first and then the
    // folder that holds its files.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        DemoOptions o;
        o.today = Today();
        o.seed = 7;
        info_ = new InstallationInfo(WriteInstallation(dir_->path(), o));
    }
    static void TearDownTestSuite() {
        delete info_;
        delete dir_;
    }
    static TempDir* dir_;
    static InstallationInfo* info_;
};
TempDir* DemoInstallation::dir_ = nullptr;
InstallationInfo* DemoInstallation::info_ = nullptr;

}  // namespace

// Every database sits in its company folder, and that folder sits directly in its location; the
// second-location company must lie in a location of its own.
TEST_F(DemoInstallation, LaysOutThePackageAndServerFolders) {
    const InstallationInfo& i = *info_;
    EXPECT_EQ(i.root, dir_->path() + "/KESTROVALE");
    EXPECT_EQ(i.programFolder, i.root + "/OrvandelMobileClient");
    for (const std::string& f : {i.companyListPath, i.packageSettingsPath, i.settingsFilePath, i.logTemplatePath,
                                 i.programFolder + "/MobileAppVersion.txt", i.programFolder + "/OrvandelMobileClient.ini"})
        EXPECT_TRUE(fs::FileExists(f)) << f;
    ASSERT_EQ(i.companies.size(), 5u);
    for (const DemoCompany& c : i.companies) {
        EXPECT_TRUE(fs::FileExists(c.databasePath)) << c.databasePath;
        EXPECT_EQ(fs::ParentFolder(c.databasePath), c.folder);
        EXPECT_EQ(fs::ParentFolder(c.folder), c.location);
    }
    EXPECT_NE(i.Company(CompanyRole::SecondLocation).location, i.Company(CompanyRole::Current).location);

    Db settings(i.packageSettingsPath);
    auto rows = settings.Rows("SELECT Location FROM FolderLocations");
    // The package settings list both locations in the same order as info_->locations.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], i.locations[0]);
    EXPECT_EQ(rows[1][0], i.locations[1]);
}

// The list must be CP1252: e-acute is the single byte 0xE9 and never the UTF-8 pair C3 A9.
TEST_F(DemoInstallation, CompanyListIsCp1252WithCrLfAndSixFieldsPerLine) {
    std::string raw = Bytes(info_->companyListPath);
    EXPECT_NE(raw.find('\xE9'), std::string::npos) << "the e-acute of a company name is one 8-bit byte";
    EXPECT_EQ(raw.find("\xC3\xA9"), std::string::npos);
    EXPECT_NE(raw.substr(raw.size() - 2), "\r\n") << "a final line break would make an empty, unreadable line";
    std::string text = fs::ReadText(info_->companyListPath);
    // After reading, the lines split on CRLF must match the companies one for one and in order; a
    // stray LF left inside a line would mean another line break was used.
    auto lines = Split(text, "\r\n");
    ASSERT_EQ(lines.size(), info_->companies.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        EXPECT_EQ(lines[n].find('\n'), std::string::npos);
        // Field 3 is not checked; field 5 is a path whose parent folder must be the company
        // folder.
        auto f = Split(lines[n], "|");
        ASSERT_EQ(f.size(), 6u) << lines[n];
        const DemoCompany& c = info_->companies[n];
        EXPECT_EQ(f[0], c.name);
        EXPECT_EQ(Variant(f[1]).ToDate(), c.startDate);
        EXPECT_EQ(Variant(f[2]).ToDate(), c.lastDate);
        EXPECT_EQ(f[4], c.location);
        EXPECT_EQ(fs::ParentFolder(f[5]), c.folder);
    }
    // The current-year rule: only the closed and the test company have a last date before today.
    for (const DemoCompany& c : info_->companies)
        EXPECT_EQ(c.lastDate > info_->today, c.role != CompanyRole::Closed && c.role != CompanyRole::TestMode) << c.name;
}

TEST_F(DemoInstallation, SettingsFileAndProgramConfigMatchTheDemo) {
    JsonObject o;
    // Load reports success as 1.
    ASSERT_EQ(o.Load(fs::ReadText(info_->settingsFilePath)), 1);
    EXPECT_TRUE(o.BoolOf("StaticIP"));
    EXPECT_EQ(o.StringOf("LocalPort"), "1175");
    EXPECT_TRUE(o.BoolOf("AutoStart"));
    EXPECT_TRUE(o.HasMember("CurrentYearOnly") && o.HasMember("DongleNo") && o.HasMember("BlockIPs"));
    JsonArray locations = o.ArrayOf("Locations");
    ASSERT_EQ(locations.Size(), 2);
    EXPECT_EQ(locations.StringAt(1), info_->locations[1]);
    JsonArray mobiles = o.ArrayOf("Mobiles");
    ASSERT_EQ(mobiles.Size(), static_cast<int>(info_->mobiles.size()));
    // Each mobile entry is an array: number, IMEI, its list of companies, and -1 for locked or 0
    // for unlocked.
    for (int n = 0; n < mobiles.Size(); ++n) {
        const DemoMobile& m = info_->mobiles[static_cast<size_t>(n)];
        JsonArray e = mobiles.ArrayAt(n);
        EXPECT_EQ(e.StringAt(0), m.mobileNo);
        EXPECT_EQ(e.StringAt(1), m.imeiNo);
        EXPECT_EQ(e.ArrayAt(2).Size(), static_cast<int>(m.companies.size()));
        EXPECT_EQ(e.IntAt(3), m.locked ? -1 : 0);
    }
    const ProgramConfig config = ProgramConfig::Load(info_->programFolder);
    EXPECT_EQ(config.passwordShift, info_->passwordShift);
    // The app versions come from where scripts/run.sh serves them: without an address the
    // demo's server would not start.
    EXPECT_EQ(config.appVersionBaseUrl, "http://127.0.0.1:8175");
}

// Each user's password is stored upper-cased and encoded with the installation's shift; CLERK is
// the one user left out of the second-location company.
TEST_F(DemoInstallation, UsersCarryEncodedPasswordsAndTheirRights) {
    for (const DemoCompany& c : info_->companies) {
        Db db(c.databasePath);
        for (const DemoUser& u : info_->users) {
            std::string upper = u.password;
            // The password is upper-cased byte by byte through unsigned char, so toupper never
            // receives a negative value.
            for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // The user id is matched without regard to case, as the package's database does.
            auto rows = db.Rows("SELECT Password, Locked, IsSupervisor, BranchCodes, StoreCodes FROM stdUsers WHERE UserID = '" +
                                FixSQLQuote(u.userId) + "' COLLATE JETTEXT");
            bool present = c.role != CompanyRole::SecondLocation || u.userId != "CLERK";
            ASSERT_EQ(rows.size(), present ? 1u : 0u) << c.name << " " << u.userId;
            if (!present) continue;
            EXPECT_EQ(rows[0][0], EncodeString(upper, false, info_->passwordShift));
            EXPECT_EQ(rows[0][1], u.locked ? "1" : "0");
            EXPECT_EQ(rows[0][2], u.supervisor ? "1" : "0");
            EXPECT_EQ(rows[0][3], u.branchCodes);
        }
    }
    // A right is a document type whose option code appears among the user's option numbers.
    Db db(info_->Company(CompanyRole::Current).databasePath);
    // SALES may open invoices but not purchase bills.
    std::string right = "SELECT COUNT(*) FROM stdDocumentTypeMaster INNER JOIN stdUserOption ON "
                        "stdDocumentTypeMaster.OptionCode = stdUserOption.OptionNumber WHERE stdUserOption.UserID = 'sales' "
                        "AND stdDocumentTypeMaster.DocumentType = ";
    EXPECT_GE(db.Number(right + "'INV'"), 1);
    EXPECT_EQ(db.Number(right + "'PUR'"), 0);
}

// Per company, the balance table has three columns before one total column per month of the
// company file.
TEST_F(DemoInstallation, BalancesAndStockEqualTheLedgersMonthByMonth) {
    for (const DemoCompany& c : info_->companies) {
        SCOPED_TRACE(c.name);
        Db db(c.databasePath);
        int months = CompanyMonths(static_cast<int>(c.startDate), static_cast<int>(c.lastDate));
        EXPECT_EQ(db.Rows("SELECT * FROM FaAccountBalanceMaster LIMIT 1")[0].size(), static_cast<size_t>(3 + months));
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaAccountLedger"), 500);
        // Every document balances, and every ledger line lies inside the company file.
        EXPECT_EQ(db.Number("SELECT COUNT(*) FROM (SELECT DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo "
                            "FROM FaAccountLedger GROUP BY 1, 2, 3, 4, 5 HAVING ABS(SUM(Amount)) > 0.001)"), 0);
        // Stored dates are day numbers, so they compare directly with the numeric start and last
        // dates.
        EXPECT_EQ(db.Number("SELECT COUNT(*) FROM FaAccountLedger WHERE DocumentDate < " + std::to_string(c.startDate) +
                            " OR DocumentDate > " + std::to_string(c.lastDate)), 0);
        // Every (account, branch) and (item, store) of a ledger has its balance row.
        EXPECT_EQ(db.Number("SELECT COUNT(*) FROM (SELECT DISTINCT AccountCode, BranchCode FROM FaAccountLedger) AS L "
                            "LEFT JOIN FaAccountBalanceMaster AS B ON L.AccountCode = B.AccountCode AND L.BranchCode = B.BranchCode "
                            "WHERE B.AccountCode IS NULL"), 0);
        EXPECT_EQ(db.Number("SELECT COUNT(*) FROM (SELECT DISTINCT ItemCode, StoreCode FROM FaItemLedger) AS L "
                            "LEFT JOIN FaStockMaster AS S ON L.ItemCode = S.ItemCode AND L.StoreCode = S.StoreCode "
                            "WHERE S.ItemCode IS NULL"), 0);
        // For each month, every balance row must equal that month's ledger sum; IFNULL makes a row
        // with no movement in the month expect zero.
        for (int m = 1; m <= months; ++m) {
            std::string n = std::to_string(m);
            EXPECT_EQ(db.Number("SELECT COUNT(*) FROM FaAccountBalanceMaster AS B LEFT JOIN (SELECT AccountCode, BranchCode, "
                                "SUM(Amount) AS S FROM FaAccountLedger WHERE " + MonthExpr("DocumentDate", c) + " = " + n +
                                " GROUP BY 1, 2) AS L ON B.AccountCode = L.AccountCode AND B.BranchCode = L.BranchCode "
                                "WHERE ABS(B.Month" + n + "Total - IFNULL(L.S, 0)) > 0.001"), 0) << "month " << m;
            EXPECT_EQ(db.Number("SELECT COUNT(*) FROM FaStockMaster AS B LEFT JOIN (SELECT ItemCode, StoreCode, "
                                "SUM(Quantity) AS S FROM FaItemLedger WHERE " + MonthExpr("DocumentDate", c) + " = " + n +
                                " GROUP BY 1, 2) AS L ON B.ItemCode = L.ItemCode AND B.StoreCode = L.StoreCode "
                                "WHERE ABS(B.Month" + n + "TotalQuantity - IFNULL(L.S, 0)) > 0.0001"), 0) << "month " << m;
        }
        // No store's stock of an item falls below zero at the end of any day.
        EXPECT_EQ(db.Number("SELECT COUNT(*) FROM (SELECT S.OpeningQuantity + SUM(D.Q) OVER (PARTITION BY D.ItemCode, "
                            "D.StoreCode ORDER BY D.DocumentDate) AS Balance FROM (SELECT ItemCode, StoreCode, DocumentDate, "
                            "SUM(Quantity) AS Q FROM FaItemLedger GROUP BY 1, 2, 3) AS D JOIN FaStockMaster AS S ON "
                            "S.ItemCode = D.ItemCode AND S.StoreCode = D.StoreCode) WHERE Balance < -0.0001"), 0);
        // The opening balances of the trial balance net to nothing.
        EXPECT_LT(std::abs(db.Number("SELECT SUM(OpeningBalance) FROM FaAccountBalanceMaster")), 0.001);
    }
}

TEST_F(DemoInstallation, BillsPendingAmountsFollowTheirAdjustments) {
    for (const DemoCompany& c : info_->companies) {
        SCOPED_TRACE(c.name);
        Db db(c.databasePath);
        // Adjustments are negative rows whose R-columns name the bill. A bill's pending amount
        // must be its amount plus them: a bill of 1000 with adjustments of -300 and -200 must show
        // 500 pending.
        EXPECT_EQ(db.Number("SELECT COUNT(*) FROM FaOSReg AS Bill LEFT JOIN (SELECT RDocumentYear, RBranchCode, RDocumentType, "
                            "RSeriesCode, RDocumentNo, SUM(Amount) AS Adjusted FROM FaOSReg WHERE RDocumentNo <> '' GROUP BY 1, 2, 3, 4, 5) AS A "
                            "ON Bill.DocumentYear = A.RDocumentYear AND Bill.BranchCode = A.RBranchCode AND Bill.DocumentType = A.RDocumentType "
                            "AND Bill.SeriesCode = A.RSeriesCode AND Bill.DocumentNo = A.RDocumentNo "
                            "WHERE Bill.Amount > 0 AND ABS(Bill.Amount + IFNULL(A.Adjusted, 0) - Bill.PendingAmount) > 0.001"), 0);
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaOSReg WHERE Amount < 0 AND RDocumentNo <> ''"), 10);
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaOSReg WHERE Amount > 0 AND PendingAmount > 0"), 0);
    }
}

// The test-mode company ends before the demo's today, so it is checked on a day inside its own
// books.
TEST_F(DemoInstallation, TodaysFiguresAreNotEmpty) {
    struct Case {
        CompanyRole role;
        double today;
    };
    for (const Case& k : {Case{CompanyRole::Current, Today()}, Case{CompanyRole::TwoYear, Today()},
                          Case{CompanyRole::TestMode, DateSerial(2005, 1, 1)}}) {
        const DemoCompany& c = info_->Company(k.role);
        SCOPED_TRACE(c.name);
        Db db(c.databasePath);
        // The day goes into SQL as a decimal number, which SQLite compares numerically with the
        // stored dates.
        std::string t = std::to_string(k.today);
        // Bills of debtors and creditors that fall due today and are still pending.
        for (const char* group : {"SD", "SC"})
            EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaOSReg LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
                                "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON "
                                "FaOSReg.AccountCode = FaAccountMaster.AccountCode WHERE FaOSReg.PendingAmount > 0 AND "
                                "FaAccountGroupMaster.GroupType = '" + std::string(group) + "' AND FaOSReg.DocumentDate <= " + t +
                                " AND FaOSReg.CreditPeriod + CASE WHEN FaOSReg.DocumentType IN ('PUR','EXP','SNT') AND "
                                "FaOSReg.BillDate <> 0 THEN FaOSReg.BillDate ELSE FaOSReg.DocumentDate END = " + t), 0) << group;
        for (const char* type : {"BRE", "CRE", "BPA", "CPA", "INV", "PUR"})
            EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaAccountLedger WHERE DocumentType = '" + std::string(type) +
                                "' AND DocumentDate = " + t), 0) << type;
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaSalesOrderRegister WHERE DocumentDate = " + t), 0);
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaPurchaseOrderRegister WHERE DocumentDate = " + t), 0);
        // Order schedules still pending and due within the next seven days.
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaSalesOrderSchedule WHERE PendingQuantity > 0 AND DeliveryDate <= " + t + " + 7"), 0);
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaItemLedger WHERE Quantity > 0 AND DocumentDate = " + t), 0);
        EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaItemLedger WHERE Quantity < 0 AND DocumentDate = " + t), 0);
    }
}

// Every document type mapped to a table has at least one row in the current company.
TEST_F(DemoInstallation, EveryMappedDocumentTypeHasRows) {
    Db db(info_->Company(CompanyRole::Current).databasePath);
    struct Case {
        const char* table;
        const char* types;
    };
    for (const Case& k : {Case{"FaSalesInvoiceRegister", "INV,CMO,CDN,CCN"}, Case{"FaPurchaseBillRegister", "PUR,CPU,SCN,SDN"},
                          Case{"FaSaleNoteRegister", "SNT"}, Case{"FaSalesOrderRegister", "SAO"},
                          Case{"FaPurchaseOrderRegister", "PUO"}, Case{"FaGoodsInwardRegister", "GIN"},
                          Case{"FaDeliveryChallanRegister", "CLN"}, Case{"FaIssueRegister", "ISU,RET"},
                          Case{"FaProductionRegister", "PRE"}, Case{"FaItemLedger", "EXC,SCR"},
                          Case{"FaAccountLedger", "BRE,BPA,CRE,CPA,PTY,JOV,EXP"}})
        for (const std::string& type : Split(k.types, ","))
            EXPECT_GT(db.Number(std::string("SELECT COUNT(*) FROM ") + k.table + " WHERE DocumentType = '" + type + "'"), 0)
                << k.table << " " << type;
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaSalesOrderRegister WHERE DeliverySchedule = 1"), 0);
    // A register's totals are its lines' and its ledger's: GST of the products, gross of the party line.
    const std::string key = "R.DocumentYear = X.DocumentYear AND R.BranchCode = X.BranchCode AND R.DocumentType = "
                            "X.DocumentType AND R.SeriesCode = X.SeriesCode AND R.DocumentNo = X.DocumentNo";
    for (const char* reg : {"FaSalesInvoiceRegister", "FaPurchaseBillRegister"}) {
        // Swaps the name's "Register" for "Products" to find the line table, for example
        // FaSalesInvoiceRegister to FaSalesInvoiceProducts.
        std::string products = std::string(reg).replace(std::string(reg).find("Register"), 8, "Products");
        EXPECT_EQ(db.Number(std::string("SELECT COUNT(*) FROM ") + reg + " AS R LEFT JOIN (SELECT DocumentYear, BranchCode, "
                            "DocumentType, SeriesCode, DocumentNo, SUM(GSTAmount) AS G, SUM(SGSTAmount) AS S FROM " + products +
                            " GROUP BY 1, 2, 3, 4, 5) AS X ON " + key +
                            " WHERE ABS(R.GSTAmount - X.G) > 0.001 OR ABS(R.SGSTAmount - X.S) > 0.001"), 0) << reg;
        // The party line is ledger line Sno 1; it must exist, and its absolute amount must equal
        // the register's gross amount.
        EXPECT_EQ(db.Number(std::string("SELECT COUNT(*) FROM ") + reg + " AS R LEFT JOIN FaAccountLedger AS X ON " + key +
                            " AND X.Sno = 1 WHERE X.Sno IS NULL OR ABS(ABS(X.Amount) - R.GrossAmount) > 0.001"), 0) << reg;
    }
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaGSTRegister"), 0);
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaExpenseBillRegister"), 0);
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM stdFieldDef WHERE TableName = 'FaSalesInvoiceRegister'"), 0);
    // Parties with several addresses and parties without one; accounts limited to branches.
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM (SELECT AccountCode FROM FaAccountAddressMaster GROUP BY 1 HAVING COUNT(*) > 1)"), 0);
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaAccountMaster WHERE ParentGroupCode = 'G04' AND AccountCode NOT IN "
                        "(SELECT AccountCode FROM FaAccountAddressMaster)"), 0);
    EXPECT_GT(db.Number("SELECT COUNT(*) FROM FaAccountBranchRights"), 0);
    // All six group types used by the checks above (sales, purchase, cash, bank, debtors,
    // creditors) must be present.
    EXPECT_EQ(db.Number("SELECT COUNT(DISTINCT GroupType) FROM FaAccountGroupMaster WHERE GroupType IN ('SA','PU','CH','BK','SD','SC')"), 6);
}

TEST_F(DemoInstallation, LogTemplateNumbersRequestsInRisingOrder) {
    // Inserts go into a copy so the shared template is untouched; copy_file throws if the copy
    // already exists, so this runs once per suite.
    std::string copy = dir_->path() + "/LogCopy.mdb";
    stdfs::copy_file(info_->logTemplatePath, copy);
    db::Connection cn;
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy + ";User ID=;Password=;");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(cn.Execute("INSERT INTO LogData (RequestDateTime, [Action], MobileNo, UserID, FolderName, IPAddress, "
                             "RequestJSON) VALUES (#12/14/2026 10:15:00#, 'Login', '9876500001', '', '', '127.0.0.1', '{}')"),
                  1);
        // In a fresh template the request ids start at 1 and rise by one with each insert.
        EXPECT_EQ(cn.LastInsertId(), n);
    }
    db::Recordset rs;
    rs.Open("SELECT TOP 1 RequestID, RequestDateTime, RequestJSON, ResponseJSON FROM LogData ORDER BY RequestID DESC", cn);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["RequestID"].Type(), VarType::Long);
    EXPECT_EQ(rs["RequestID"].ToLong(), 3);
    EXPECT_EQ(rs["RequestDateTime"].Type(), VarType::Date);
    EXPECT_EQ(rs["RequestJSON"].ToString(), "{}");
    EXPECT_TRUE(rs["ResponseJSON"].IsNull());
}

// The company files are SQLite (Db opens them above), yet they are queried here in Jet SQL through
// db::Connection, which must also return Jet's value types.
TEST_F(DemoInstallation, CompanyDatabasesAnswerJetQueriesThroughTheDatabaseLayer) {
    for (const DemoCompany& c : info_->companies) {
        SCOPED_TRACE(c.name);
        db::Connection cn;
        cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + c.databasePath + ";User ID=;Password=;");
        db::Recordset rs;
        rs.Open("SELECT IsSupervisor, BranchCodes, StoreCodes FROM stdUsers WHERE UserID = 'admin' AND Password = '" +
                    EncodeString("ADMIN123", false, info_->passwordShift) + "' AND Locked = False ",
                cn);
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["IsSupervisor"].Type(), VarType::Boolean);
        EXPECT_TRUE(rs["IsSupervisor"].RawBool());
        rs.Close();
        rs.Open("SELECT Company.BranchRequired, Company.StartDate, Company.LastDate, '0' & Company.StateCode AS StateCode "
                "FROM Company ",
                cn);
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["StartDate"].Type(), VarType::Date);
        EXPECT_EQ(rs["StartDate"].RawDouble(), c.startDate);
        EXPECT_EQ(rs["BranchRequired"].Type(), VarType::Boolean);
        // Jet's & joins text, so a state code of 7 reads "07" and 24 reads "024".
        EXPECT_EQ(rs["StateCode"].ToString(), c.role == CompanyRole::SecondLocation ? "07" : "024");
        rs.Close();
        // The first month of the sales and purchase accounts, from the balance table and from the ledger.
        DateParts s = SplitDate(c.startDate);
        // Day 0 of the next month is taken as the last day of the start month, which bounds the
        // ledger side of the comparison.
        std::string monthEnd = FormatDateSql(DateSerial(s.year, s.month + 1, 0));
        // Each month total is rounded before summing so the result is comparable, within 0.001,
        // with the ledger's rounded sum.
        rs.Open("SELECT FaAccountGroupMaster.GroupType, ROUND(SUM(ROUND(Month1Total, 2) ), 2) AS Amount "
                "FROM FaAccountBalanceMaster LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
                "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON "
                "FaAccountBalanceMaster.AccountCode = FaAccountMaster.AccountCode "
                "WHERE FaAccountGroupMaster.GroupType IN ('SA','PU') GROUP BY FaAccountGroupMaster.GroupType "
                "ORDER BY IIF(FaAccountGroupMaster.GroupType = 'SA', 1, 2) ",
                cn);
        std::vector<Variant> fromBalances;
        for (; !rs.Eof(); rs.MoveNext()) fromBalances.push_back(rs["Amount"]);
        rs.Close();
        rs.Open("SELECT FaAccountGroupMaster.GroupType, ROUND(SUM(FaAccountLedger.Amount), 2) As Amount FROM FaAccountLedger "
                "LEFT JOIN (FaAccountMaster LEFT JOIN FaAccountGroupMaster ON "
                "FaAccountMaster.ParentGroupCode = FaAccountGroupMaster.AccountGroupCode) ON "
                "FaAccountLedger.AccountCode = FaAccountMaster.AccountCode WHERE FaAccountGroupMaster.GroupType IN ('SA','PU') "
                "AND FaAccountLedger.DocumentDate >= #" + FormatDateSql(c.startDate) + "# AND FaAccountLedger.DocumentDate <= #" +
                    monthEnd + "# GROUP BY FaAccountGroupMaster.GroupType ORDER BY IIF(FaAccountGroupMaster.GroupType = 'SA', 1, 2) ",
                cn);
        std::vector<Variant> fromLedger;
        for (; !rs.Eof(); rs.MoveNext()) fromLedger.push_back(rs["Amount"]);
        ASSERT_EQ(fromBalances.size(), 2u);
        ASSERT_EQ(fromLedger.size(), 2u);
        for (size_t n = 0; n < 2; ++n) EXPECT_NEAR(fromBalances[n].ToDouble(), fromLedger[n].ToDouble(), 0.001);
        // The sales group sorts first and must be negative, because sales are booked as credits.
        EXPECT_LT(fromLedger[0].ToDouble(), 0) << "sales are credits";
        rs.Close();
        // Only the column types of one ledger row are checked, not its values.
        rs.Open("SELECT TOP 1 DocumentYear, DocumentDate, Amount, Narration FROM FaAccountLedger ", cn);
        EXPECT_EQ(rs["DocumentYear"].Type(), VarType::Integer);
        EXPECT_EQ(rs["DocumentDate"].Type(), VarType::Date);
        EXPECT_EQ(rs["Amount"].Type(), VarType::Currency);
        EXPECT_EQ(rs["Narration"].Type(), VarType::String);
    }
}

// Writing again with the same seed into the same folder must reproduce every checked file byte for
// byte; a different seed must change at least the current company's database.
TEST(DemoDeterminism, SameSeedGivesTheSameFiles) {
    TempDir dir;
    DemoOptions o;
    o.today = Today();
    o.seed = 3;
    InstallationInfo info = WriteInstallation(dir.path(), o);
    std::vector<std::string> files = {info.companyListPath, info.settingsFilePath,
                                      info.programFolder + "/OrvandelMobileClient.ini",
                                      info.programFolder + "/MobileAppVersion.txt",
                                      info.Company(CompanyRole::Current).databasePath};
    std::vector<std::string> first;
    for (const auto& f : files) first.push_back(Bytes(f));
    WriteInstallation(dir.path(), o);
    for (size_t n = 0; n < files.size(); ++n) EXPECT_TRUE(Bytes(files[n]) == first[n]) << files[n];
    o.seed = 4;
    WriteInstallation(dir.path(), o);
    EXPECT_FALSE(Bytes(files.back()) == first.back()) << "another seed writes other books";
}
