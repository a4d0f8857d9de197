#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <limits>
#include <optional>
#include <random>

#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "platform/json/BuildJSONString.h"

using namespace orv;

TEST(Variant, SerialDatesOfTheAccessFixtures) {
    struct Case { double serial; int y, m, d; };
    const Case cases[] = {
        {0, 1899, 12, 30},   {44532, 2021, 12, 2},   {2958101, 9999, 1, 1}, {-728, 1898, 1, 1},
        {-363, 1899, 1, 1},  {2, 1900, 1, 1},        {-463126, 632, 1, 1},  {-462760, 633, 1, 1},
        {-462395, 634, 1, 1}, {-657434, 100, 1, 1},  {2958465, 9999, 12, 31}, {60, 1900, 2, 28}, {61, 1900, 3, 1},
    };
    for (const auto& c : cases) {
        DateParts p = SplitDate(c.serial);
        EXPECT_EQ(p.year, c.y) << c.serial;
        EXPECT_EQ(p.month, c.m) << c.serial;
        EXPECT_EQ(p.day, c.d) << c.serial;
        EXPECT_EQ(DateSerial(c.y, c.m, c.d), c.serial);
    }
}

TEST(Variant, NegativeSerialsKeepTimeAsAbsoluteFraction) {
    // -1.25 is 29 Dec 1899 06:00 in VB's counting.
    DateParts p = SplitDate(-1.25);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    EXPECT_DOUBLE_EQ(MakeDate({1899, 12, 29, 6, 0, 0}), -1.25);
    EXPECT_EQ(FormatDateIso(MakeDate({2024, 4, 1, 13, 5, 9})), "2024-04-01 13:05:09");
    EXPECT_EQ(FormatDateSql(DateSerial(2005, 1, 8)), "01/08/2005");
}

// The answers' date form at the ends of the calendar and around the serial's zero.
TEST(Variant, IsoDatesAcrossTheCalendar) {
    struct Case { DateParts p; const char* text; };
    const Case cases[] = {
        {{100, 1, 1}, "0100-01-01"},
        {{999, 12, 31, 23, 59, 59}, "0999-12-31 23:59:59"},
        {{1899, 12, 30}, "1899-12-30"},
        {{1899, 12, 29, 6, 0, 0}, "1899-12-29 06:00:00"},
        {{2024, 2, 29, 0, 0, 1}, "2024-02-29 00:00:01"},
        {{9999, 12, 31}, "9999-12-31"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateIso(MakeDate(c.p)), c.text);
    EXPECT_EQ(FormatDateIso(DateSerial(-5, 3, 1)), "-005-03-01");
    EXPECT_EQ(FormatDateIso(DateSerial(12000, 1, 2)), "12000-01-02");
}

// A date beyond VB's and Jet's calendar is an overflow, not a garbage date; so is a number
// that no Single holds, and a serial whose year no int holds even for the plain formatter.
TEST(Variant, DatesAndSinglesBeyondTheirRangeOverflow) {
    auto overflows = [](const auto& convert, const std::string& what) {
        try {
            convert();
            ADD_FAILURE() << what << " converted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), err::Overflow) << what;
        }
    };
    for (const Variant& v : {Variant("1E300"), Variant(" -657435 "), Variant("2958466"), Variant(6e88),
                             Variant(-1e300), Variant(std::numeric_limits<double>::infinity())})
        overflows([&] { (void)v.ToDate(); }, "CDate(" + v.ToText() + ")");
    for (double serial : {1e300, -1e300, 7.9e11, std::numeric_limits<double>::quiet_NaN()})
        overflows([&] { (void)SplitDate(serial); }, "the parts of " + std::to_string(serial));
    overflows([] { (void)Variant::Date(6e88).ToString(); }, "a Date of 6E88 as text");
    for (double d : {1e39, -3.5e38, 1e300}) overflows([&] { (void)Variant(d).ToSingle(); }, std::to_string(d));

    EXPECT_EQ(Variant(" -657434.5 ").ToDate(), -657434.5);  // noon of 1 Jan 100
    EXPECT_EQ(Variant(2958465.75).ToDate(), 2958465.75);    // 31 Dec 9999 18:00
    EXPECT_EQ(Variant(3e38).ToSingle(), 3e38f);
    EXPECT_TRUE(IsJetDate(-657434.99) && IsJetDate(2958465.99) && !IsJetDate(-657435) && !IsJetDate(2958466));
}

// A text becomes a date in the two written forms (year first with '-', month first with
// '/'), each number as scanf reads one: blanks before it, a sign, at most its width in
// characters; a time needs hours and minutes, and what follows the seconds is not read.
TEST(Variant, TextsReadAsDates) {
    struct Case { const char* text; std::optional<double> date; };  // none: a type mismatch
    const double april1 = DateSerial(2024, 4, 1);
    const Case cases[] = {
        {"2024-04-01", april1},
        {" 2024-4-1\t", april1},
        {"2024- 04- 1", april1},
        {"2024-+4-01", april1},
        {"2024-04-01 13:05", MakeDate({2024, 4, 1, 13, 5, 0})},
        {"2024-04-01  13:05:09 pm", MakeDate({2024, 4, 1, 13, 5, 9})},
        {"04/01/2024", april1},
        {"4/1/2024 7:30", MakeDate({2024, 4, 1, 7, 30, 0})},
        {"12/31/99999", std::nullopt},  // the year ends after four digits, then the time is "9"
        {"2024-04-01 13", std::nullopt},
        {"2024-04-01x", std::nullopt},
        {"20240-04-01", std::nullopt},
        {"-2024-04-01", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"0099-12-31", std::nullopt},
        {"2024-04-01 24:00", std::nullopt},
        {"2024-04-01 13:60", std::nullopt},
        {"", std::nullopt},
        {" 45383.5 ", 45383.5},
    };
    for (const Case& c : cases) {
        if (c.date) {
            EXPECT_EQ(Variant(c.text).ToDate(), *c.date) << c.text;
            continue;
        }
        try {
            (void)Variant(c.text).ToDate();
            ADD_FAILURE() << c.text << " read as a date";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), err::TypeMismatch) << c.text;
        }
    }
}

TEST(Variant, NumberTextForms) {
    struct Case { Variant v; const char* text; };
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},       {1234.5, "1234.5"},  {2.0, "2"},          {-0.5, "-0.5"},
        {Currency{102500}, "10.25"}, {Currency{-12345678}, "-1234.5678"}, {Currency{0}, "0"},
        {Currency{500}, "0.05"},  {Currency{-1}, "-0.0001"}, {Currency{71000}, "7.1"},
        {Currency{INT64_MIN}, "-922337203685477.5808"},
        {1.0f / 3.0f, "0.3333333"}, {std::int16_t{0}, "0"}, {1e20, "100000000000000000000"},
        {0.000001, "0.000001"},   {123456789012345678.0, "123456789012346000"}, {-1.0, "-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.NumberText(), c.text);
}

// A Currency read from a double (a stored amount, a sum) is the double's shortest decimal
// rounded half to even to four places: a whole amount stays whole at any size, and a large
// one with decimals gets no digit the double does not hold. The doubles of the type's bounds
// lie just beyond them and read as the bounds; further out is an overflow.
TEST(Variant, CurrencyOfADoubleAcrossTheTypesRange) {
    struct Case {
        double v;
        const char* text;  // nullptr: error 6
    };
    const Case cases[] = {
        {10.25, "10.25"},
        {0.1 + 0.2, "0.3"},
        {-1234.5678, "-1234.5678"},
        {1.00015, "1.0002"},  // halves to even on the decimal, not on the product
        {1.00025, "1.0002"},
        {0.00015, "0.0002"},
        {0.00005, "0"},
        {-0.00005, "0"},
        {0.000051, "0.0001"},
        {1e-300, "0"},
        {899999999999.9999, "899999999999.9999"},
        {900000000000.1234, "900000000000.1234"},
        {999999999999.9999, "999999999999.9999"},
        {1000000000000.1234, "1000000000000.1234"},
        {14411518807587.0, "14411518807587"},
        {-14411518807587.0, "-14411518807587"},
        {14411518807587.1234, "14411518807587.123"},  // the double holds no fourth decimal
        {12345678901234.5678, "12345678901234.568"},
        {123456789012345.0, "123456789012345"},
        {919999999999999.0, "919999999999999"},
        {920000000000000.0, "920000000000000"},
        {-920000000000000.0, "-920000000000000"},
        {922337203685477.5, "922337203685477.5"},
        {-922337203685477.5, "-922337203685477.5"},
        {922337203685477.5807, "922337203685477.5807"},    // the double ...477.625
        {-922337203685477.5808, "-922337203685477.5808"},
        {-922337203685477.5807, "-922337203685477.5808"},  // the same double
        {922337203685477.75, nullptr},
        {-922337203685477.75, nullptr},
        {922337203685478.0, nullptr},
        {9.2e18, nullptr},
        {1e300, nullptr},
        {-1e300, nullptr},
        {std::numeric_limits<double>::infinity(), nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const Case& c : cases) {
        try {
            const std::string text = FormatCurrency(Currency::FromDouble(c.v));
            EXPECT_EQ(text, c.text ? c.text : "(overflow)") << c.v;
            EXPECT_EQ(Variant(c.v).ToCurrency(), Currency::FromDouble(c.v)) << c.v;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), err::Overflow) << c.v;
            EXPECT_EQ(c.text, nullptr) << c.v << " overflowed";
        }
    }
    // Whole numbers, exactly to the range's ends.
    EXPECT_EQ(Currency::FromWhole(922337203685477), Currency{9223372036854770000});
    EXPECT_EQ(Currency::FromWhole(-922337203685477), Currency{-9223372036854770000});
    EXPECT_THROW((void)Currency::FromWhole(922337203685478), RuntimeError);
    EXPECT_THROW((void)Currency::FromWhole(std::numeric_limits<std::int64_t>::min()), RuntimeError);
}

// Every amount of up to fifteen digits survives the trip through a double (the column's REAL)
// and back, at every size; and a value goes to the double nearest to it.
TEST(Variant, CurrencyThroughADoubleAndBack) {
    std::mt19937_64 random(55);
    const std::int64_t powers[] = {1, 10, 100, 1000, 10000};
    for (int i = 0; i < 200000; ++i) {
        // Fifteen digits or fewer, with 0 to 4 decimals, up to the type's greatest whole part.
        const int digits = 1 + static_cast<int>(random() % 15);
        std::int64_t mantissa = 0;
        for (int d = 0; d < digits; ++d) mantissa = mantissa * 10 + static_cast<std::int64_t>(random() % 10);
        const int places = static_cast<int>(random() % 5);
        if (mantissa / powers[places] >= 922337203685477) continue;  // beyond the greatest whole part
        std::int64_t scaled = mantissa * powers[4 - places];
        if (random() % 2) scaled = -scaled;
        const Currency c{scaled};
        const std::string text = FormatCurrency(c);
        double nearest = 0;
        std::from_chars(text.data(), text.data() + text.size(), nearest);
        ASSERT_EQ(c.ToDouble(), nearest) << text;
        ASSERT_EQ(Currency::FromDouble(c.ToDouble()), c) << text;
    }
    for (const Currency c : {Currency{std::numeric_limits<std::int64_t>::max()},
                             Currency{std::numeric_limits<std::int64_t>::min()}, Currency{9007199254740993},
                             Currency{-9007199254740993}}) {
        const std::string text = FormatCurrency(c);
        double nearest = 0;
        std::from_chars(text.data(), text.data() + text.size(), nearest);
        EXPECT_EQ(c.ToDouble(), nearest) << text;
    }
    EXPECT_EQ(Currency::FromDouble(Currency{std::numeric_limits<std::int64_t>::max()}.ToDouble()),
              Currency{std::numeric_limits<std::int64_t>::max()});
    EXPECT_EQ(Currency::FromDouble(Currency{std::numeric_limits<std::int64_t>::min()}.ToDouble()),
              Currency{std::numeric_limits<std::int64_t>::min()});
}

// From 1E+30 and below 1E-29 a number is written with its exponent.
TEST(Variant, NumberTextOfVeryLargeAndVerySmallNumbers) {
    struct Case { double v; const char* text; };
    const Case cases[] = {
        {1e30, "1E+30"}, {-1.5e-31, "-1.5E-31"}, {1e-29, "0.00000000000000000000000000001"},
        {1.5e29, "150000000000000000000000000000"}, {-2.5e-30, "-2.5E-30"}, {1.2345678901234567e300, "1.23456789012346E+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.v), c.text) << c.v;
}

// Amounts and quantities of a few decimal places are written straight from their decimal;
// the digits are the fifteen significant ones all the same, at the edges of that short way too.
TEST(Variant, NumberTextOfShortDecimals) {
    struct Case { double v; const char* text; };
    const Case cases[] = {
        {123.45, "123.45"},         {-0.05, "-0.05"},           {0.0001, "0.0001"},
        {0.00005, "0.00005"},       {2.675, "2.675"},           {-1234567.8901, "-1234567.8901"},
        {999999999999999.0, "999999999999999"}, {1e15, "1000000000000000"}, {99999999999999.99, "100000000000000"},
        {999999999999999.9, "1000000000000000"}, {1.0 / 3, "0.333333333333333"}, {12345.6789012345, "12345.6789012345"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.v), c.text) << c.v;
}

// Found by fuzzing: the words nan and inf were read as numbers, and a member reading such a
// text as an integer cast a value no integer holds.
TEST(Variant, NumberTextsAreDigitsNotWords) {
    for (const char* text : {"nan", "NaN", " inf ", "-inf", "+infinity", "INF", "-nan(1)"}) {
        double d = 0;
        EXPECT_FALSE(ParseNumber(text, d)) << text;
        EXPECT_FALSE(Variant(text).IsNumeric()) << text;
    }
    for (const char* text : {".5", "-.5", "+1e3", " 7 "}) {
        double d = 0;
        EXPECT_TRUE(ParseNumber(text, d)) << text;
    }
}

TEST(Variant, ConversionsFollowVb) {
    EXPECT_EQ(Variant(true).ToDouble(), -1.0);
    EXPECT_EQ(Variant(" 12.5 ").ToDouble(), 12.5);
    EXPECT_EQ(Variant(2.5).ToLong(), 2);   // half to even
    EXPECT_EQ(Variant(3.5).ToLong(), 4);
    EXPECT_TRUE(Variant("TRUE").ToBool());
    EXPECT_EQ(Variant("2024-04-01").ToDate(), DateSerial(2024, 4, 1));
    EXPECT_EQ(Variant(false).ToString(), "False");
    EXPECT_EQ(Variant().ToString(), "");
    try {
        (void)Variant::Null().ToString();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 94);
    }
    try {
        (void)Variant("abc").ToDouble();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 13);
    }
    EXPECT_TRUE(Variant("1").Equals(Variant(1)));
    EXPECT_FALSE(Variant::Null().Equals(Variant::Null()));
}

TEST(BuildJSONString, TypingByKindNotContent) {
    EXPECT_EQ(BuildJSONString({}), "{}<EOF>");
    EXPECT_EQ(BuildJSONString({"Action", "Login", "Status", std::int16_t{1}, "Message", "Success"}),
              R"({"Action":"Login","Status":1,"Message":"Success"}<EOF>)");
    EXPECT_EQ(BuildJSONString({"a", "0012", "b", false, "c", std::int16_t{0}, "d", Currency{102500}, "e", 2.0}),
              R"({"a":"0012","b":false,"c":0,"d":10.25,"e":2}<EOF>)");
    EXPECT_EQ(BuildJSONString({"d", Variant::Date(DateSerial(2024, 4, 1)), "t",
                               Variant::Date(MakeDate({2024, 4, 1, 0, 0, 1})), "n", Variant::Date(0)}),
              R"({"d":"2024-04-01","t":"2024-04-01 00:00:01","n":"1899-12-30"}<EOF>)");
    // A byte and an empty value are written as text; an odd last element is not read.
    EXPECT_EQ(BuildJSONString({"b", Variant::Byte(7), "e", Variant(), "odd"}), R"({"b":"7","e":""}<EOF>)");
    EXPECT_THROW(BuildJSONString({"x", Variant::Null()}), RuntimeError);
}

TEST(BuildJSONString, IgnoresLocaleDecimalComma) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
    EXPECT_EQ(BuildJSONString({"x", 1234.5}), R"({"x":1234.5}<EOF>)");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
