// Where Jet's meaning is easy to miss: the order of texts with accented letters, hyphens and
// apostrophes; long and deeply nested expressions; Yes/No values as numbers; LIKE's
// wildcards. Each expected value is Jet's.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unicode/ucol.h>

#include <functional>
#include <random>

#include "DbFixture.h"
#include "JetRows.h"
#include "platform/RuntimeError.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/sqlite/SqliteExtensions.h"

using namespace orv;
using namespace orv::db;
using orv::dbtest::Rows;

namespace {

// Customers of a Western European trader, month balances, products with a Yes/No column and
// parties whose names hold wildcard characters.
const char* kDialectScript = R"(
CREATE TABLE Customers (ID LONG, City TEXT COLLATE JETTEXT, Name TEXT COLLATE JETTEXT);
INSERT INTO Customers VALUES (1,'Montréal','Co-op Verte'), (2,'Århus','Coop Nord'), (3,'Bruxelles','Cook & Fils'),
  (4,'México D.F.','Corn Ltd'), (5,'Bräcke','O''Neil'), (6,'Aachen','Oneida'), (7,'Zürich','Olsen'),
  (8,'Berlin','Ølund'), (9,'montreal','coop nord'), (10,'MONTRÉAL','Ærø Fisk');
CREATE TABLE Balances (M1 CURRENCY, M2 CURRENCY);
INSERT INTO Balances VALUES (0.10, 0.25), (1.05, -0.50);
CREATE TABLE Products (ID LONG, Discontinued YESNO);
INSERT INTO Products VALUES (1,0), (2,1), (3,1), (4,0), (5,1);
CREATE TABLE Parties (ID LONG, Name TEXT COLLATE JETTEXT, Notes MEMO COLLATE JETTEXT);
INSERT INTO Parties VALUES (1,'Arun Traders',''), (2,'Arun*',''), (3,'Arun? Co',''), (4,'Why?',''), (5,'A_B',''),
  (6,'AxB',''), (7,'50% Off',replace(hex(zeroblob(2500)),'0','a')), (8,'arjun','');
)";

struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> rows;
};

struct JetDialectTest : ::testing::Test {
    dbtest::TempFolder dir;
    Connection cn;
    void SetUp() override {
        std::string file = dir.File("Dialect.mdb");
        dbtest::WriteSqliteFile(file, kDialectScript);
        cn.Open(file);
    }
    std::vector<std::string> Run(const std::string& sql) {
        Recordset rs;
        rs.Open(sql, cn);
        return Rows(rs);
    }
    void Check(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            try {
                EXPECT_EQ(Run(c->sql), c->rows) << c->what;
            } catch (const RuntimeError& e) {
                ADD_FAILURE() << c->what << ": error " << e.Number() << " " << e.Description();
            }
        }
    }
    // The statement is refused as nested too deeply, and says so.
    void ExpectTooDeep(const std::string& sql) {
        try {
            Run(sql);
            ADD_FAILURE() << "ran: " << sql.substr(0, 60);
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), dberr::TooComplex) << sql.substr(0, 60) << ": " << e.Description();
            EXPECT_NE(e.Description().find("expression too deeply nested"), std::string::npos) << e.Description();
        }
    }
};

const Case kTextOrder[] = {
    {"accented names sort with their base letter",
     "SELECT City FROM Customers WHERE ID < 9 ORDER BY City",
     {"City='Aachen'", "City='Århus'", "City='Berlin'", "City='Bräcke'", "City='Bruxelles'", "City='México D.F.'",
      "City='Montréal'", "City='Zürich'"}},
    {"descending", "SELECT TOP 3 City FROM Customers ORDER BY City DESC, ID",
     {"City='Zürich'", "City='Montréal'", "City='MONTRÉAL'"}},
    {"an accent tells letters apart after their base letter, case does not",
     "SELECT 'é' = 'e' AS A, 'e' < 'é' AS B, 'é' < 'f' AS C, 'É' = 'é' AS D, 'E' < 'é' AS E, 'éa' < 'eb' AS F, "
     "'MONTRÉAL' = 'Montréal' AS G, 'Montreal' < 'Montréal' AS H",
     {"A=false, B=true, C=true, D=true, E=true, F=true, G=true, H=true"}},
    {"a range finds the accented name", "SELECT City FROM Customers WHERE City < 'B' ORDER BY City",
     {"City='Aachen'", "City='Århus'"}},
    {"BETWEEN", "SELECT City FROM Customers WHERE City BETWEEN 'Bb' AND 'Bz' ORDER BY City",
     {"City='Berlin'", "City='Bräcke'", "City='Bruxelles'"}},
    {"MIN and MAX", "SELECT MIN(City) AS Lo, MAX(City) AS Hi FROM Customers WHERE City <> 'Aachen'",
     {"Lo='Århus', Hi='Zürich'"}},
    {"grouping ignores case and keeps accents",
     "SELECT COUNT(*) AS N, MIN(ID) AS First FROM Customers WHERE City LIKE 'mont%' GROUP BY City ORDER BY MIN(ID)",
     {"N=2&, First=1&", "N=1&, First=9&"}},
    {"DISTINCT keeps accents",
     "SELECT COUNT(*) AS N FROM (SELECT DISTINCT City FROM Customers WHERE City LIKE 'M%') AS D", {"N=3&"}},
    {"IN keeps accents", "SELECT ID FROM Customers WHERE City IN ('MONTRÉAL', 'aarhus', 'BERLIN') ORDER BY ID",
     {"ID=1&", "ID=8&", "ID=10&"}},
    {"hyphens and apostrophes are passed over: co-op beside coop, O'Neil beside Oneida",
     "SELECT Name FROM Customers ORDER BY Name, ID",
     {"Name='Ærø Fisk'", "Name='Cook & Fils'", "Name='Coop Nord'", "Name='coop nord'", "Name='Co-op Verte'",
      "Name='Corn Ltd'", "Name='Olsen'", "Name='Ølund'", "Name='Oneida'", "Name='O'Neil'"}},
    {"a hyphen still tells texts apart", "SELECT COUNT(*) AS N FROM Customers WHERE Name = 'Coop Verte'", {"N=0&"}},
};

TEST_F(JetDialectTest, TextsSortInJetsGeneralOrder) { Check(std::begin(kTextOrder), std::end(kTextOrder)); }

// The order as ICU gives it on the whole texts case-folded, the reference for the shortcuts
// that compare ASCII and accented ASCII letters without it. Ties go to the folded texts'
// characters without hyphens and apostrophes, then with them (the bytes of UTF-8 sort as
// its characters do).
int Reference(UCollator* c, const std::string& a, const std::string& b) {
    const std::string fa = FoldCase(a), fb = FoldCase(b);
    auto strip = [](std::string s) {
        std::erase_if(s, [](char ch) { return ch == '-' || ch == '\''; });
        return s;
    };
    const std::string sa = strip(fa), sb = strip(fb);
    UErrorCode st = U_ZERO_ERROR;
    int r = ucol_strcollUTF8(c, sa.data(), static_cast<int>(sa.size()), sb.data(), static_cast<int>(sb.size()), &st);
    if (r) return r;
    if (int n = sa.compare(sb)) return n;
    return fa.compare(fb);
}

int Sign(int x) { return (x > 0) - (x < 0); }

TEST(JetTextOrder, TheShortcutsKeepIcusOrder) {
    UErrorCode st = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &st);
    ASSERT_TRUE(U_SUCCESS(st));
    ucol_setStrength(c, UCOL_SECONDARY);
    // Beside letters, marks and signs: characters that case folding makes one while ICU alone
    // tells them apart (ſ and s, U+0345 and ι, ẛ and ṡ, µ and μ, the Kelvin sign and k), and
    // bytes that are no UTF-8 (a lone lead byte, an overlong hyphen, a byte read as "ÿ").
    const std::vector<std::string> pieces = {
        "a", "B", "z", "0", "9", " ", "-", "'", "_", ".", "&", "~", "\t", "\x01", "é", "É", "ø", "ß", "ss", "Å",
        "ı", "İ", "i", "ä", "Æ", "œ", "ł", "ñ", "²", "\u00AD", "ǅ", "·", "l", "L", "ḿ", "€", "s", "S", "\u017F",
        "\u03B9", "\u0399", "\u0345", "\u1E61", "\u1E60", "\u1E9B", "\u00B5", "\u03BC", "\u212A", "k",
        "\xC3", "\xC0\xAD", "\xFF", "ÿ"};
    std::mt19937 rng(15);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1), len(0, 5);
    for (int i = 0; i < 20000; ++i) {
        std::string a, b;
        for (size_t n = len(rng); n > 0; --n) a += pieces[pick(rng)];
        for (size_t n = len(rng); n > 0; --n) b += pieces[pick(rng)];
        const int got = CompareText(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
        ASSERT_EQ(Sign(got), Sign(Reference(c, a, b))) << "'" << a << "' against '" << b << "'";
        // One rule of equality: the order's and that of comparing without regard to case.
        const int noCase = CompareNoCase(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
        ASSERT_EQ(got == 0, noCase == 0) << "'" << a << "' against '" << b << "'";
        ASSERT_EQ(noCase == 0, FoldCase(a) == FoldCase(b)) << "'" << a << "' against '" << b << "'";
    }
    // Random texts are seldom equal: every two pieces, alone and inside a word, once more.
    for (const std::string& x : pieces)
        for (const std::string& y : pieces)
            for (const auto& [a, b] : {std::pair{x, y}, std::pair{"ab" + x + "c", "AB" + y + "C"}}) {
                const int got = CompareText(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
                const int noCase =
                    CompareNoCase(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
                ASSERT_EQ(Sign(got), Sign(Reference(c, a, b))) << "'" << a << "' against '" << b << "'";
                ASSERT_EQ(got == 0, noCase == 0) << "'" << a << "' against '" << b << "'";
            }
    ucol_close(c);
}

// Letters of every alphabet ignore case as Unicode folds them, one character for one: a capital
// I with a dot is not the Turkish dotless i, and a final sigma is a sigma.
TEST_F(JetDialectTest, CaseIsFoldedAsUnicodeFoldsIt) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"\u0130", "\u0131", false},  // İ, ı
        {"\u0130", "i", false},
        {"\u0130", "\u0130", true},
        {"\u0130STANBUL", "\u0130stanbul", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true},
        {"ԱՐԱՐԱՏ", "արարատ", true},  // Armenian
        {"ѢѲ", "ѣѳ", true},          // Cyrillic beyond the modern letters
        {"ПРИВЕТ", "привет", true},
        {"ПРИВЕТ", "прибет", false},
        {"STRAẞE", "straße", true},
        {"ǄA", "ǆa", true},
        // One folded form, though ICU's order alone tells them apart.
        {"s", "\u017F", true},                    // s, long s
        {"\u03B9", "\u0345", true},               // iota, the combining iota below
        {"\u1E61", "\u1E9B", true},               // s and long s with a dot above
        {"\u00B5", "\u03BC", true},               // micro sign, mu
        {"K", "\u212A", true},                    // Kelvin sign
        {"\u1E60ITZ", "\u1E9Bitz", true},
        {"\u03B9", "\u03B9\u0345", false},
    };
    for (const auto& c : cases) {
        const int compared =
            CompareNoCase(c.a.data(), static_cast<int>(c.a.size()), c.b.data(), static_cast<int>(c.b.size()));
        EXPECT_EQ(compared == 0, c.same) << c.a << " | " << c.b;
        EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(Run("SELECT '" + c.a + "' LIKE '" + c.b + "' AS L, '" + c.a + "' = '" + c.b + "' AS E"),
                  std::vector<std::string>{c.same ? "L=true, E=true" : "L=false, E=false"})
            << c.a << " | " << c.b;
    }
    EXPECT_EQ(FoldCase("\u0130STANBUL ΣΊΣΥΦΟΣ"), "\u0130stanbul σίσυφοσ");
}

// Long chains: the generator brackets only where precedence needs it, so the chains the
// queries build (a sum of many month columns, a long AND, a long &) run at any length.
std::string Joined(const std::string& term, const std::string& op, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? op : "") + (term == "#" ? std::to_string(i + 1) : term);
    return out;
}

TEST_F(JetDialectTest, LongChainsRun) {
    // Per row ROUND(sum of n terms, 2) with the terms taking M1 and M2 by turns; the Jet value in cents.
    const long long m1[] = {10, 105}, m2[] = {25, -50};
    for (int n : {83, 1000}) {
        std::string sum;
        for (int i = 0; i < n; ++i) sum += std::string(i ? " + " : "") + (i % 2 ? "M2" : "M1");
        long long cents = 0;
        for (int r = 0; r < 2; ++r) cents += (n + 1) / 2 * m1[r] + n / 2 * m2[r];
        std::string jet = std::to_string(cents / 100);
        if (long long rest = cents % 100) jet += "." + std::to_string(rest / 10) + (rest % 10 ? std::to_string(rest % 10) : "");
        EXPECT_EQ(Run("SELECT ROUND(SUM(ROUND(" + sum + ", 2)), 2) AS Amount FROM Balances"),
                  std::vector<std::string>{"Amount=" + jet + "@"})
            << n << " terms";
    }
    for (int n : {80, 200}) {
        std::string chain = "ID <> 3 AND " + Joined("ID <> 100", " AND ", n - 1);
        EXPECT_EQ(Run("SELECT COUNT(*) AS N FROM Customers WHERE " + chain), std::vector<std::string>{"N=9&"})
            << n << " terms";
        EXPECT_EQ(Run("SELECT COUNT(*) AS N FROM Customers WHERE " + Joined("ID = 100", " OR ", n - 1) + " OR ID = 3"),
                  std::vector<std::string>{"N=1&"})
            << n << " terms";
    }
    for (int n : {128, 1000}) {
        EXPECT_EQ(Run("SELECT " + Joined("'x'", " & ", n) + " AS T"),
                  std::vector<std::string>{"T='" + std::string(static_cast<size_t>(n), 'x') + "'"})
            << n << " parts";
        EXPECT_EQ(Run("SELECT " + Joined("Null", " & ", n) + " AS A, " + Joined("Null", " & ", n - 1) + " & 7 AS B"),
                  std::vector<std::string>{"A=null, B='7'"})
            << n << " parts";
    }
}

const Case kPrecedence[] = {
    {"arithmetic", "SELECT (1 + 2) * 3 AS A, 1 + 2 * 3 AS B, 10 - (4 - 3) AS C, 10 - 4 - 3 AS D, -(2 + 3) AS E, "
                   "- 2 ^ 2 AS F, 2 * -3 AS G, 5 - 3 - 1 + 1 AS H, 7 - -2 AS I",
     {"A=9&, B=7&, C=9&, D=3&, E=-5&, F=-4#, G=-6&, H=2&, I=9&"}},
    {"texts", "SELECT 'a' & 1 + 2 AS A, 1 + 2 & 3 + 4 AS B, 'x' + 'y' & 'z' AS C, (1 + 2) & 'x' = '3X' AS D",
     {"A='a3', B='37', C='xyz', D=true"}},
    {"logic", "SELECT NOT (1 = 1) OR 1 = 1 AS A, NOT (1 = 1 OR 1 = 1) AS B, NOT 1 = 2 AS C, (1 = 2) = (3 = 4) AS D, "
              "1 = 1 AND (2 = 3 OR 4 = 4) AS F, (1 = 1 AND 2 = 3) OR 4 = 4 AS G, "
              "(1 = 1 XOR 2 = 2) = False AS H, (1 > 2) IS NULL AS I",
     {"A=true, B=false, C=true, D=true, F=true, G=true, H=true, I=false"}},
    {"comparisons of texts and ranges", "SELECT ID FROM Customers WHERE (City & '') BETWEEN 'B' AND 'C' AND NOT "
                                        "(ID IN (3, 4) OR ID > 9) ORDER BY ID", {"ID=5&", "ID=8&"}},
};

TEST_F(JetDialectTest, BracketsFollowPrecedence) { Check(std::begin(kPrecedence), std::end(kPrecedence)); }

TEST_F(JetDialectTest, AChainTooDeepForTheEngineNamesTheReason) {
    ExpectTooDeep("SELECT " + Joined("1", " - ", 1200) + " AS X");
}

// Runs fn on a thread with a stack of the given size; fn's failures are reported by gtest.
void OnSmallStack(size_t stackBytes, const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

std::string Nest(const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += open;
    out += inner;
    for (int i = 0; i < n; ++i) out += close;
    return out;
}

TEST_F(JetDialectTest, DeepNestingIsRefusedBeforeTheStackRunsOut) {
    const std::string tooDeep[] = {
        "SELECT " + Nest("(", "1", ")", 10000) + " AS X",
        "SELECT " + Nest("- ", "1", "", 10000) + " AS X",
        "SELECT " + Nest("NOT ", "True", "", 10000) + " AS X",
        "SELECT " + Nest("ABS(", "1", ")", 10000) + " AS X",
        "SELECT " + Nest("(SELECT ", "1", ")", 10000) + " AS X",
        "SELECT ID FROM " + Nest("(", "Customers", ")", 10000),
        "SELECT ID FROM Customers WHERE ID IN " + Nest("(SELECT ID FROM Customers WHERE ID IN ", "(1)", ")", 10000),
        "SELECT " + Joined("1", " + ", 100000) + " AS X",
        "SELECT ID FROM Customers" + Joined(" LEFT JOIN Customers AS C ON C.ID = Customers.ID", "", 5000),
    };
    OnSmallStack(512 * 1024, [&] {
        for (const auto& sql : tooDeep) ExpectTooDeep(sql);
        // What the limits let through runs on the same stack.
        EXPECT_EQ(Run("SELECT " + Nest("(", "1", ")", 60) + " + " + Nest("- ", "1", "", 60) + " AS X"),
                  std::vector<std::string>{"X=2&"});
        EXPECT_EQ(Run("SELECT " + Joined("1", " + ", 1000) + " AS X"), std::vector<std::string>{"X=1000&"});
    });
}

// On a stack smaller than the limits were set for, what they let through is refused as too
// deep rather than running the stack out: a level costs what the compiler makes of it.
TEST_F(JetDialectTest, OnASmallStackWhatTheLimitsLetThroughIsRefusedNotACrash) {
    const std::string chain = "SELECT " + Joined("1", " - ", 900);
    EXPECT_EQ(Run(chain + " AS X"), std::vector<std::string>{"X=-898&"});
    OnSmallStack(128 * 1024, [&] { ExpectTooDeep(chain + " AS Y"); });  // not the translation kept of X
}

// Yes/No is stored as 1/0 but is -1/0 wherever Jet uses it as a number.
const Case kYesNo[] = {
    {"a sum and an average of a Yes/No column",
     "SELECT SUM(Discontinued) AS S, AVG(Discontinued) AS A, COUNT(*) AS N FROM Products", {"S=-3&, A=-0.6#, N=5&"}},
    {"a Yes/No column compared with numbers",
     "SELECT (SELECT COUNT(*) FROM Products WHERE Discontinued = -1) AS Minus1, "
     "(SELECT COUNT(*) FROM Products WHERE Discontinued = 1) AS Plus1, "
     "(SELECT COUNT(*) FROM Products WHERE Discontinued < 0) AS Below, "
     "(SELECT COUNT(*) FROM Products WHERE Discontinued <> 0) AS NotZero", {"Minus1=3&, Plus1=0&, Below=3&, NotZero=3&"}},
    {"compared with True and False, and as a condition, as before",
     "SELECT (SELECT COUNT(*) FROM Products WHERE Discontinued = True) AS T, "
     "(SELECT COUNT(*) FROM Products WHERE Discontinued = False) AS F, "
     "(SELECT COUNT(*) FROM Products WHERE Discontinued) AS C, (SELECT COUNT(*) FROM Products WHERE NOT Discontinued) "
     "AS NC, (SELECT SUM(IIF(Discontinued, 1, 0)) FROM Products) AS I, "
     "(SELECT COUNT(*) FROM Products WHERE Discontinued < False) AS Less", {"T=3&, F=2&, C=3&, NC=2&, I=3&, Less=3&"}},
    {"True, False and comparisons as numbers",
     "SELECT True + 0 AS A, -True AS B, True * 5 AS C, False - 1 AS D, (1 < 2) + 0 AS E, (1 = 1) < (2 = 3) AS F, "
     "ABS(True) AS G, True & '' AS H, IIF(1 = 1, True, 0) AS I, ROUND(True) AS J",
     {"A=-1&, B=1%, C=-5&, D=-1&, E=-1&, F=true, G=1%, H='-1', I=-1&, J=-1%"}},
    {"MIN and MAX of a Yes/No column", "SELECT MIN(Discontinued) AS Lo, MAX(Discontinued) AS Hi FROM Products",
     {"Lo=true, Hi=false"}},
    {"ordered by a Yes/No column: Yes first", "SELECT ID FROM Products ORDER BY Discontinued, ID",
     {"ID=2&", "ID=3&", "ID=5&", "ID=1&", "ID=4&"}},
    {"a Yes/No column comes back as Boolean", "SELECT Discontinued FROM Products WHERE ID < 3 ORDER BY ID",
     {"Discontinued=false", "Discontinued=true"}},
};

TEST_F(JetDialectTest, YesIsMinusOneAsANumber) { Check(std::begin(kYesNo), std::end(kYesNo)); }

// LIKE in ADO's wildcards: %, _ and [...]; * and ? are ordinary characters.
const Case kLike[] = {
    {"* and ? match themselves", "SELECT Name FROM Parties WHERE Name LIKE 'Arun*' OR Name LIKE 'Why?' ORDER BY ID",
     {"Name='Arun*'", "Name='Why?'"}},
    {"% matches any run", "SELECT Name FROM Parties WHERE Name LIKE 'arun%' ORDER BY ID",
     {"Name='Arun Traders'", "Name='Arun*'", "Name='Arun? Co'"}},
    {"_ matches one character", "SELECT Name FROM Parties WHERE Name LIKE 'A_B' OR Name LIKE 'Why_' ORDER BY ID",
     {"Name='Why?'", "Name='A_B'", "Name='AxB'"}},
    {"a list, a range and their negations",
     "SELECT (SELECT COUNT(*) FROM Parties WHERE Name LIKE 'A[_]B') AS Lit, "
     "(SELECT COUNT(*) FROM Parties WHERE Name LIKE '[v-z]%') AS Range, "
     "(SELECT COUNT(*) FROM Parties WHERE Name LIKE '[!a]%') AS Bang, "
     "(SELECT COUNT(*) FROM Parties WHERE Name LIKE '[^a]%') AS Caret, "
     "(SELECT COUNT(*) FROM Parties WHERE Name LIKE '%[%]%') AS Pct",
     {"Lit=1&, Range=1&, Bang=2&, Caret=2&, Pct=1&"}},
    {"letters beyond ASCII ignore case, _ takes one of them; a list may start with ']' and end in '-'",
     "SELECT 'ÉCOLE' LIKE 'éc%' AS A, 'При' LIKE 'п_И' AS B, ']' LIKE '[]a]' AS C, "
     "'-' LIKE '[a-]' AS D, 'a' LIKE '[abc' AS E, 'é' LIKE '[à-ê]' AS F, 'ab' LIKE 'a' AS G",
     {"A=true, B=true, C=true, D=true, E=false, F=true, G=false"}},
    {"a pattern of many runs against a long text ends",
     "SELECT COUNT(*) AS N FROM Parties WHERE Notes LIKE '%a%a%a%a%a%a%a%a%a%a%a%a%b'", {"N=0&"}},
};

TEST_F(JetDialectTest, LikeUsesAdosWildcards) { Check(std::begin(kLike), std::end(kLike)); }

}  // namespace
