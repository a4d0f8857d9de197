#include <gtest/gtest.h>

#include "platform/RuntimeError.h"
#include "platform/table/XArray.h"

#include <string>
#include <vector>

using namespace orv;

TEST(XArray, ReDimKeepsDataAndBounds) {
    XArray x(0, -1, 0, 2);
    EXPECT_EQ(x.UpperBound(1), -1);
    int r = x.AppendRow();
    EXPECT_EQ(r, 0);
    x(0, 1) = "b";
    x.ReDim(0, 3, 0, 4);
    EXPECT_EQ(x(0, 1).ToText(), "b");
    EXPECT_TRUE(x(3, 4).IsEmpty());
    EXPECT_THROW(x(4, 0), RuntimeError);
    x.DeleteRows(0, 2);
    EXPECT_EQ(x.Count(1), 2);
    x.InsertRows(0, 1);
    EXPECT_EQ(x.Count(1), 3);
}

TEST(XArray, FindAndSortByComparisonType) {
    XArray x(0, 3, 0, 1);
    const char* names[] = {"beta", "Alpha", "gamma", "alpha"};
    double dates[] = {45000, 44000, 46000, 43000};
    for (int i = 0; i < 4; ++i) {
        x(i, 0) = names[i];
        x(i, 1) = Variant::Date(dates[i]);
    }
    EXPECT_EQ(x.Find(0, 0, "alpha"), 3);
    EXPECT_EQ(x.Find(0, 0, "ALPHA", XArray::CompareType::TextNoCase), 1);
    EXPECT_EQ(x.Find(0, 0, "delta"), -1);
    x.QuickSort(0, 3, 0, XArray::SortOrder::Ascending, XArray::CompareType::TextNoCase);
    EXPECT_EQ(x(0, 0).ToText(), "Alpha");  // stable among equals
    EXPECT_EQ(x(1, 0).ToText(), "alpha");
    EXPECT_EQ(x(3, 0).ToText(), "gamma");
    x.QuickSort(0, 3, 1, XArray::SortOrder::Descending, XArray::CompareType::Date);
    EXPECT_EQ(x(0, 0).ToText(), "gamma");
    EXPECT_EQ(x(3, 0).ToText(), "alpha");
}

// Sorting part of a table moves whole rows, keeps equal cells in their order and leaves the
// rows outside the part as they were, in either order and on any column.
TEST(XArray, SortingMovesWholeRowsStably) {
    constexpr int kRows = 300, kFrom = 17, kTo = 281;
    for (const auto order : {XArray::SortOrder::Ascending, XArray::SortOrder::Descending}) {
        XArray x(5, 5 + kRows - 1, 1, 3);
        for (int i = 0; i < kRows; ++i) {
            x(5 + i, 1) = (i * 37) % 11;
            x(5 + i, 2) = "row " + std::to_string(i);
            x(5 + i, 3) = i;
        }
        x.QuickSort(5 + kFrom, 5 + kTo, 1, order);
        std::vector<bool> seen(kRows);
        for (int r = 5; r < 5 + kRows; ++r) {
            const int i = x(r, 3).ToLong();
            ASSERT_FALSE(seen[static_cast<size_t>(i)]);
            seen[static_cast<size_t>(i)] = true;
            EXPECT_EQ(x(r, 2).ToText(), "row " + std::to_string(i));  // the row is whole
            EXPECT_EQ(x(r, 1).ToLong(), (i * 37) % 11);
            const bool inside = r - 5 >= kFrom && r - 5 <= kTo;
            if (!inside) {
                EXPECT_EQ(i, r - 5);
            }
            if (!inside || r - 5 == kFrom) continue;
            const int before = x(r - 1, 1).ToLong(), now = x(r, 1).ToLong();
            EXPECT_TRUE(order == XArray::SortOrder::Ascending ? before <= now : before >= now);
            if (before == now) {
                EXPECT_LT(x(r - 1, 3).ToLong(), i);  // stable
            }
        }
    }
}

// Every way of changing a table moves its revision on, a read through a const table does
// not, and a copy is a table of its own: equal revisions mean equal cells.
TEST(XArray, RevisionFollowsEveryChange) {
    XArray x(0, 1, 0, 1);
    const XArray& seen = x;
    auto changes = [&](const char* what, auto&& change) {
        const XArray::Revision before = x.Edited();
        change();
        EXPECT_NE(x.Edited(), before) << what;
    };
    changes("cell written", [&] { x(0, 0) = "a"; });
    changes("SetValue", [&] { x.SetValue(1, 0, "b"); });
    changes("AppendRow", [&] { x.AppendRow(); });
    changes("InsertRows", [&] { x.InsertRows(0, 1); });
    changes("DeleteRows", [&] { x.DeleteRows(0, 1); });
    changes("QuickSort", [&] { x.QuickSort(0, 2, 0, XArray::SortOrder::Descending); });
    changes("ReDim", [&] { x.ReDim(0, 3, 0, 1); });
    changes("Clear", [&] { x.Clear(); });
    changes("assigned", [&] { x = XArray(0, 0, 0, 1); });
    const XArray::Revision before = x.Edited();
    (void)seen(0, 0).ToText();
    (void)seen.Find(0, 0, "a");
    EXPECT_EQ(x.Edited(), before);

    // A column's revision: its own cells and the table's shape, not the other columns' cells.
    x.ReDim(0, 2, 0, 1);
    XArray::Revision column = x.Edited(0);
    x(1, 1) = "other column";
    EXPECT_EQ(x.Edited(0), column);
    EXPECT_NE(x.Edited(), before);
    x(1, 0) = "b";
    EXPECT_NE(x.Edited(0), column);
    column = x.Edited(0);
    x.AppendRow();
    EXPECT_NE(x.Edited(0), column);
    column = x.Edited(0);
    x.QuickSort(0, 3, 1, XArray::SortOrder::Ascending);  // sorted on the other column
    EXPECT_NE(x.Edited(0), column);

    XArray copy = x;
    EXPECT_NE(copy.Edited(), x.Edited());
    EXPECT_NE(copy.Edited(0), x.Edited(0));
    XArray moved = std::move(copy);
    EXPECT_NE(moved.Edited(), x.Edited());
    EXPECT_NE(moved.Edited(), copy.Edited());
    EXPECT_NE(moved.Edited(0), copy.Edited(0));
}

TEST(XArray, RowsWithTextSeeEditsMadeAfterTheyWereIndexed) {
    XArray x(0, -1, 0, 1);
    for (const char* no : {"98", "97", "98", "9"}) x(x.AppendRow(), 0) = no;
    x(x.AppendRow(), 0) = 98;  // a number reads as its text
    EXPECT_EQ(RowsWithText(x, 0, "98"), (std::vector<int>{0, 2, 4}));
    EXPECT_TRUE(RowsWithText(x, 0, "96").empty());
    EXPECT_TRUE(RowsWithText(x, 0, "9 ").empty());  // the text as it is, no blanks trimmed

    x(1, 0) = "98";  // edited in place after the index was built
    EXPECT_EQ(RowsWithText(x, 0, "98"), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_TRUE(RowsWithText(x, 0, "97").empty());
    x.DeleteRows(0, 1);
    EXPECT_EQ(RowsWithText(x, 0, "98"), (std::vector<int>{0, 1, 3}));
    x.InsertRows(0, 1);
    x(0, 0) = "9";
    EXPECT_EQ(RowsWithText(x, 0, "9"), (std::vector<int>{0, 3}));
    EXPECT_EQ(RowsWithText(x, 1, ""), (std::vector<int>{0, 1, 2, 3, 4}));  // another column

    // Another table, and this one again; then a table assigned in its place.
    XArray other(0, 0, 0, 1);
    other(0, 0) = "9";
    EXPECT_EQ(RowsWithText(other, 0, "9"), std::vector<int>{0});
    EXPECT_EQ(RowsWithText(x, 0, "9"), (std::vector<int>{0, 3}));
    x = other;
    EXPECT_EQ(RowsWithText(x, 0, "9"), std::vector<int>{0});
    EXPECT_TRUE(RowsWithText(x, 0, "98").empty());
}
