/*
 * Checks how the company list is read and used: package dates in their accepted forms, the list
 * split into lines and pipe-separated fields, whole-entry matching of list items without regard to
 * case, and the filter that decides whether a mobile may see a company. Most tests are tables of
 * cases run through ReadPackageDate, companylist::Line, IsListEntry or CompanyFilter. Failures are
 * expected as RuntimeError, and where its number matters it is read from the thrown error. Dates
 * are compared as DateSerial values, and each check streams its input text so a failing case names
 * itself.
 */
#include <gtest/gtest.h>

#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "setup/CompanyList.h"

using namespace orv;

// Accepted forms are year-month-day with dashes and day-month-year with slashes, dashes or dots,
// with one-digit day or month and surrounding spaces. Impossible days such as 31 April or 29
// February 2023 are refused, as are a two-digit year, mixed separators, year first with slashes,
// trailing text and a time.
TEST(CompanyList, PackageDateForms) {
    struct Case { const char* text; int y, m, d; };
    const Case good[] = {
        {"2024-04-01", 2024, 4, 1}, {"2025-03-31", 2025, 3, 31}, {"01/04/2024", 2024, 4, 1},
        {"31-03-2025", 2025, 3, 31}, {"1.4.2024", 2024, 4, 1},   {" 29/02/2024 ", 2024, 2, 29},
    };
    for (auto& c : good) EXPECT_EQ(ReadPackageDate(c.text), DateSerial(c.y, c.m, c.d)) << c.text;
    // Every text here must throw rather than return some serial, the empty text included.
    const char* bad[] = {"", "2024-13-01", "31/04/2024", "29/02/2023", "01/04/24", "01/04-2024",
                         "2024/04/01", "1-4-2024x", "April 1, 2024", "2024-04-01 10:00"};
    for (auto* t : bad) EXPECT_THROW(ReadPackageDate(t), RuntimeError) << t;
}

TEST(CompanyList, LinesSkipEmptyOnesAndFieldsAreChecked) {
    // Each CR LF pair ends a line and the empty line between them is dropped, so "A|x" and "B|y"
    // remain.
    auto lines = companylist::Lines("A|x\r\n\r\nB|y\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "B|y");
    EXPECT_TRUE(companylist::Lines("").empty());

    // Six fields with the fourth empty; the folder is the database path in the last field with its
    // file name cut off, giving D:\Data\Acme.
    companylist::Line line("Acme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb");
    EXPECT_EQ(line.FieldCount(), 6);
    EXPECT_EQ(line.FolderName(), "D:\\Data\\Acme");
    // A two-field line has no field 5, so asking for it throws.
    EXPECT_THROW(companylist::Line("Acme|x").Field(5), RuntimeError);
    // Worked out with the line, raised only when asked for.
    EXPECT_EQ(line.LastDate(), DateSerial(2025, 3, 31));
    // A short line has no database path and no last date, and 31 February is no date; building
    // each line succeeds and only the call throws.
    EXPECT_THROW(companylist::Line("Acme|x").FolderName(), RuntimeError);
    EXPECT_THROW(companylist::Line("Acme|x").LastDate(), RuntimeError);
    EXPECT_THROW(companylist::Line("Acme|x|31/02/2025").LastDate(), RuntimeError);
}

// A line's dates are read once, as the line is, and given as read and as "yyyy-mm-dd"; a date
// that is missing or no date raises its error whenever it is asked for.
TEST(CompanyList, LineDatesAsReadAndAsWrittenWithTheirErrors) {
    // Error 13 stands for a field whose text is no date, 9 for a field the line does not have; a
    // date and its ISO text must raise the same number.
    struct Case {
        const char* line;
        long startError;  // 0: the date reads as startIso
        const char* startIso;
        long lastError;
        const char* lastIso;
    } cases[] = {
        {"A|1.4.2024|31/03/2025", 0, "2024-04-01", 0, "2025-03-31"},
        {"A| 2024-4-1 |29-02-2028|x|y|z", 0, "2024-04-01", 0, "2028-02-29"},
        {"A|01/01/0100|31.12.9999", 0, "0100-01-01", 0, "9999-12-31"},
        {"A|x|31/03/2025", 13, "", 0, "2025-03-31"},
        {"A|2024-04-01|2025-02-29", 0, "2024-04-01", 13, ""},
        {"A|2024-04-01", 0, "2024-04-01", 9, ""},
        {"A", 9, "", 9, ""},
    };
    // Runs the call and gives the number of the RuntimeError it raised, or 0 when it returned
    // normally.
    auto errorOf = [](auto&& ask) -> long {
        try {
            ask();
            return 0;
        } catch (const RuntimeError& e) {
            return e.Number();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const companylist::Line line(c.line);
        // Asking twice shows the error is kept with the line and raised again, not only on the
        // first call.
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(errorOf([&] { line.StartDate(); }), c.startError);
            EXPECT_EQ(errorOf([&] { line.StartDateIso(); }), c.startError);
            EXPECT_EQ(errorOf([&] { line.LastDate(); }), c.lastError);
            EXPECT_EQ(errorOf([&] { line.LastDateIso(); }), c.lastError);
        }
        if (!c.startError) {
            EXPECT_EQ(line.StartDateIso(), c.startIso);
            // The serial formatted again must give the same text, so both forms hold the same day;
            // the 0100 and 9999 rows test the ends of the range.
            EXPECT_EQ(FormatDateIso(line.StartDate()), c.startIso);
        }
        if (!c.lastError) {
            EXPECT_EQ(line.LastDateIso(), c.lastIso);
            EXPECT_EQ(FormatDateIso(line.LastDate()), c.lastIso);
        }
    }
}

// Fields are read where the line's text lies: empty ones, the last one and the folder of a
// database path with either separator, or none.
TEST(CompanyList, LineFieldsAndFolderOfEveryShape) {
    // field is an index into the line, value the text expected there, folder the expected
    // FolderName, or nullptr where the line has no database-path field.
    struct Case { const char* text; int count; int field; const char* value; const char* folder; };
    const Case cases[] = {
        {"|", 2, 1, "", nullptr},
        {"a||c", 3, 1, "", nullptr},
        {"a|b|c|d|e|Orvandel.mdb", 6, 5, "Orvandel.mdb", ""},
        {"a|b|c|d|e|/x/y/Orvandel.mdb|g", 7, 6, "g", "/x/y"},
        {"a|b|c|d|e|C:\\Data\\C001/Orvandel.mdb", 6, 4, "e", "C:\\Data\\C001"},
        {"a|b|c|d|e|\\Orvandel.mdb", 6, 0, "a", ""},
        {"Müller|b|c|d|é|/ü/Orvandel.mdb", 6, 4, "é", "/ü"},
    };
    for (const Case& c : cases) {
        companylist::Line line{std::string(c.text)};
        EXPECT_EQ(line.FieldCount(), c.count) << c.text;
        EXPECT_EQ(line.FieldView(c.field), c.value) << c.text;
        EXPECT_EQ(line.Field(c.field), c.value) << c.text;
        if (c.folder) {
            // The folder is the path up to its last slash or backslash: C:\Data\C001/Orvandel.mdb
            // gives C:\Data\C001, \Orvandel.mdb and a bare file name give an empty folder.
            EXPECT_EQ(line.FolderName(), c.folder) << c.text;
            EXPECT_EQ(line.DatabasePath(), line.FieldView(companylist::kDatabasePath)) << c.text;
        } else {
            EXPECT_THROW(line.FolderName(), RuntimeError) << c.text;
            EXPECT_THROW(line.DatabasePath(), RuntimeError) << c.text;
        }
        // An index equal to the count is one past the last field and throws.
        EXPECT_THROW(line.FieldView(c.count), RuntimeError) << c.text;
    }
}

// An entry matches only a whole pipe-separated item, letters compared without case also beyond
// ASCII, one trailing backslash of the item ignored; a beginning, a longer item, a path with .. or
// an empty entry matches nothing.
TEST(CompanyList, ListEntriesAreWholeAndIgnoreCase) {
    struct Case { const char* list; const char* entry; bool found; };
    const Case cases[] = {
        {"D:\\Data\\Comp1|D:\\Data\\Comp2", "d:\\data\\COMP2", true},
        {"D:\\Data\\Comp1", "D:\\Data\\Comp", false},       // a beginning is no entry
        {"D:\\Data\\Comp10", "D:\\Data\\Comp1", false},
        {"D:\\Data2", "D:\\Data", false},
        {"D:\\Data\\", "D:\\Data", true},                   // trailing separator ignored
        {"D:\\Data\\Comp1", "D:\\Data\\Comp1\\..", false},
        {"A||B", "", false},
        {"D:\\Data\\Comp1|D:\\Data\\Comp2", "D:\\Data\\Comp3", false},  // same length, last letter differs
        {"D:\\Café\\Comp1", "d:\\CAFÉ\\comp1", true},                  // letters beyond ASCII
        {"D:\\Café\\Comp1", "D:\\Cafe\\Comp1", false},
    };
    for (auto& c : cases) EXPECT_EQ(IsListEntry(c.list, c.entry), c.found) << c.list << " / " << c.entry;
}

// One company line against the settings: location x company x current year x letter case.
// Today is 6 May 2024.
TEST(CompanyList, WhichCompaniesAMobileMaySee) {
    const double today = DateSerial(2024, 5, 6);
    struct Case {
        const char* name;
        const char* locations;
        const char* companies;
        bool currentYearOnly;
        const char* lastDate;
        bool allowed;
    };
    const Case cases[] = {
        {"no rules", "", "", false, "31/03/2024", true},
        {"its location", "E:\\Books|D:\\Data", "", false, "31/03/2024", true},
        {"its location in other letters", "d:\\DATA\\", "", false, "31/03/2024", true},
        {"another location", "D:\\Data2", "", false, "31/03/2024", false},
        {"a piece of its location", "D:\\Dat", "", false, "31/03/2024", false},
        {"its folder", "", "D:\\Data\\Old|D:\\Data\\Acme", false, "31/03/2024", true},
        {"its folder in other letters", "", "d:\\data\\ACME", false, "31/03/2024", true},
        {"another folder", "", "D:\\Data\\Old", false, "31/03/2024", false},
        {"a folder its own begins", "", "D:\\Data\\Acme1", false, "31/03/2024", false},
        {"the folder that holds it", "", "D:\\Data", false, "31/03/2024", false},
        {"current year, last date tomorrow", "", "", true, "07/05/2024", true},
        {"current year, last date today", "", "", true, "06/05/2024", false},
        {"current year, last date passed", "", "", true, "2024-03-31", false},
        {"all three pass", "D:\\DATA", "d:\\data\\acme", true, "07/05/2024", true},
        {"all but the year", "D:\\DATA", "d:\\data\\acme", true, "2024-05-06", false},
        {"all but the location", "D:\\Data2", "D:\\Data\\Acme", true, "31/03/2025", false},
        {"all but the folder", "D:\\Data", "D:\\Data\\Old", true, "31/03/2025", false},
    };
    for (const Case& c : cases) {
        // Every case uses one line, company Acme at location D:\Data with database
        // D:\Data\Acme\Orvandel.mdb; only the last date changes.
        const companylist::Line line(std::string("Acme|01/04/2023|") + c.lastDate + "||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb");
        // Location rules must name D:\Data and company rules D:\Data\Acme as whole entries; the
        // current-year rule needs a last date after today, so 7 May passes and 6 May does not.
        EXPECT_EQ((CompanyFilter{c.locations, c.companies, c.currentYearOnly, today}.Allows(line)), c.allowed) << c.name;
    }
    // The last date is read for the current-year rule only.
    const companylist::Line undated("Acme|01/04/2023|someday||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb");
    EXPECT_TRUE((CompanyFilter{"", "", false, today}.Allows(undated)));
    // With the year rule on, the unreadable last date is read and its error reaches the caller.
    EXPECT_THROW((CompanyFilter{"", "", true, today}.Allows(undated)), RuntimeError);
}
