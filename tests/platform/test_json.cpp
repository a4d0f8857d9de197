#include <gtest/gtest.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"

using namespace orv;

// Indenting while reading gives the very text of reading into a tree and emitting it indented,
// whatever the text: nesting, empty members, escapes, UTF-8 and invalid bytes, number digits
// (also beyond a double), repeated names (first place, last value; also past the first few
// members, and spelt with an escape), the deepest nesting read and one level more, blanks,
// malformed text, no JSON at all, text around the first object.
TEST(Json, IndentingWhileReadingGivesTheTreesText) {
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    auto nested = [](int levels) { return "{\"n\":" + std::string(levels, '[') + std::string(levels, ']') + "}"; };
    std::string many = "{";
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    const std::string cases[] = {
        many + "\"k30\":\"again\"}",
        many + "\"k40\":{\"k1\":1}}",
        nested(511),
        nested(512),
        R"({"a":1,"\u0061":2,"b":3})",
        R"({"\u0041":{"a":{"a":1}},"b":[{"a":1},{"a":2}]})",
        "{\"Name\":\"M\xc3\xbcller \xe2\x82\xb9 5\",\"\xc3\x9c\":\"C1 \xc2\x85 end\"}",
        "{\"bad\":\"\xff\"}",
        "{\"raw\":\"line\nbreak\"}",
        R"({"n":[-0,-0.0,0.5,1e5,-12.50E+3,1234567890123456789,12345678901234567890,-9223372036854775809,1E400]})",
        R"({"n":1E400})",
        " \t{ \"a\" : [ 1 , { } , [ ] ] ,\r\n\"b\"\n:\n\"c\" } trailing",
        R"({"a":truex})",
        R"({"a":tru})",
        R"({"a" 1})",
        R"({"a":1,})",
        R"({"a":[1,]})",
        R"({"a":01})",
        R"({"a":1 "b":2})",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        R"({"a":"\ud800"})",
        R"({"a":"abc)",
        R"({"a":"x\)",
        R"({"Action":"Login","MobileNo":"98","N":12.50,"B":true,"Z":null}<EOF>)",
        R"({"Data":[{"VNo":"CR/1","Dr":-0.5,"Big":123456789012345678901234},{},[],[[1,2],[]]],"E":{}})",
        R"({"T":"tab\there \"quoted\" back\\slash <EOF> \u00e9\u20ac \ud83d\ude00","\u0001":"\u001f"})",
        R"({"a":1,"b":{"c":2},"a":{"d":[3]}})",
        R"({"x":{"y":1,"y":2},"z":[{"k":1,"k":2}]})",
        R"(noise before {"first":1} {"second":2})",
        "{\"deep\":" + deep + "}",
        R"({"cut":[1,2)",
        R"({})",
        "",
        "5",
        "[1,2]",
    };
    for (const std::string& text : cases) {
        JsonObject tree;
        tree.EmitCompact = false;
        tree.Load(text);
        EXPECT_EQ(IndentFirstObject(text), tree.Emit()) << text.substr(0, 80);
    }
}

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

// TextOf reads a member in place where StringOf copies it: the two agree on every kind.
TEST(Json, TextOfGivesWhatStringOfGives) {
    JsonObject o;
    ASSERT_EQ(o.Load(R"({"S":"Müller","E":"","N":-12.50e3,"Big":12345678901234567890,"T":true,"F":false,)"
                     R"("Z":null,"O":{"a":[1,"x"]},"A":[],"Q":"a\"b\u0001<EOF>"})"),
              1);
    for (const char* name : {"S", "E", "N", "Big", "T", "F", "Z", "O", "A", "Q", "Missing", "s"}) {
        std::string spill;
        EXPECT_EQ(o.TextOf(name, spill), o.StringOf(name)) << name;
    }
    std::string spill;
    EXPECT_EQ(o.TextOf("O", spill), R"({"a":[1,"x"]})");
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

// What the reader takes from a request: strict JSON, numbers as written (an integer's "-0"
// reads 0; an integer beyond 64 bits stays as written; beyond a double's range refused),
// strings as well-formed UTF-8 with their escapes and surrogate pairs, nesting to its bound.
TEST(Json, ReadsStrictJsonNumbersAndCharactersAsWritten) {
    const std::string refused = "<refused>";
    const struct {
        std::string text, v;
    } cases[] = {
        {R"({"v":-0})", "0"},
        {R"({"v":-0.0})", "-0.0"},
        {R"({"v":18446744073709551615})", "18446744073709551615"},
        {R"({"v":18446744073709551616})", "18446744073709551616"},
        {R"({"v":-9223372036854775809})", "-9223372036854775809"},
        {R"({"v":1E+2})", "1E+2"},
        {R"({"v":1e-400})", "1e-400"},
        {R"({"v":1e400})", refused},
        {"{\"v\":1" + std::string(400, '0') + "}", refused},
        {R"({"v":01})", refused},
        {R"({"v":1.})", refused},
        {R"({"v":.5})", refused},
        {R"({"v":+1})", refused},
        {R"({"v":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
        {R"({"v":"\u00e9\/\b\f\n\r\t\"\\"})", "\xC3\xA9/\b\f\n\r\t\"\\"},
        {R"({"v":"\u0000"})", std::string(1, '\0')},
        {R"({"v":"\ud83d"})", refused},
        {R"({"v":"\ude00"})", refused},
        {R"({"v":"\ud83d\u0041"})", refused},
        {R"({"v":"\q"})", refused},
        {"{\"v\":\"\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}", "\x7F\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"{\"v\":\"\x1F\"}", refused},
        {"{\"v\":\"\xC0\xAF\"}", refused},
        {"{\"v\":\"\xED\xA0\x80\"}", refused},
        {"{\"v\":\"\xF4\x90\x80\x80\"}", refused},
        {"{\"v\":\"\xE9\"}", refused},
        {R"({"v":null})", ""},
        {R"({"v":nul})", refused},
        {R"({"v":tru})", refused},
        {R"( {"v" : [ true , false ] } trailing)", "[true,false]"},
        {R"({"v":1,})", refused},
        {R"({"v":1 "w":2})", refused},
        {"{\"v\":" + std::string(511, '[') + std::string(511, ']') + "}", std::string(511, '[') + std::string(511, ']')},
        {"{\"v\":" + std::string(512, '[') + std::string(512, ']') + "}", refused},
    };
    for (const auto& c : cases) {
        JsonObject o;
        const int loaded = o.Load(c.text);
        EXPECT_EQ(loaded ? o.StringOf("v") : refused, c.v) << c.text.substr(0, 60);
    }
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

// A character, well formed or not, found wherever it stands in a run of plain letters: before,
// inside and after each eight-byte stretch.
TEST(Json, StrictUtf8WhereverTheCharacterStands) {
    const std::pair<std::string, bool> characters[] = {
        {"\xC3\xA9", true},  {"\xF0\x9F\x98\x80", true}, {"\xC3", false},        {"\xED\xA0\x80", false},
        {"\xFF", false},      {"\xC0\xAF", false},        {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},
    };
    for (const auto& [character, valid] : characters)
        for (size_t at = 0; at <= 20; ++at) {
            std::string text(20, 'a');
            text.insert(at, character);
            EXPECT_EQ(IsStrictUtf8(text), valid) << at << " " << text;
            EXPECT_EQ(IsStrictUtf8(text.substr(0, at + character.size())), valid) << at;
        }
    EXPECT_TRUE(IsStrictUtf8(std::string(20, 'a')));
}

// A text is read eight plain bytes at a time: a byte that needs a look is met wherever it
// stands in those eight, in texts of ASCII and of two-byte characters, and a text that runs to
// the end without its closing quote is refused at every length.
TEST(Json, EveryByteOfATextIsLookedAtWhereverItStands) {
    const struct {
        std::string written, read;  // read empty: the text is refused
    } specials[] = {
        {"\x01", ""}, {"\x1f", ""}, {"\x7f", "\x7f"}, {"\xff", ""}, {"\x80", ""}, {"\xc3\xa9", "\xc3\xa9"},
        {"\xed\xa0\x80", ""}, {"\\n", "\n"}, {"\\\"", "\""}, {"\\\\", "\\"}, {"\\u00e9", "\xc3\xa9"}, {"\\q", ""},
    };
    for (const std::string& unit : {std::string("a"), std::string("\xc3\xa9")})
        for (size_t count : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33}) {
            std::string base;
            for (size_t i = 0; i < count; ++i) base += unit;
            for (const auto& [written, read] : specials)
                for (size_t at = 0; at <= base.size(); at += unit.size()) {
                    std::string text = base, value = base;
                    text.insert(at, written);
                    value.insert(at, read);
                    JsonObject o;
                    const int loaded = o.Load("{\"v\":\"" + text + "\"}");
                    ASSERT_EQ(loaded, read.empty() ? 0 : 1) << count << " at " << at << ": " << text;
                    if (loaded) {
                        ASSERT_EQ(o.StringOf("v"), value) << count << " at " << at;
                    }
                }
            JsonObject whole, unclosed;
            ASSERT_EQ(whole.Load("{\"v\":\"" + base + "\"}"), 1);
            EXPECT_EQ(whole.StringOf("v"), base);
            EXPECT_EQ(unclosed.Load("{\"v\":\"" + base), 0) << count;
        }
}

// An answer's header written as members stands as reading its text back gives it, byte for
// byte, wherever the writer says so: also escapes and numbers of every kind. A repeated name
// (first place, last value), texts that are no UTF-8 and digits that JSON reads otherwise must
// go through the text.
TEST(Json, HeaderPairsWrittenAsTheirTextLoads) {
    struct Case {
        std::vector<Variant> pairs;
        bool asIs;
    };
    const std::vector<Case> cases = {
        {{"Action", "Document", "MobileNo", "98", "Status", 1, "Message", "Success"}, true},
        {{"A", "x", "B", true, "A", 2.5, "C", Variant(std::int16_t{-7})}, false},
        {{"T", "tab\there \"q\" <EOF> \xC2\x85 \xC3\xA9 \xF0\x9F\x98\x80 \x01", "D", Variant::Date(45000.5)}, true},
        {{"N", 1e21, "S", Variant::Single(0.1f), "Neg", -0.0, "Cur", Variant(Currency::FromDouble(-12.5)), "Byte", Variant::Byte(7), "Empty", Variant()}, true},
        {{"Bad", std::string("\xE9t\xE9"), "Next", 1}, false},
        {{"Surrogate", std::string("\xED\xA0\x80")}, false},
        {{std::string("\xE9"), 1}, false},
        {{"Odd"}, true},
        {{}, true},
    };
    for (const auto& c : cases) {
        JsonObject loaded;
        loaded.Load(std::string(WithoutEOFMarker(BuildJSONString(c.pairs))));
        JsonObjectWriter written;
        written.AppendString("stale", "member");
        written.Clear();
        EXPECT_EQ(WriteJSONPairs(written, c.pairs), c.asIs) << BuildJSONString(c.pairs);
        if (c.asIs) {
            EXPECT_EQ(written.Text(), loaded.Emit()) << BuildJSONString(c.pairs);
        }
    }
    JsonObjectWriter written;
    EXPECT_THROW(WriteJSONPairs(written, {"Null", Variant::Null()}), RuntimeError);
}

// A Double's fifteen digits at the top of the range round past the largest double; in an
// answer such a number is written one unit of its last digit lower, so that it reads back as
// a finite number. Every other number, and the number text elsewhere (SQL), stay as they are.
TEST(Json, DoublesAtTheTopOfTheRangeReadBackAsFinite) {
    const double largest = std::numeric_limits<double>::max();
    const struct {
        Variant value;
        std::string written;
    } cases[] = {
        {largest, "1.79769313486231E+308"},
        {-largest, "-1.79769313486231E+308"},
        {std::nextafter(1.797693134862315e308, largest), "1.79769313486231E+308"},
        {1.79769313486231e308, "1.79769313486231E+308"},
        {1e308, "1E+308"},
        {1.2345678901234567, "1.23456789012346"},
        {Variant::Single(std::numeric_limits<float>::max()), "3.402823E+38"},
        {Variant(Currency::FromDouble(-12.5)), "-12.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildJSONString({"N", c.value}), R"({"N":)" + c.written + "}<EOF>") << c.written;
        EXPECT_TRUE(std::isfinite(std::strtod(c.written.c_str(), nullptr))) << c.written;
        JsonObject read;
        EXPECT_EQ(read.Load(BuildJSONString({"N", c.value})), 1) << c.written;
    }
    EXPECT_EQ(Variant(largest).NumberText(), "1.79769313486232E+308");
}

TEST(Json, TheEndMarkerIsCutOnlyFromTheEnd) {
    EXPECT_EQ(WithoutEOFMarker(BuildJSONString({"Status", 1})), R"({"Status":1})");
    EXPECT_EQ(WithoutEOFMarker("<EOF>{}"), "<EOF>{}");
    EXPECT_EQ(WithoutEOFMarker("{}"), "{}");
    EXPECT_EQ(WithoutEOFMarker("EOF>"), "EOF>");
    EXPECT_EQ(WithoutEOFMarker(""), "");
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

// Rows written as text and rows built as nodes: the same text in both forms, with texts
// that need escapes, end markers in any case, 8-bit and UTF-8 bytes, and number digits kept.
namespace {

// A list member of n objects: as nodes, or as the text of objects that a writer wrote.
void AppendList(JsonObject& row, const char* name, int n) {
    JsonArray list = row.AppendArray(name);
    for (int i = 0; i < n; ++i) {
        JsonObject item = list.AddObjectAt(i);
        item.AppendInt("Sno", i);
        item.AppendString("Nm", "<EOF> \"q\"");
    }
}
void AppendList(JsonObjectWriter& row, const char* name, int n) {
    JsonObjectWriter item;
    std::string objects;
    for (int i = 0; i < n; ++i) {
        item.AppendInt("Sno", i);
        item.AppendString("Nm", "<EOF> \"q\"");
        item.AppendObjectTo(objects);
    }
    row.AppendObjects(JsonName(name), objects);
}

}  // namespace

TEST(Json, WrittenRowsEmitAsBuiltRows) {
    struct Member {
        const char* name;
        char kind;  // s: text, n: number digits, i: integer, b: flag, l: list of that many objects
        std::string value;
    };
    const std::vector<std::vector<Member>> rows = {
        {{"Narr", 's', "a\"b\\c\r\n\t\x01\x1f end"}, {"Amt", 'n', "-1234.5"}, {"DocYr", 'i', "2024"}, {"IsLoc", 'b', "1"},
         {"Schs", 'l', "2"}},
        {{"Narr", 's', "<EOF> and <eof> and <EoF"}, {"Amt", 'n', "1E+30"}, {"DocYr", 'i', "-2147483648"}, {"IsLoc", 'b', ""},
         {"Adjs", 'l', "0"}},
        {{"Narr", 's', "M\xfcller \x80 \xc3\xa9t\xc3\xa9 \xe2\x82\xac"}, {"Amt", 'n', "0"}, {"DocYr", 'i', "0"}, {"IsLoc", 'b', ""}},
        {{"Na\"me", 's', ""}, {"", 'n', "0.000001"}},
        {},
    };
    auto add = [](auto& row, const Member& m) {
        switch (m.kind) {
        case 's': row.AppendString(m.name, m.value); break;
        case 'n': row.AppendNumber(m.name, m.value); break;
        case 'i': row.AppendInt(m.name, std::stoll(m.value)); break;
        case 'l': AppendList(row, m.name, std::stoi(m.value)); break;
        default: row.AppendBool(m.name, !m.value.empty()); break;
        }
    };
    // Built: every row a node. Written: every row written as text.
    JsonObject built, written;
    built.AppendString("Action", "AccountLedger");
    written.AppendString("Action", "AccountLedger");
    JsonArray b = built.AppendArray("Data"), w = written.AppendArray("Data");
    JsonObjectWriter writer;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t r = 0; r < rows.size(); ++r) {
            JsonObject node = b.AddObjectAt(b.Size());
            for (const Member& member : rows[r]) add(node, member);
            for (const Member& member : rows[r]) add(writer, member);
            w.AddWrittenObject(writer);
        }
    built.AppendInt("After", 1);
    written.AppendInt("After", 1);
    ASSERT_EQ(w.Size(), b.Size());
    EXPECT_EQ(written.Emit(), built.Emit());
    EXPECT_NE(written.Emit().find(R"("\u003cEOF> and \u003ceof> and <EoF")"), std::string::npos);

    // A copy gives the rows as built; an empty writer writes {}.
    JsonObject copy;
    copy.AddArrayCopyAt(0, "Data", w);
    EXPECT_EQ(copy.Emit(), R"({"Data":)" + b.Emit() + "}");
    w.AddWrittenObject(writer);
    b.AddObjectAt(b.Size());
    EXPECT_EQ(written.Emit(), built.Emit());
    // Written rows are emitted only, never read back by position.
    EXPECT_THROW(w.ObjectAt(0), RuntimeError);
    EXPECT_EQ(w.StringAt(0), "");
}

// Texts are scanned eight bytes at a time for bytes that need an escape: each such byte at
// every place of texts on both sides of the word and length bounds, among bytes of the 8-bit
// range and C1 control characters (U+0080 to U+009F, escaped too), against a byte-by-byte
// escaping written here.
TEST(Json, EveryByteThatNeedsAnEscapeIsFoundWhereverItStands) {
    auto expected = [](const std::string& s) {
        std::string out = "\"";
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            static const std::map<char, const char*> letters = {{'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"},
                                                                {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"},
                                                                {'\t', "\\t"}};
            std::string upper = s.substr(i, 5);
            for (char& u : upper) u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
            const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
            if (letters.count(static_cast<char>(c))) out += letters.at(static_cast<char>(c));
            else if (c < 0x20 || (c == '<' && upper == "<EOF>")) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // a C1 control character
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", next);
                out += buf;
                ++i;
            } else out += static_cast<char>(c);
        }
        return out + "\"";
    };
    const std::string fillers[] = {"abcdefgh", "\x80\xff\xa0\x9f\xc3\xa9\x7f ", "<<EO<EOF", "\xc2\x81\xc2\xa0\xc2\x9d\xc2"};
    const char specials[] = {'"', '\\', '\n', '\x01', '\x1f', '<'};
    JsonName name("T"), longName("Member name of 2 words");
    for (const std::string& filler : fillers)
        for (size_t length : {0, 1, 7, 8, 9, 12, 15, 16, 17, 63, 64, 65, 80, 300}) {
            std::string base;
            while (base.size() < length) base += filler;
            base.resize(length);
            for (char special : specials)
                for (size_t at = 0; at <= length; ++at) {
                    std::string text = base;
                    if (at < length) text[at] = special;
                    if (special == '<' && at + 5 <= length) text.replace(at, 5, "<eOf>");
                    JsonObjectWriter writer;
                    writer.AppendString(name, text);
                    writer.AppendString("U", text);
                    writer.AppendString(longName, text);
                    JsonObject one;
                    JsonArray rows = one.AppendArray("R");
                    rows.AddWrittenObject(writer);
                    const std::string quoted = expected(text);
                    ASSERT_EQ(one.Emit(), R"({"R":[{"T":)" + quoted + R"(,"U":)" + quoted +
                                              R"(,"Member name of 2 words":)" + quoted + "}]}")
                        << "length " << length << ", byte " << int(special) << " at " << at;
                    // What reads as UTF-8 reads back as it was written.
                    JsonObject read;
                    ASSERT_EQ(read.Load(one.Emit()), IsStrictUtf8(text) ? 1 : 0);
                    if (IsStrictUtf8(text)) {
                        ASSERT_EQ(read.ArrayOf("R").ObjectAt(0).StringOf("T"), text);
                    }
                }
        }
}

// An answer made of a written header and the members of an object gives the text of one
// object holding them all, whatever its members are.
TEST(Json, AnswerAfterWrittenHeaderIsTheWholeObject) {
    struct Case {
        bool header;
        std::vector<std::pair<std::string, int>> arrays;  // name, rows written (-1: one row as a node)
        bool text = false;                                 // a text member last
    };
    const Case cases[] = {
        {true, {}},
        {false, {}},
        {true, {{"Data", 3}}},
        {false, {{"Data", 1}}},
        {true, {{"Data", 0}}},
        {false, {{"Document", 2}, {"Products", 0}, {"Calculation", 4}}},
        {true, {{"Na\"me<EOF>", 2}}},
        {true, {{"Data", 2}, {"Nodes", -1}}},
        {false, {{"Data", 2}}, true},
        {true, {{"Data", 60}}},  // rows past their first room
    };
    for (const Case& c : cases) {
        JsonObject whole, rest;
        JsonObjectWriter head;
        if (c.header) {
            whole.AppendString("Action", "X");
            whole.AppendInt("Status", 1);
            head.AppendString("Action", "X");
            head.AppendInt("Status", 1);
        }
        JsonObjectWriter row;
        for (const auto& [name, rows] : c.arrays) {
            JsonArray w = whole.AppendArray(name), r = rest.AppendArray(name);
            for (int i = 0; i < (rows < 0 ? 1 : rows); ++i) {
                w.AddObjectAt(w.Size()).AppendString("Nm", "row \"" + std::to_string(i));
                if (rows < 0) {
                    r.AddObjectAt(r.Size()).AppendString("Nm", "row \"" + std::to_string(i));
                    continue;
                }
                row.AppendString("Nm", "row \"" + std::to_string(i));
                r.AddWrittenObject(row);
            }
        }
        if (c.text) {
            whole.AppendString("Last", "t");
            rest.AppendString("Last", "t");
        }
        EXPECT_EQ(EmitJsonAfter(head, *rest.Node(), "<EOF>"), whole.Emit() + "<EOF>") << whole.Emit();
    }
}

// Written rows of a large answer: the answer and its count stay those of rows built as nodes,
// and the answer after a header is the whole object, written in the rows' own room or not.
TEST(Json, ManyWrittenRowsEmitAsBuiltRows) {
    JsonObject built, written;
    JsonArray b = built.AppendArray("Data"), w = written.AppendArray("Data");
    JsonObjectWriter writer;
    const std::string filler(100, 'x');
    const int count = 12000;  // about 1.3 MB of rows
    for (int i = 0; i < count; ++i) {
        JsonObject row = b.AddObjectAt(b.Size());
        row.AppendInt("N", i);
        row.AppendString("F", filler);
        writer.AppendInt("N", i);
        writer.AppendString("F", filler);
        w.AddWrittenObject(writer);
    }
    ASSERT_EQ(w.Size(), count);
    EXPECT_EQ(written.Emit(), built.Emit());
    JsonObjectWriter head;
    head.AppendString("Action", "X");
    for (size_t spare : {0, 1 << 22}) {  // no room for the head, and room for it
        JsonObject answer;
        answer.AddArrayCopyAt(0, "Data", w);
        std::string& rows = answer.ArrayOf("Data").Node()->text;
        rows.shrink_to_fit();
        rows.reserve(rows.size() + spare);
        EXPECT_EQ(EmitJsonAfter(head, *answer.Node(), "<EOF>"), R"({"Action":"X",)" + built.Emit().substr(1) + "<EOF>");
    }
}
