#include <gtest/gtest.h>

#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "setup/CompanyList.h"

using namespace orv;

TEST(CompanyList, PackageDateForms) {
    struct Case { const char* text; int y, m, d; };
    const Case good[] = {
        {"2024-04-01", 2024, 4, 1}, {"2025-03-31", 2025, 3, 31}, {"01/04/2024", 2024, 4, 1},
        {"31-03-2025", 2025, 3, 31}, {"1.4.2024", 2024, 4, 1},   {" 29/02/2024 ", 2024, 2, 29},
    };
    for (auto& c : good) EXPECT_EQ(ReadPackageDate(c.text), DateSerial(c.y, c.m, c.d)) << c.text;
    const char* bad[] = {"", "2024-13-01", "31/04/2024", "29/02/2023", "01/04/24", "01/04-2024",
                         "2024/04/01", "1-4-2024x", "April 1, 2024", "2024-04-01 10:00"};
    for (auto* t : bad) EXPECT_THROW(ReadPackageDate(t), RuntimeError) << t;
}

TEST(CompanyList, LinesSkipEmptyOnesAndFieldsAreChecked) {
    auto lines = companylist::Lines("A|x\r\n\r\nB|y\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "B|y");
    EXPECT_TRUE(companylist::Lines("").empty());

    companylist::Line line("Acme|01/04/2024|31/03/2025||D:\\Data|D:\\Data\\Acme\\Orvandel.mdb");
    EXPECT_EQ(line.FieldCount(), 6);
    EXPECT_EQ(line.FolderName(), "D:\\Data\\Acme");
    EXPECT_THROW(companylist::Line("Acme|x").Field(5), RuntimeError);
}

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
    };
    for (auto& c : cases) EXPECT_EQ(IsListEntry(c.list, c.entry), c.found) << c.list << " / " << c.entry;
}
