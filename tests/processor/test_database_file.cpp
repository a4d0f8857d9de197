// The company database a path from the company list or a request names: the file as written,
// else the one found without regard to letter case; the server's wait for a company's file and
// the opening for the request go by the same answer.
#include <gtest/gtest.h>

#include <string>

#include "platform/RuntimeError.h"
#include "platform/db/Database.h"
#include "platform/fs/Fs.h"
#include "processor/clsClient.h"
#include "tests/platform/DbFixture.h"

using namespace orv;

namespace {

// A database file that holds its own name (below the folder), to tell which file was opened.
void PutNamedFile(const dbtest::TempFolder& folder, const std::string& name) {
    const std::string path = folder.File(name);
    fs::CreateFolder(fs::ParentFolder(path));
    dbtest::WriteSqliteFile(path, "CREATE TABLE Marker (Name TEXT); INSERT INTO Marker VALUES ('" + name + "');");
}

// The name held by the file that opening path opens, or the error's number and description.
std::string Opened(const std::string& path) {
    clsClient client;
    try {
        client.OpenConnection(path);
        client.rsData.Open("SELECT Name FROM Marker", client.cnnDatabase);
        return client.rsData.Field("Name").ToString();
    } catch (const RuntimeError& e) {
        return std::to_string(e.Number()) + " " + e.Description();
    }
}

// The file DatabaseFile decides on and whether its state is that file's own, or the error.
std::string Decided(const std::string& path, bool& stateOfTheFile) {
    std::string room;
    fs::FileIdentity state;
    try {
        const std::string& file = clsClient::DatabaseFile(path, room, state);
        stateOfTheFile = state == fs::FileIdentity::Of(file);
        return file;
    } catch (const RuntimeError& e) {
        stateOfTheFile = state.Missing();
        return std::to_string(e.Number()) + " " + e.Description();
    }
}

}  // namespace

// Every kind of path, in its own folders: the file found, its state, and what the opening
// opens (or the error it gives) agree.
TEST(DatabaseFile, TheFileAsWrittenElseFoundByLetterCaseForTheWaitAndTheOpeningAlike) {
    dbtest::TempFolder folder;
    const std::string d = folder.Path().string();
    PutNamedFile(folder, "One/Orvandel.mdb");
    PutNamedFile(folder, "Both/Orvandel.mdb");  // the name as written beside its other-case twin
    PutNamedFile(folder, "Both/ORVANDEL.MDB");
    PutNamedFile(folder, "Twins/ORVANDEL.MDB");  // two matches, neither as written
    PutNamedFile(folder, "Twins/orvandel.mdb");
    PutNamedFile(folder, "Deep/Data/C002/Orvandel.mdb");
    fs::CreateFolder(d + "/Empty");
    fs::SetDriveMap({{"Q:", d}});
    const std::string twins = "75 The name 'Orvandel.mdb' in the path '" + d +
                              "/Twins/Orvandel.mdb' matches more than one entry differing only in letter case: "
                              "'ORVANDEL.MDB', 'orvandel.mdb'.";

    struct Case {
        std::string written;
        std::string file;    // what DatabaseFile decides (or its error)
        std::string opened;  // what the opening gives
    } cases[] = {
        // The name as written exists: it is the file, whatever else lies beside it.
        {d + "/One/Orvandel.mdb", d + "/One/Orvandel.mdb", "One/Orvandel.mdb"},
        {d + "/Both/Orvandel.mdb", d + "/Both/Orvandel.mdb", "Both/Orvandel.mdb"},
        {d + "/Both/ORVANDEL.MDB", d + "/Both/ORVANDEL.MDB", "Both/ORVANDEL.MDB"},
        {d + "/Twins/orvandel.mdb", d + "/Twins/orvandel.mdb", "Twins/orvandel.mdb"},
        // Only another letter case exists: the one match.
        {d + "/One/ORVANDEL.MDB", d + "/One/Orvandel.mdb", "One/Orvandel.mdb"},
        // Folders in the path in another case, and the file's name too.
        {d + "/ONE/Orvandel.mdb", d + "/One/Orvandel.mdb", "One/Orvandel.mdb"},
        {d + "/deep/DATA/c002/orvandel.MDB", d + "/Deep/Data/C002/Orvandel.mdb", "Deep/Data/C002/Orvandel.mdb"},
        {"q:\\DEEP\\data\\C002\\Orvandel.mdb", d + "/Deep/Data/C002/Orvandel.mdb", "Deep/Data/C002/Orvandel.mdb"},
        // Several matches, none as written: no guess, an error that names them.
        {d + "/Twins/Orvandel.mdb", twins, twins},
        // Nothing there: the path as written, missing.
        {d + "/Empty/Orvandel.mdb", d + "/Empty/Orvandel.mdb",
         "3024 Could not find file '" + d + "/Empty/Orvandel.mdb'."},
        {d + "/one/Other.mdb", d + "/one/Other.mdb", "3024 Could not find file '" + d + "/one/Other.mdb'."},
        {d + "/None/C002/Orvandel.mdb", d + "/None/C002/Orvandel.mdb",
         "3024 Could not find file '" + d + "/None/C002/Orvandel.mdb'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        bool stateOfTheFile = false;
        EXPECT_EQ(Decided(c.written, stateOfTheFile), c.file);
        EXPECT_TRUE(stateOfTheFile);
        EXPECT_EQ(Opened(c.written), c.opened);
    }
    fs::SetDriveMap({});
}
