#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "demo/Installation.h"
#include "platform/json/Json.h"

namespace orv {
class clsSetup;
}

namespace orv::ptest {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The demo installation of this test process (written once, small scale, removed at exit).
// Its books are written for a fixed day, not for the day the tests run: what a period holds
// changes with the day, and in the first months of a financial year the current company
// holds only a few weeks. Requests that depend on today carry a clock set to Demo().today.
const demo::InstallationInfo& Demo();
// The same installation written into another folder.
demo::InstallationInfo WriteDemo(const std::string& dir);

// Requests to a fresh request processor on the demo companies. Unless a test names them,
// the requests carry the demo's first mobile, the supervisor ADMIN and the current company.
class ProcessorTest : public ::testing::Test {
protected:
    static std::string Folder(demo::CompanyRole role = demo::CompanyRole::Current);

    // The answer text; setup, when given, is the processor's settings-and-log object, and
    // testingMode the processor's test-mode flag.
    static std::string Raw(const Fields& fields, clsSetup* setup = nullptr, bool testingMode = false);
    static JsonObject Ask(const Fields& fields, clsSetup* setup = nullptr, bool testingMode = false);
    // The rows of "Data", each as its compact JSON text.
    static std::vector<std::string> Rows(const JsonObject& answer);
    // One member of every row of "Data", as text.
    static std::vector<std::string> Members(const JsonObject& answer, const std::string& name);
    // Expects a failure answer: Action, MobileNo, Status 0 and Message, no Data; a message
    // ending in "..." is compared up to those dots.
    static void ExpectFailure(const JsonObject& answer, const std::string& message, const std::string& what);
    // A fresh copy of a demo company's data folder, for a test that changes its data.
    static std::string CopyOf(demo::CompanyRole role = demo::CompanyRole::Current);
    // A copy of the test-mode company with only the few books listed in HandBooks.cpp.
    static const std::string& HandBooks();
    // Runs Jet statements on the database of a company folder.
    static void Change(const std::string& folder, const std::vector<std::string>& jetStatements);
    // A Jet query's rows on a company folder's database, each row's fields joined by "|".
    static std::vector<std::string> Query(const std::string& folder, const std::string& jetQuery);
};

}  // namespace orv::ptest
