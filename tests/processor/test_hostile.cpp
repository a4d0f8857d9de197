// Request values that try to break out of their SQL literal, fill placeholders, act as
// wildcards, overflow or leave ASCII: each gets an ordinary answer.
#include "ProcessorFixture.h"

#include <cctype>

using namespace orv;
using namespace orv::ptest;

namespace {

using Texts = std::vector<std::string>;

const Texts& HostileValues() {
    static const Texts values = {
        "O'Brien", "'", "''", "x' OR '1'='1", "'; DROP TABLE FaItemMaster; --", "@pStateCode", "@pItemCode'",
        "%", "_", "[", "a\\b\"c", "\t\r\n", "Müller Ümit €", "日本語", std::string(100000, 'x'),
        std::string(20000, '\''),
    };
    return values;
}

// A request with one hostile member, and whether the answer is a success or a refusal by a
// step (never a run-time error of the handler's own SQL).
struct Probe {
    Fields request;
    const char* member;
    const char* stepMessage;  // "" for a success
};

}  // namespace

TEST_F(ProcessorTest, HostileValuesGiveOrdinaryAnswers) {
    const Probe probes[] = {
        {{{"Action", "BranchList"}}, "Initials", ""},
        {{{"Action", "StoreList"}}, "Initials", ""},
        {{{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}}, "Initials", ""},
        {{{"Action", "PartyList"}, {"FieldName", "PartyCode"}}, "GroupType", ""},
        {{{"Action", "PartyList"}, {"GroupType", "SD"}}, "FieldName", ""},
        {{{"Action", "SalesmanList"}}, "Initials", ""},
        {{{"Action", "AgentList"}}, "Initials", ""},
        {{{"Action", "SeriesList"}, {"DocumentType", "INV"}}, "Initials", ""},
        {{{"Action", "SeriesList"}}, "DocumentType", ""},
        {{{"Action", "ItemList"}}, "Initials", ""},
        {{{"Action", "ItemList"}, {"UserID", "CLERK"}, {"Password", "clerk123"}}, "StoreCode", ""},
        {{{"Action", "PartyDetail"}}, "AccountCode", ""},
        {{{"Action", "PartyDetail"}, {"AccountCode", "D0001"}}, "BranchCode", "Unable to Get Branch Information."},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}}, "ItemCode", ""},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0001"}}, "GSTSupplyType", ""},
        {{{"Action", "ItemDetail"}, {"AccountCode", "D0002"}, {"ItemCode", "I0001"}}, "DocumentType", ""},
        {{{"Action", "ItemDetail"}, {"ItemCode", "I0001"}}, "AccountCode", "Unable to get Party Information for Item Detail."},
        {{{"Action", "SupplyTypes"}}, "AccountCode", "Unable to get Party Information for GST Supply Types."},
        {{{"Action", "GSTList"}}, "Initials", ""},
        {{{"Action", "GSTList"}}, "FieldName", ""},
        {{{"Action", "GSTList"}}, "GSTSupplyType", ""},
        {{{"Action", "GSTDetail"}}, "GSTCode", ""},
        {{{"Action", "SalesmanList"}}, "UserID", "User doesn't exist or Locked."},
        {{{"Action", "GSTDetail"}}, "Password", "User doesn't exist or Locked."},
    };
    for (const Probe& p : probes) {
        for (const std::string& value : HostileValues()) {
            Fields request = p.request;
            request.emplace_back(p.member, value);
            const std::string what = request[0].second + " " + p.member + "=" + value.substr(0, 30);
            const std::string text = Raw(request);
            ASSERT_TRUE(text.ends_with("}<EOF>")) << what;
            JsonObject answer;
            answer.Load(text);
            const std::string message = answer.StringOf("Message");
            if (std::string(p.stepMessage).empty()) {
                EXPECT_EQ(answer.IntOf("Status"), 1) << what << "\n" << message.substr(0, 300);
            } else {
                EXPECT_EQ(answer.IntOf("Status"), 0) << what;
                EXPECT_NE(message.find("\r\n" + std::string(p.stepMessage) + "\r\n"), std::string::npos)
                    << what << "\n" << message.substr(0, 300);
                EXPECT_EQ(message.find("\r\nError "), std::string::npos) << what << "\n" << message.substr(0, 300);
            }
        }
    }
    // Nothing was run but the queries: the item master is still there.
    EXPECT_EQ(Rows(Ask({{"Action", "ItemList"}})).size(), Rows(Ask({{"Action", "ItemList"}, {"Initials", "%"}})).size());
}

TEST_F(ProcessorTest, QuotesAndAccentsAreMatchedLiterally) {
    EXPECT_EQ(Rows(Ask({{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}, {"Initials", "d'sou"}})),
              Texts{R"({"ActCd":"D0004","ActNm":"D'Souza Brothers"})"});
    EXPECT_EQ(Members(Ask({{"Action", "PartyList"}, {"GroupType", "SD"}, {"FieldName", "PartyCode"}, {"Initials", "CAFÉ"}}),
                      "ActNm"),
              Texts{"Café Corner Stores(Pune)"});
    EXPECT_EQ(Members(Ask({{"Action", "ItemList"}, {"Initials", "Men's"}}), "ItmCd"), Texts{"I0008"});
    // An unknown action keeps its text in the answer, whatever it holds.
    const std::string odd = "Dash'Board \"€\" " + std::string(5000, '@');
    JsonObject answer = Ask({{"Action", odd}, {"MobileNo", "+91 'x'"}});
    EXPECT_EQ(answer.StringOf("Action"), odd);
    EXPECT_EQ(answer.StringOf("MobileNo"), "+91 'x'");
    EXPECT_EQ(answer.StringOf("Message"), "Improper Action.");
}

// Found by fuzzing: a request value holding the end marker (sent as "\u003cEOF\u003e") came
// back in the answer as it was, so the peer would cut the answer at that marker.
TEST_F(ProcessorTest, AnEchoedEndMarkerLeavesTheAnswerOneFrame) {
    JsonObject request;
    request.Load(R"({"Action":"\u003cEOF\u003e","MobileNo":"98\u003ceof>","Initials":"a<EOF"})");
    for (const std::string& action : {request.StringOf("Action"), std::string("ItemList")}) {
        const std::string text = Raw({{"Action", action}, {"MobileNo", request.StringOf("MobileNo")},
                                      {"Initials", request.StringOf("Initials")}});
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(upper.find("<EOF>"), text.size() - 5) << text.substr(0, 300);
        JsonObject answer;
        ASSERT_EQ(answer.Load(text), 1);
        EXPECT_EQ(answer.StringOf("Action"), action);
        EXPECT_EQ(answer.StringOf("MobileNo"), "98<eof>");
    }
}
