#include <gtest/gtest.h>

#include <clocale>

#include "platform/RuntimeError.h"
#include "platform/text/Cp1252.h"
#include "setup/TextHelpers.h"

using namespace orv;

TEST(TextHelpers, FixSQLQuote) {
    struct Case {
        std::string text, fixed;
    };
    const Case cases[] = {{"O'Brien", "O''Brien"}, {"''", "''''"},          {"", ""},
                          {"'x", "''x"},           {"x'", "x''"},           {"a'b''c'", "a''b''''c''"},
                          {"plain", "plain"},      {"M\xC3\xBC'l", "M\xC3\xBC''l"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FixSQLQuote(c.text), c.fixed) << c.text;
        std::string sql = "WHERE x = '";  // appended after what the text already holds
        EXPECT_EQ(AppendFixedSQLQuote(sql, c.text), "WHERE x = '" + c.fixed) << c.text;
    }
}

TEST(TextHelpers, ReplaceParametersPairOrderAndCase) {
    EXPECT_EQ(ReplaceParameters("@pAmount1 + @PAMOUNT", {"pAmount", 5, "pAmount1", 7}), "51 + 5");
    EXPECT_EQ(ReplaceParameters("@pAmount1 + @pamount", {"pAmount1", 7, "pAmount", 5}), "7 + 5");
    EXPECT_EQ(ReplaceParameters("x @p", {}), "x @p");
    EXPECT_EQ(ReplaceParameters("@a @b", {"a", "@b", "b", true}), "True True");  // later pairs fill earlier values
    EXPECT_EQ(ReplaceParameters("@@a-@a@", {"a", "@a"}), "@@a-@a@");  // a value is not read again by its own pair
    EXPECT_THROW(ReplaceParameters("none", {"a", Variant::Null()}), RuntimeError);  // also where it is not used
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
    EXPECT_EQ(EncodeString("\x10\x01Z\xc3\xbf", true, 0), "1015AFF");
    EXPECT_EQ(EncodeString("", true, 5), "");
    EXPECT_EQ(EncodeString("", false, 5), "");
    EXPECT_EQ(EncodeString("A", false, 1), "52");  // "41" moved by one
    EXPECT_EQ(EncodeString("A", false, 100), "\xcb\x9c\xe2\x80\xa2");  // moved beyond ASCII: 0x98 0x95 as UTF-8
    EXPECT_THROW(EncodeString("A", false, 300), RuntimeError);
}

// A password is upper-cased in the code page and encoded; plain ASCII is upper-cased as it is
// encoded, and a shift that keeps every digit within ASCII is not checked digit by digit.
TEST(TextHelpers, EncodePasswordIsTheEncodedUpperCase) {
    struct Case {
        std::string password;
        int shift;
        std::string encoded;  // empty: as EncodeString of cp1252::UCase gives it
    };
    const Case cases[] = {
        {"admin123", 17, ""},          {"MiXeD z~", 17, ""},  {"", 17, ""},
        {"a", 1, "52"},                {"\x01\x0f", 0, "1F"},  {"a", -49, std::string("\x03\0", 2)},
        {"\x0f", 57, "\x7f"},          {"\x0f", 58, "\xe2\x82\xac"},  // 'F' moved to 0x80, the euro sign
        {"\xc3\xa9t\xc3\xa9", 17, ""},  // non-ASCII: the code page's upper case
        {"\xe2\x80\x9c", 17, ""},       // a character of the code page's 0x80 row
    };
    for (const Case& c : cases) {
        const std::string expected = c.encoded.empty() && !c.password.empty()
                                         ? EncodeString(cp1252::UCase(c.password), false, static_cast<std::int16_t>(c.shift))
                                         : c.encoded;
        EXPECT_EQ(EncodePassword(c.password, static_cast<std::int16_t>(c.shift)), expected) << c.password << " " << c.shift;
    }
    EXPECT_EQ(EncodePassword("admin123", 0), "41444D494E313233");
    EXPECT_THROW(EncodePassword("p", -49), RuntimeError);  // 0x50: the digit '0' moved below 0
    EXPECT_THROW(EncodePassword("a", 300), RuntimeError);
}

TEST(TextHelpers, CutLogLineKeepsALineWithinTheLimitAndSaysHowLongItWas) {
    const std::string fits(kLogLineMax, 'x');
    EXPECT_EQ(CutLogLine(fits), fits);
    EXPECT_EQ(CutLogLine(""), "");
    std::string wide;
    for (std::size_t i = 0; i < kLogLineMax; ++i) wide += "\xc3\xa4";
    EXPECT_EQ(CutLogLine(wide), wide);

    struct Case {
        std::string text;
        std::string mark;
    };
    const Case cases[] = {
        {std::string(kLogLineMax + 1, 'y'), " ...[cut, 1001 characters]"},
        {"Mobile No." + std::string(5'000'000, '9') + " Opening Database ", " ...[cut, 5000028 characters]"},
        {std::string(kLogLineMax - 30, 'z') + std::string(200, 'a') + wide, " ...[cut, 2170 characters]"},
    };
    for (const auto& c : cases) {
        const std::string cut = CutLogLine(c.text);
        EXPECT_LE(cut.size(), kLogLineMax);
        ASSERT_GE(cut.size(), c.mark.size());
        EXPECT_EQ(cut.substr(cut.size() - c.mark.size()), c.mark);
        EXPECT_EQ(c.text.compare(0, cut.size() - c.mark.size(), cut, 0, cut.size() - c.mark.size()), 0);
        EXPECT_EQ(CutLogLine(cut), cut);  // a cut line passes unchanged
    }
    // A cut never splits a character.
    std::string mixed = "a" + wide + wide;
    const std::string cut = CutLogLine(mixed);
    const std::size_t kept = cut.find(" ...[cut, ");
    ASSERT_NE(kept, std::string::npos);
    EXPECT_EQ(kept % 2, 1u);
}
