/*
 * Checks that a path survives being written into a Jet connection text by JetConnectionText and
 * read back by DataSourceOf, and that connection texts already in use still yield the data source
 * they did.
 */
#include <string>
#include <gtest/gtest.h>

#include "platform/db/ConnectionText.h"

using namespace orv::db;

// A path comes back whole from the connection text written for it, whatever its names hold.
TEST(ConnectionText, ThePathWrittenIsThePathRead) {
    // Every path holds something a naive split would misread: ';', '=', a second Data Source,
    // quotes, outer blanks, a Windows path with ';', or no folder at all.
    for (const std::string path : {"/data/C001/Orvandel.mdb", "/data/a;b/Orvandel.mdb", "/data/a=b/Orvandel.mdb",
                                   "/data/x;Data Source=/other/y.db;z=/Orvandel.mdb", "/data/it's \"q\";/Orvandel.mdb",
                                   " /data/C001/Orvandel.mdb ", "C:\\Data;1\\Orvandel.mdb", "Orvandel.mdb"}) {
        const std::string text = JetConnectionText(path);
        EXPECT_EQ(DataSourceOf(text), path) << text;
        EXPECT_TRUE(text.starts_with("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")) << text;
        EXPECT_TRUE(text.ends_with(";User ID=;Password=;")) << text;
        EXPECT_EQ(DataSourceOf(path), path) << "the path alone";
    }
    EXPECT_EQ(JetConnectionText("/data/C001/Orvandel.mdb"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/C001/Orvandel.mdb;User ID=;Password=;");
}

TEST(ConnectionText, ConnectionTextsAreReadAsBefore) {
    struct Case {
        std::string text, source;
    };
    // Keys ignore case and surrounding blanks, and a quoted value is unquoted with '' becoming '.
    // An unclosed quote stays part of the value, and a text with no Data Source gives empty text.
    for (const Case& c : std::initializer_list<Case>{
             {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/s/Settings.mdb;User ID=;Password=;", "/s/Settings.mdb"},
             {"provider=x; data source = /s/a b.mdb ;", "/s/a b.mdb"},
             {"Provider=x;Data Source=\"/s/a.mdb\";", "/s/a.mdb"},
             {"Provider=x;Data Source='/s/it''s.mdb'", "/s/it's.mdb"},
             {"Provider=x;Data Source=\"/s/open.mdb;", "\"/s/open.mdb"},
             {"Provider=x;User ID=;Password=;", ""},
             {"/s/plain.db", "/s/plain.db"},
         })
        EXPECT_EQ(DataSourceOf(c.text), c.source) << c.text;
}
