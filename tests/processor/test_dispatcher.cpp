#include <gtest/gtest.h>

#include "processor/clsClient.h"

using namespace orv;

namespace {

std::string Ask(const std::string& request) {
    JsonObject r;
    r.Load(request);
    clsClient client;
    return client.GetData(r);
}

}  // namespace

// Names that match no handler answer alike and echo Action and MobileNo as received.
TEST(Dispatcher, ImproperAction) {
    for (const char* action : {"Login", " DashBoard", "Dash Board", "Nothing", "", "dashboards", "Vouchers"}) {
        std::string req = std::string(R"({"Action":")") + action + R"(","MobileNo":"0091 98"})";
        EXPECT_EQ(Ask(req), std::string(R"({"Action":")") + action +
                                R"(","MobileNo":"0091 98","Status":0,"Message":"Improper Action."}<EOF>)")
            << action;
    }
    EXPECT_EQ(Ask("not json"), R"({"Action":"","MobileNo":"","Status":0,"Message":"Improper Action."}<EOF>)");
}
