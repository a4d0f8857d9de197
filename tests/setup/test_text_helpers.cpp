#include <gtest/gtest.h>

#include <clocale>

#include "platform/RuntimeError.h"
#include "setup/TextHelpers.h"

using namespace orv;

TEST(TextHelpers, FixSQLQuote) {
    EXPECT_EQ(FixSQLQuote("O'Brien"), "O''Brien");
    EXPECT_EQ(FixSQLQuote("''"), "''''");
    EXPECT_EQ(FixSQLQuote(""), "");
}

TEST(TextHelpers, ReplaceParametersPairOrderAndCase) {
    EXPECT_EQ(ReplaceParameters("@pAmount1 + @PAMOUNT", {"pAmount", 5, "pAmount1", 7}), "51 + 5");
    EXPECT_EQ(ReplaceParameters("@pAmount1 + @pamount", {"pAmount1", 7, "pAmount", 5}), "7 + 5");
    EXPECT_EQ(ReplaceParameters("x @p", {}), "x @p");
    EXPECT_EQ(ReplaceParameters("@a @b", {"a", "@b", "b", true}), "True True");  // later pairs fill earlier values
    EXPECT_EQ(ReplaceParameters("@n", {"n", 1.5}), "1.5");
    EXPECT_THROW(ReplaceParameters("@a", {"a"}), RuntimeError);
    EXPECT_THROW(ReplaceParameters("@a", {"a", Variant::Null()}), RuntimeError);
}

TEST(TextHelpers, ReplaceParametersWritesAPointWhateverTheLocale) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
    EXPECT_EQ(ReplaceParameters("@x", {"x", 0.25}), "0.25");
    std::setlocale(LC_NUMERIC, "C");
}

TEST(TextHelpers, EncodeString) {
    EXPECT_EQ(EncodeString("abc", true, 0), "616263");
    EXPECT_EQ(EncodeString("\t", true, 0), "9");
    EXPECT_EQ(EncodeString("", true, 5), "");
    EXPECT_EQ(EncodeString("", false, 5), "");
    EXPECT_EQ(EncodeString("A", false, 1), "52");  // "41" moved by one
    EXPECT_THROW(EncodeString("A", false, 300), RuntimeError);
}
