#include <gtest/gtest.h>

#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"

using namespace orv;

TEST(Json, LoadReadsFirstObjectAndIgnoresTheRest) {
    JsonObject o;
    EXPECT_EQ(o.Load(R"({"Action":"Login","MobileNo":"98","N":12.50,"B":true}<EOF>)"), 1);
    EXPECT_EQ(o.StringOf("Action"), "Login");
    EXPECT_EQ(o.StringOf("N"), "12.50");  // digits as given
    EXPECT_EQ(o.IntOf("N"), 12);
    EXPECT_EQ(o.StringOf("B"), "true");
    EXPECT_TRUE(o.BoolOf("B"));
    EXPECT_EQ(o.StringOf("Missing"), "");
    EXPECT_EQ(o.HasMember("MobileNo"), 1);
    EXPECT_EQ(o.HasMember("mobileno"), 0);
}

TEST(Json, TextThatIsNoJsonGivesEmptyObject) {
    const char* bad[] = {"", "hello", "<EOF>", "{\"a\":", "[1,2]", "{\"a\":1", "\x01\x02\xff"};
    for (const char* t : bad) {
        JsonObject o;
        o.AppendString("x", "y");
        o.Load(t);
        EXPECT_EQ(o.Size(), 0) << t;
        EXPECT_EQ(o.Emit(), "{}");
    }
}

TEST(Json, HostileNestingIsRefusedAndRepeatedNamesKeepTheirPlace) {
    JsonObject o;
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(o.Load(deep), 0);
    EXPECT_EQ(o.Size(), 0);
    const std::string fine = "{\"a\":" + std::string(500, '[') + std::string(500, ']') + "}";
    EXPECT_EQ(o.Load(fine), 1);

    EXPECT_EQ(o.Load(R"({"a":1,"b":2,"a":3})"), 1);
    EXPECT_EQ(o.Emit(), R"({"a":3,"b":2})");
}

// Found by fuzzing: a number beyond an integer's range read as an integer from an array (the
// settings file's lock flag), and "nan" in a member, cast a value no integer holds.
TEST(Json, IntegersBeyondRangeAndWordsReadAsBoundsOrZero) {
    JsonObject o;
    ASSERT_EQ(o.Load(R"({"a":[9876543210,-9876543210,"nan","inf",2147483647.9],"big":9876543210,"w":"nan"})"), 1);
    JsonArray a = o.ArrayOf("a");
    EXPECT_EQ(a.IntAt(0), 2147483647);
    EXPECT_EQ(a.IntAt(1), -2147483647 - 1);
    EXPECT_EQ(a.IntAt(2), 0);
    EXPECT_EQ(a.IntAt(3), 0);
    EXPECT_EQ(a.IntAt(4), 2147483647);
    EXPECT_EQ(o.IntOf("big"), 2147483647);
    EXPECT_EQ(o.IntOf("w"), 0);
    EXPECT_FALSE(o.BoolOf("w"));
}

// Found by fuzzing: the end marker inside a text went out as it was, ending the frame early.
TEST(Json, TheEndMarkerInsideATextIsEscaped) {
    const std::string text = BuildJSONString({"Action", "<EOF>", "<eof>x", "a<EOFb <EO <<EoF>>"});
    EXPECT_EQ(text, R"({"Action":"\u003cEOF>","\u003ceof>x":"a<EOFb <EO <\u003cEoF>>"})" + std::string("<EOF>"));
    JsonObject o;
    ASSERT_EQ(o.Load(text), 1);
    EXPECT_EQ(o.StringOf("Action"), "<EOF>");
    EXPECT_EQ(o.StringOf("<eof>x"), "a<EOFb <EO <<EoF>>");
}

TEST(Json, BuildAndEmitKeepsOrder) {
    JsonObject o;
    o.AppendString("Z", "last?");
    o.AppendInt("A", 1);
    o.AppendNumber("N", "1234.50");
    o.AppendBool("F", false);
    JsonArray a = o.AppendArray("Data");
    JsonObject row = a.AddObjectAt(a.Size());
    row.AppendString("q", "a\"b\\c\r\n\t");
    EXPECT_EQ(o.Emit(), R"({"Z":"last?","A":1,"N":1234.50,"F":false,"Data":[{"q":"a\"b\\c\r\n\t"}]})");
    o.EmitCompact = false;
    EXPECT_NE(o.Emit().find("\n  \"A\": 1"), std::string::npos);

    JsonObject copy;
    copy.AppendString("first", "1");
    copy.AddArrayCopyAt(0, "Data", o.ArrayOf("Data"));
    EXPECT_EQ(copy.NameAt(0), "Data");
    row.AppendString("after", "copy");  // the copy is independent
    EXPECT_EQ(copy.ArrayOf("Data").ObjectAt(0).HasMember("after"), 0);
    EXPECT_THROW(o.ArrayOf("nope"), RuntimeError);
    o.Clear();
    EXPECT_EQ(o.Size(), 0);
}

TEST(Json, RoundTripOfUnicodeAndArrays) {
    JsonObject o;
    o.Load(R"({"Name":"Müller €","List":["a",2,{"x":null}]})");
    EXPECT_EQ(o.StringOf("Name"), "Müller €");
    JsonArray l = o.ArrayOf("List");
    EXPECT_EQ(l.Size(), 3);
    EXPECT_EQ(l.StringAt(0), "a");
    EXPECT_EQ(l.IntAt(1), 2);
    EXPECT_EQ(o.Emit(), R"({"Name":"Müller €","List":["a",2,{"x":null}]})");
}
