#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "platform/RuntimeError.h"
#include "platform/fs/Fs.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Split.h"
#include "platform/text/Utf8.h"

using namespace orv;

TEST(Cp1252, RoundTripOfEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(cp1252::FromUtf8(cp1252::ToUtf8(all)), all);
    EXPECT_EQ(cp1252::ToUtf8("\x80\x99"), "€™");
    EXPECT_EQ(cp1252::FromUtf8("日本 ok"), "?? ok");
    // Runs of 7-bit characters (NUL among them) between other characters, broken sequences
    // and a sequence cut at the end.
    EXPECT_EQ(cp1252::FromUtf8(std::string("ab\0\xC3\xA9" "cd\xFF" "ef\xC3z\xE2\x82", 13)),
              std::string("ab\0\xE9" "cd?ef?z?", 12));
    EXPECT_EQ(cp1252::ToUtf8(std::string("a\0b\x80z\xE9", 6)), std::string("a\0b€zé", 9));
}

// The code page's table against ICU's converter: every byte to its character, and every
// character of the Basic Multilingual Plane back to its byte, "?" where the code page has none.
TEST(Cp1252, TableAgreesWithIcusConverter) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* icu = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ucnv_setFallback(icu, false);
    ucnv_setSubstChars(icu, "?", 1, &status);
    auto utf8Of = [](const UChar* units, int32_t length) {
        char utf8[8];
        int32_t size = 0;
        UErrorCode error = U_ZERO_ERROR;
        u_strToUTF8(utf8, sizeof utf8, &size, units, length, &error);
        EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        return std::string(utf8, static_cast<size_t>(size));
    };
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar unit[2];
        status = U_ZERO_ERROR;
        const int32_t units = ucnv_toUChars(icu, unit, 2, &byte, 1, &status);
        ASSERT_EQ(units, 1) << b;
        EXPECT_EQ(cp1252::ToUtf8(std::string(1, byte)), utf8Of(unit, 1)) << b;
    }
    for (UChar32 code = 1; code < 0x10000; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const UChar unit = static_cast<UChar>(code);
        char byte[4];
        status = U_ZERO_ERROR;
        // ICU drops the default-ignorable characters the code page lacks (U+034F, U+200B, ...)
        // where our conversion writes "?" as for every other character it lacks.
        if (ucnv_fromUChars(icu, byte, sizeof byte, &unit, 1, &status) == 0) byte[0] = '?';
        ASSERT_TRUE(U_SUCCESS(status)) << code;
        EXPECT_EQ(cp1252::FromUtf8(utf8Of(&unit, 1)), std::string(1, byte[0])) << code;
        EXPECT_EQ(cp1252::Holds(static_cast<std::uint32_t>(code)), byte[0] != '?' || code == '?') << code;
    }
    ucnv_close(icu);
}

// One decoding of UTF-8 for every reader of it: the strict reading of requests and the
// code page's lenient one, which reads any byte pattern and leaves the judging to its caller.
TEST(Utf8, EachCharacterDecodedOnce) {
    const struct {
        std::string bytes;
        std::size_t size;
        bool whole, wellFormed;
        std::uint32_t code;
    } cases[] = {
        {"A", 1, true, true, 'A'},
        {"\xC3\xA9", 2, true, true, 0xE9},
        {"\xE2\x82\xAC", 3, true, true, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, true, true, 0x1F600},
        {"\xC1\x81", 2, true, false, 'A'},             // overlong
        {"\xE0\x80\x80", 3, true, false, 0},          // overlong
        {"\xED\xA0\x80", 3, true, false, 0xD800},     // surrogate
        {"\xF4\x90\x80\x80", 4, true, false, 0x110000},  // beyond U+10FFFF
        {"\xC3", 2, false, false, 0},                   // cut short
        {"\xC3" "A", 2, false, false, 0},              // no continuation byte
        {"\x80", 0, false, false, 0},                   // a continuation byte alone
        {"\xF8\x88\x80\x80\x80", 0, false, false, 0},  // no lead of UTF-8
    };
    for (const auto& c : cases) {
        const Utf8Char decoded = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(decoded.size, c.size) << c.bytes;
        EXPECT_EQ(decoded.whole, c.whole) << c.bytes;
        EXPECT_EQ(decoded.WellFormed(), c.wellFormed) << c.bytes;
        if (c.whole) {
            EXPECT_EQ(decoded.code, c.code) << c.bytes;
        }
        if (c.wellFormed) {
            std::string encoded;
            AppendUtf8(encoded, c.code);
            EXPECT_EQ(encoded, c.bytes);
        }
        EXPECT_EQ(IsStrictUtf8("ab" + c.bytes), c.wellFormed) << c.bytes;
    }
    for (std::size_t from : {0, 3, 8, 9, 17})
        for (std::size_t upper : {0, 1, 7, 8, 9, 16, 20}) {
            std::string text(20, 'a');
            if (upper < text.size()) text[upper] = '\xE9';
            EXPECT_EQ(AsciiRunEnd(text, from), upper >= from && upper < text.size() ? upper : text.size()) << from << " " << upper;
        }
}

// Runs of 7-bit characters of any length, with a character of the upper half at any place.
TEST(Cp1252, RunsOfPlainCharactersEndWhereverTheUpperHalfBegins) {
    for (std::size_t k = 0; k < 20; ++k) {
        const std::string before(k, 'a'), after(19 - k, 'b');
        EXPECT_EQ(cp1252::FromUtf8(before + "é€" + after), before + "\xE9\x80" + after) << k;
        EXPECT_EQ(cp1252::ToUtf8(before + "\xE9" + after), before + "é" + after) << k;
        EXPECT_EQ(cp1252::UCase(before + "é" + after), std::string(k, 'A') + "É" + std::string(19 - k, 'B')) << k;
    }
}

// Within the text's own memory and as a count alone, the same bytes as the conversion.
TEST(Cp1252, ConversionInPlaceAndItsSize) {
    const std::string cases[] = {"",
                                 "plain ascii only",
                                 "Café Corner\r\nSuite 4 € 12",
                                 "日本 ok",
                                 std::string("ab\0\xC3\xA9" "cd\xFF" "ef\xC3z\xE2\x82", 13),
                                 std::string(40, 'a') + "é" + std::string(40, 'b') + "€"};
    for (const std::string& text : cases) {
        const std::string expected = cp1252::FromUtf8(text);
        std::string inPlace = text;
        cp1252::FromUtf8InPlace(inPlace);
        EXPECT_EQ(inPlace, expected) << text;
        EXPECT_EQ(cp1252::SizeFromUtf8(text), expected.size()) << text;
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        EXPECT_EQ(cp1252::SameInBoth(text), ascii) << text;
    }
}

TEST(Cp1252, UpperCaseOfTheCodePage) {
    EXPECT_EQ(cp1252::UCase("abc xyz 019"), "ABC XYZ 019");
    EXPECT_EQ(cp1252::UCase("éàüšœžÿ"), "ÉÀÜŠŒŽŸ");
    EXPECT_EQ(cp1252::UCase("ß÷µ"), "ß÷µ");  // no one-letter upper case in the code page
    EXPECT_EQ(cp1252::UCase("Login é"), "LOGIN É");
    EXPECT_EQ(cp1252::UCase(std::string("a\0{~", 4)), std::string("A\0{~", 4));
}

TEST(Text, SplitAtEveryDelimiter) {
    using Parts = std::vector<std::string>;
    struct Case { const char* text; const char* delimiter; Parts parts; };
    const Case cases[] = {
        {"a|b|c", "|", {"a", "b", "c"}},
        {"", "|", {""}},
        {"abc", "|", {"abc"}},
        {"|a||", "|", {"", "a", "", ""}},
        {"1.2.3.4", ".", {"1", "2", "3", "4"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
        {"a|b", "", {"a|b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitAt(c.text, c.delimiter), c.parts) << c.text;
}

TEST(Fs, FilesFoldersAndPaths) {
    auto dir = std::filesystem::temp_directory_path() / ("orv_fs_" + std::to_string(::getpid()));
    std::string d = dir.string();
    fs::CreateFolder(d + "/a/b");
    EXPECT_TRUE(fs::FolderExists(d + "/a/b"));
    std::string f = d + "/a/t.txt";
    fs::WriteText(f, "Müller\r\n");
    EXPECT_EQ(fs::ReadBytes(f), "M\xFCller\r\n");
    fs::AppendText(f, "x");
    EXPECT_EQ(fs::ReadText(f), "Müller\r\nx");
    fs::ReplaceAtomic(f, "new");
    EXPECT_EQ(fs::ReadText(f), "new");
    fs::CopyFile(f, d + "/a/c.txt");
    EXPECT_THROW(fs::CopyFile(f, d + "/a/c.txt"), RuntimeError);
    EXPECT_THROW(fs::ReadText(d + "/none"), RuntimeError);
    EXPECT_EQ(fs::ParentFolder("D:\\Kestrovale\\OrvandelMobileClient"), "D:\\Kestrovale");
    EXPECT_EQ(fs::ParentFolder("/opt/x/y"), "/opt/x");
    fs::SetDriveMap({{"d:", "/srv/data"}});
    EXPECT_EQ(fs::LocalPath("D:\\Data\\Comp1"), "/srv/data/Data/Comp1");
    EXPECT_EQ(fs::LocalPath("d:"), "/srv/data");
    EXPECT_EQ(fs::LocalPath("E:\\Data"), "E:/Data");  // a drive the map does not know
    fs::SetDriveMap({});
    EXPECT_EQ(fs::LocalPath("D:\\Data\\Comp1"), "D:/Data/Comp1");
    std::filesystem::remove_all(dir);
}

// The file stays open between lines, yet every line lands in the file the path names when
// it is written: one deleted or replaced meanwhile is followed, another path switches over.
TEST(Fs, AppendFileFollowsThePath) {
    auto dir = std::filesystem::temp_directory_path() / ("orv_append_" + std::to_string(::getpid()));
    const std::string d = dir.string();
    fs::CreateFolder(d);
    const std::string f = d + "/run.txt", g = d + "/next.txt";
    fs::AppendFile file{std::chrono::milliseconds(0)};  // checked at every line
    file.Append(f, "one é\r\n");
    file.Append(f, "two\r\n");
    EXPECT_EQ(fs::ReadBytes(f), "one \xE9\r\ntwo\r\n");
    std::filesystem::remove(f);
    file.Append(f, "after delete\r\n");
    EXPECT_EQ(fs::ReadText(f), "after delete\r\n");
    fs::ReplaceAtomic(f, "replaced\r\n");
    file.Append(f, "after replace\r\n");
    EXPECT_EQ(fs::ReadText(f), "replaced\r\nafter replace\r\n");
    file.Append(g, "other\r\n");
    EXPECT_EQ(fs::ReadText(g), "other\r\n");
    EXPECT_EQ(fs::ReadText(f), "replaced\r\nafter replace\r\n");
    std::filesystem::remove_all(dir);
    EXPECT_THROW(file.Append(f, "no folder\r\n"), RuntimeError);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// Held lines wait in memory, in order, until the last hold ends; a line for another path sends
// the held ones to their own file first; past 64 KB they go out without waiting.
TEST(Fs, AppendFileHeldLinesGoOutTogether) {
    auto dir = std::filesystem::temp_directory_path() / ("orv_held_" + std::to_string(::getpid()));
    const std::string d = dir.string();
    fs::CreateFolder(d);
    const std::string f = d + "/run.txt", g = d + "/next.txt";
    fs::AppendFile file;
    file.Hold();
    file.Hold();
    file.Append(f, "one é\r\n");
    file.Append(f, "two\r\n");
    file.Release();
    EXPECT_FALSE(std::filesystem::exists(f));
    file.Release();
    EXPECT_EQ(fs::ReadBytes(f), "one \xE9\r\ntwo\r\n");
    file.Append(f, "unheld\r\n");
    EXPECT_EQ(fs::ReadText(f), "one é\r\ntwo\r\nunheld\r\n");

    file.Hold();
    file.Append(f, "last of f\r\n");
    file.Append(g, "first of g\r\n");
    EXPECT_EQ(fs::ReadText(f), "one é\r\ntwo\r\nunheld\r\nlast of f\r\n");
    EXPECT_FALSE(std::filesystem::exists(g));
    const std::string line(1000, 'x');
    for (int i = 0; i < 70; ++i) file.Append(g, line);
    EXPECT_GE(std::filesystem::file_size(g), 64u * 1024);
    file.Release();
    EXPECT_EQ(std::filesystem::file_size(g), 12u + 70u * 1000u);
    file.Release();  // more releases than holds change nothing
    file.Append(g, "!");
    EXPECT_EQ(std::filesystem::file_size(g), 12u + 70u * 1000u + 1u);

    // Held lines that cannot be written are reported when they are let go.
    std::filesystem::remove_all(dir);
    file.Hold();
    file.Append(f, "no folder\r\n");
    EXPECT_THROW(file.Release(), RuntimeError);
}

// A line may come in pieces; lines that could not be written are gone, not written again
// with the next ones.
TEST(Fs, AppendFileTakesALineInPiecesAndForgetsLinesItCouldNotWrite) {
    auto dir = std::filesystem::temp_directory_path() / ("orv_pieces_" + std::to_string(::getpid()));
    const std::string d = dir.string();
    const std::string f = d + "/run.txt";
    fs::AppendFile file;
    file.Hold();
    file.Append(f, "lost\r\n");
    EXPECT_THROW(file.Release(), RuntimeError);  // no folder yet
    fs::CreateFolder(d);
    file.Append(f, {"unheld ", "\xC3\xA9", "\r\n"});
    file.Hold();
    file.Append(f, {"held", "", " \xE2\x82\xAC\r\n"});
    file.Release();
    EXPECT_EQ(fs::ReadBytes(f), "unheld \xE9\r\nheld \x80\r\n");
    std::filesystem::remove_all(dir);
}

// Each piece of a line becomes the code page's bytes as it is, also one that ends inside a
// character (a cut line) or holds one the code page has not.
TEST(Fs, AppendFileConvertsEachPieceAsItIs) {
    struct Case {
        std::string_view a, b, c;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain ", "7-bit", "\r\n", "plain 7-bit\r\n"},
        {"caf\xC3\xA9", " ", "\xE2\x82\xAC\r\n", "caf\xE9 \x80\r\n"},
        {"cut \xE2\x82", "\xAC", "\r\n", "cut ??\r\n"},
        {"cut \xC3", "x", "\r\n", "cut ?x\r\n"},
        {"\xF0\x9F\x98\x80", "", "\r\n", "?\r\n"},
    };
    auto dir = std::filesystem::temp_directory_path() / ("orv_each_" + std::to_string(::getpid()));
    fs::CreateFolder(dir.string());
    int n = 0;
    for (const Case& c : cases) {
        const std::string f = dir.string() + "/" + std::to_string(n++) + ".txt";
        fs::AppendFile file;
        file.Append(f, {c.a, c.b, c.c});
        EXPECT_EQ(fs::ReadBytes(f), c.bytes) << c.a << c.b;
    }
    std::filesystem::remove_all(dir);
}

// Paths from the package or a request open whatever their letter case, one folder at a time.
TEST(Fs, PackagePathIgnoresLetterCase) {
    auto dir = std::filesystem::temp_directory_path() / ("orv_case_" + std::to_string(::getpid()));
    const std::string d = dir.string();
    fs::CreateFolder(d + "/Data/C002");
    fs::WriteText(d + "/Data/C002/Orvandel.mdb", "x");
    fs::CreateFolder(d + "/Café North");
    fs::CreateFolder(d + "/Pair/Ab");
    fs::CreateFolder(d + "/Pair/aB");
    fs::CreateFolder(d + "/Pair/ab/z");  // the name as written wins over its other-case twins
    fs::SetDriveMap({{"Q:", d}});

    struct Case {
        std::string written, opened;
    } cases[] = {
        {d + "/Data/C002/Orvandel.mdb", d + "/Data/C002/Orvandel.mdb"},   // exact
        {d + "/data/c002/ORVANDEL.MDB", d + "/Data/C002/Orvandel.mdb"},   // other case
        {d + "/DATA/C002/", d + "/Data/C002/"},                           // a folder
        {d + "/CAFÉ NORTH", d + "/Café North"},                           // accented letters
        {d + "/data/C003/Orvandel.mdb", d + "/data/C003/Orvandel.mdb"},   // missing middle folder: as written
        {d + "/data/c002/Other.mdb", d + "/data/c002/Other.mdb"},         // missing file: as written
        {"q:\\DATA\\c002\\orvandel.mdb", d + "/Data/C002/Orvandel.mdb"},  // drive-mapped Windows path
        {d + "/Pair/ab/Z", d + "/Pair/ab/z"},
    };
    for (const Case& c : cases) EXPECT_EQ(fs::PackagePath(c.written), c.opened) << c.written;

    // Two entries that differ only in case: no guess, an error that names both.
    try {
        fs::PackagePath(d + "/pair/AB/x");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 75);
        EXPECT_NE(e.Description().find("'AB'"), std::string::npos) << e.Description();
        EXPECT_NE(e.Description().find("'Ab', 'aB', 'ab'"), std::string::npos) << e.Description();
    }
    fs::SetDriveMap({});
    std::filesystem::remove_all(dir);
}

// A file is read whole whatever its size, also at and around the sizes where reading it in
// pieces would part it, and a package's file whatever the letter case it is named in.
TEST(Fs, FilesReadWholeAtEverySize) {
    auto dir = std::filesystem::temp_directory_path() / ("orv_sizes_" + std::to_string(::getpid()));
    const std::string d = dir.string();
    fs::CreateFolder(d + "/Sub");
    for (const size_t size : {0, 1, 16383, 16384, 16385, 32769, 200001}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'a');
        for (size_t i = 0; i < size; i += 997) bytes[i] = static_cast<char>(0xE9);
        if (size > 0) bytes.back() = static_cast<char>(0x80);
        std::FILE* f = std::fopen((d + "/Sub/List.txt").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        EXPECT_EQ(fs::ReadBytes(d + "/Sub/List.txt"), bytes);
        EXPECT_EQ(fs::ReadPackageText(d + "/Sub/List.txt"), cp1252::ToUtf8(bytes));
        EXPECT_EQ(fs::ReadPackageText(d + "/SUB/list.TXT"), cp1252::ToUtf8(bytes));
    }
    try {
        fs::ReadPackageText(d + "/sub/Missing.txt");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 53);
        EXPECT_EQ(e.Description(), "File not found: " + d + "/sub/Missing.txt");
    }
    std::filesystem::remove_all(dir);
}

// A file that opens but whose read fails raises error 57 from every reader, instead of passing
// for an empty or cut text. The process's own memory file fails so at its first byte (page 0
// is never mapped); a folder in a file's place still reads as no text.
TEST(Fs, AReadThatFailsIsAnErrorNotTheEnd) {
    const std::string unreadable = "/proc/self/mem";
    const struct {
        const char* reader;
        std::string (*read)(const std::string&);
    } readers[] = {{"ReadBytes", fs::ReadBytes}, {"ReadText", fs::ReadText}, {"ReadPackageText", fs::ReadPackageText}};
    auto dir = std::filesystem::temp_directory_path() / ("orv_readfail_" + std::to_string(::getpid()));
    const std::string d = dir.string();
    fs::CreateFolder(d + "/List.txt");
    for (const auto& r : readers) {
        try {
            r.read(unreadable);
            ADD_FAILURE() << r.reader << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), 57) << r.reader;
            EXPECT_EQ(e.Description(), "Device I/O error: " + unreadable) << r.reader;
        }
        EXPECT_EQ(r.read(d + "/List.txt"), "") << r.reader;
    }
    std::filesystem::remove_all(dir);
}
