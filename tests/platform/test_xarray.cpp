#include <gtest/gtest.h>

#include "platform/RuntimeError.h"
#include "platform/table/XArray.h"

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
