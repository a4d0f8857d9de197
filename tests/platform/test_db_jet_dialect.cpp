// Where Jet's meaning is easy to miss: the order of texts with accented letters, hyphens and
// apostrophes. Each expected value is Jet's.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <random>

#include "DbFixture.h"
#include "JetRows.h"
#include "platform/RuntimeError.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteExtensions.h"

using namespace orv;
using namespace orv::db;
using orv::dbtest::Rows;

namespace {

// Customers of a Western European trader; Products with a Yes/No column.
const char* kDialectScript = R"(
CREATE TABLE Customers (ID LONG, City TEXT COLLATE JETTEXT, Name TEXT COLLATE JETTEXT);
INSERT INTO Customers VALUES (1,'Montréal','Co-op Verte'), (2,'Århus','Coop Nord'), (3,'Bruxelles','Cook & Fils'),
  (4,'México D.F.','Corn Ltd'), (5,'Bräcke','O''Neil'), (6,'Aachen','Oneida'), (7,'Zürich','Olsen'),
  (8,'Berlin','Ølund'), (9,'montreal','coop nord'), (10,'MONTRÉAL','Ærø Fisk');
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

// The order as ICU gives it on the whole texts, the reference for the ASCII shortcut.
int Reference(UCollator* c, std::string a, std::string b) {
    auto strip = [](std::string s) {
        std::erase_if(s, [](char ch) { return ch == '-' || ch == '\''; });
        return s;
    };
    std::string sa = strip(a), sb = strip(b);
    UErrorCode st = U_ZERO_ERROR;
    int r = ucol_strcollUTF8(c, sa.data(), static_cast<int>(sa.size()), sb.data(), static_cast<int>(sb.size()), &st);
    if (r) return r;
    if (int n = CompareNoCase(sa.data(), static_cast<int>(sa.size()), sb.data(), static_cast<int>(sb.size())))
        return n;
    return CompareNoCase(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

int Sign(int x) { return (x > 0) - (x < 0); }

TEST(JetTextOrder, TheAsciiShortcutKeepsIcusOrder) {
    UErrorCode st = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &st);
    ASSERT_TRUE(U_SUCCESS(st));
    ucol_setStrength(c, UCOL_SECONDARY);
    const std::vector<std::string> pieces = {"a", "B", "z", "0", "9", " ", "-", "'", "_", ".", "&", "~", "\t",
                                             "\x01", "é", "É", "ø", "ß", "ss", "Å", "ı", "İ", "i"};
    std::mt19937 rng(15);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1), len(0, 5);
    for (int i = 0; i < 20000; ++i) {
        std::string a, b;
        for (size_t n = len(rng); n > 0; --n) a += pieces[pick(rng)];
        for (size_t n = len(rng); n > 0; --n) b += pieces[pick(rng)];
        int got = CompareText(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
        ASSERT_EQ(Sign(got), Sign(Reference(c, a, b))) << "'" << a << "' against '" << b << "'";
    }
    ucol_close(c);
}

}  // namespace
