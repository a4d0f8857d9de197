/*
 * Tests how the server cuts a byte stream into requests that end with the "<EOF>" marker, in any
 * mix of letter case. First RequestFramer is tested alone: chunks go in with Append, and complete
 * requests come out of TakeRequest. Then real loopback connections go through ServerFixture, where
 * each complete request gets one answer and a direct connection closes after it. The size limit,
 * refusals, bad input, reuse of connection indexes and address blocking are covered too. Last,
 * ElapsedText must match FormatDouble of the seconds rounded to five decimals.
 */
#include "ServerFixture.h"

#include <cmath>

#include "platform/json/Json.h"
#include "platform/Variant.h"
#include "server/ConnectionTable.h"
#include "server/RequestFramer.h"

using namespace orv;
using namespace orv::test;

namespace {

// One table row: the chunks appended in order, the requests (marker included) that TakeRequest
// must yield across all of them, and the bytes left unread.
struct FramerCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> requests;  // complete requests, in order
    // Only its length is checked, against Size().
    std::string rest;                   // what stays in the buffer
};

// Each case gets a fresh framer and is drained after every Append, so a request that spans chunks
// comes out after the chunk that holds its last marker byte; "lookalike" shows that neither
// "<EOX>" nor an unfinished "<EOF" counts as a marker.
TEST(RequestFramer, FindsRequestsInTheWholeBuffer) {
    const std::vector<FramerCase> cases = {
        {"one chunk", {"{\"a\":1}<EOF>"}, {"{\"a\":1}<EOF>"}, ""},
        {"three chunks", {"{\"a\"", ":1}", "<EOF>"}, {"{\"a\":1}<EOF>"}, ""},
        {"marker split", {"{}<EO", "F>"}, {"{}<EO" "F>"}, ""},
        {"marker split in three", {"{}<", "eO", "f>"}, {"{}<eOf>"}, ""},
        {"small letters", {"{}<eof>"}, {"{}<eof>"}, ""},
        {"two in one chunk", {"{\"n\":1}<EOF>{\"n\":2}<EOF>"}, {"{\"n\":1}<EOF>", "{\"n\":2}<EOF>"}, ""},
        {"rest kept", {"{}<EOF>{\"next\""}, {"{}<EOF>"}, "{\"next\""},
        {"no marker", {"{}<EO"}, {}, "{}<EO"},
        {"lookalike", {"{}<EOX><EOF"}, {}, "{}<EOX><EOF"},
    };
    for (const auto& c : cases) {
        RequestFramer f;
        std::vector<std::string> got;
        for (auto& chunk : c.chunks) {
            f.Append(chunk);
            while (auto r = f.TakeRequest()) got.push_back(*r);
        }
        EXPECT_EQ(got, c.requests) << c.name;
        // Size counts the bytes still held; for "rest kept" that is the 7 bytes of {"next".
        EXPECT_EQ(f.Size(), c.rest.size()) << c.name;
    }
}

// Many small requests taken while more bytes keep coming, in pieces that split requests and
// markers anywhere: every request comes out whole and in order, whenever the buffer sheds
// the bytes already taken.
TEST(RequestFramer, ManyRequestsInOddPiecesComeOutInOrder) {
    // Every third request, starting with n = 0, ends in the small-letter marker: n = 0 gives
    // {"n":0}<eof> and n = 1 gives {"n":1}<EOF>.
    std::string stream;
    std::vector<std::string> sent;
    for (int n = 0; n < 5000; ++n) {
        sent.push_back(R"({"n":)" + std::to_string(n) + (n % 3 ? "}<EOF>" : "}<eof>"));
        stream += sent.back();
    }
    // With a piece of 1 every marker is split across five appends; with 4099 one piece holds
    // hundreds of requests.
    for (const std::size_t piece : {1u, 7u, 64u, 4099u}) {
        RequestFramer f;
        std::vector<std::string> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            f.Append(stream.substr(at, piece));
            // at is always a multiple of piece, so this takes one request on every third append
            // and the drain below runs on every fifth; in between, requests pile up, and the
            // buffer holds taken and untaken bytes together.
            if (at % (3 * piece) == 0)  // sometimes one at a time, sometimes all there are
                if (auto r = f.TakeRequest()) got.push_back(*r);
            if (at % (5 * piece) == 0)
                while (auto r = f.TakeRequest()) got.push_back(*r);
        }
        while (auto r = f.TakeRequest()) got.push_back(*r);
        EXPECT_EQ(got, sent) << "pieces of " << piece;
        // After the last drain no byte may remain, since the stream ends on a marker.
        EXPECT_TRUE(f.Empty()) << "pieces of " << piece;
    }
}

// Exactly kMaxRequestBytes without a marker is still allowed and one byte more is not; the same
// bytes followed by a marker are allowed, so the marker does not count toward the limit.
TEST(RequestFramer, TooLargeOnlyWithoutAMarker) {
    RequestFramer f;
    f.Append(std::string(RequestFramer::kMaxRequestBytes, 'x'));
    EXPECT_FALSE(f.TooLarge());
    f.Append("y");
    EXPECT_TRUE(f.TooLarge());
    RequestFramer g;
    g.Append(std::string(RequestFramer::kMaxRequestBytes, 'x') + "<EOF>");
    EXPECT_FALSE(g.TooLarge());
}

// TooLarge is asked without any TakeRequest, so a complete request is still in the buffer; the
// limit applies to a body before its marker and, separately, to what waits behind a complete
// request: limit bytes behind "{}<EOF>" pass, limit + 1 do not.
TEST(RequestFramer, TooLargeWhenTheMarkerComesLateOrTooMuchWaitsBehindIt) {
    const std::size_t limit = RequestFramer::kMaxRequestBytes;
    const struct {
        const char* name;
        std::string bytes;
        bool tooLarge;
    } cases[] = {
        {"marker just past the limit", std::string(limit + 1, 'x') + "<EOF>", true},
        {"small request, the limit waiting behind it", "{}<EOF>" + std::string(limit, 'y'), false},
        {"small request, more than the limit behind it", "{}<EOF>" + std::string(limit + 1, 'y'), true},
    };
    for (const auto& c : cases) {
        RequestFramer f;
        f.Append(c.bytes);
        EXPECT_EQ(f.TooLarge(), c.tooLarge) << c.name;
    }
}

// Each test starts with a listening server.
class Framing : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Listen();
    }
    // Sends each chunk once the server has read the one before, so that each arrives alone.
    void SendInChunks(TestClient& client, const std::vector<std::string>& chunks) {
        // Waits after each send until a new "Data Received From Mobile No. " line shows the server
        // has read that chunk, so the next chunk cannot join it in one read; a failed ASSERT
        // returns only from this helper.
        std::size_t before = CountLines("Data Received From Mobile No. ");
        for (auto& chunk : chunks) {
            client.Send(chunk);
            ASSERT_TRUE(RunUntil([&] { return CountLines("Data Received From Mobile No. ") > before; }));
            before = CountLines("Data Received From Mobile No. ");
        }
    }
    // The answer the tests expect for a request that has no sign-in, with Action and MobileNo
    // echoed as sent.
    static std::string Improper(const std::string& action, const std::string& mobile) {
        return "{\"Action\":\"" + action + "\",\"MobileNo\":\"" + mobile +
               "\",\"Status\":0,\"Message\":\"Login Time expired or you are not logged in.\"}";
    }
};

// Three reads give three progress lines but one "Data Received From IP" line and one answer.
TEST_F(Framing, RequestInThreeChunksIsAnsweredOnce) {
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    SendInChunks(client, {"{\"Action\":\"Branch", "List\",\"MobileNo\":\"1\"}", "<EOF>"});
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Frames(), std::vector<std::string>{Improper("BranchList", "1")});
    EXPECT_EQ(CountLines("Data Received From Mobile No. "), 3u);
    ASSERT_EQ(CountLines("Data Received From IP : "), 1u);
    EXPECT_NE(std::find_if(lines_.begin(), lines_.end(),
                           [](const std::string& l) {
                               // Data Length counts the marker: 17 + 21 JSON bytes from the first
                               // two chunks plus the 5 of "<EOF>" make 43.
                               return l.rfind("Data Received From IP : 127.0.0.1 Mobile No.  Client Index : 1 "
                                              "Data Length : 43 Received Time : ",
                                              0) == 0;
                           }),
              lines_.end());
}

// With only "<EO" arrived, 50 ms pass with no answer; "F>" completes the marker, and the answer
// echoes an empty mobile because none was sent.
TEST_F(Framing, MarkerSplitAcrossChunksCompletesTheRequest) {
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    SendInChunks(client, {"{\"Action\":\"A\"}<EO"});
    RunFor(50);
    EXPECT_TRUE(client.Frames().empty());
    SendInChunks(client, {"F>"});
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Frames(), std::vector<std::string>{Improper("A", "")});
}

// The mobile signs in first, so the two later requests are not refused before the second one is
// read.
TEST_F(Framing, TwoRequestsInOneChunkAreBothAnsweredInOrder) {
    AddMobile("9800000002", "IMEI-2");
    ASSERT_EQ(Ask(R"({"Action":"Login","MobileNo":"9800000002","IMEINo":"IMEI-2"}<EOF>)").size(), 1u);
    const std::string who = R"(","MobileNo":"9800000002","IMEINo":"IMEI-2","FolderName":"D:\\Data\\A"})";
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    // One write, two requests, the first ending in "<EOF>" and the second in "<eof>".
    client.Send(R"({"Action":"First)" + who + "<EOF>" + R"({"Action":"Second)" + who + "<eof>");
    ASSERT_TRUE(client.WaitClosed());
    const auto frames = client.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[0].find(R"("Action":"First")"), std::string::npos) << frames[0];
    EXPECT_NE(frames[1].find(R"("Action":"Second")"), std::string::npos) << frames[1];
}

// A refusal closes a direct connection once it has been sent: what came behind it on the
// connection gets neither an answer nor a row.
TEST_F(Framing, ARefusalClosesTheConnectionAndDropsTheRequestsBehindIt) {
    // Fifty Pings from mobile 77, which has not signed in, sent in one write.
    std::string burst;
    for (int n = 0; n < 50; ++n) burst += R"({"Action":"Ping","MobileNo":"77","N":)" + std::to_string(n) + "}<EOF>";
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    client.Send(burst);
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Frames(), std::vector<std::string>{Improper("Ping", "77")});
    EXPECT_TRUE(RunUntil([&] { return !engine_->HasConnections(); }));
    // A count of 1 means only the first Ping reached the request log.
    EXPECT_EQ(LogRows("SELECT count(*) FROM LogData"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(Framing, SmallLetterMarkerCompletesARequest) {
    EXPECT_EQ(Ask("{\"Action\":\"X\",\"MobileNo\":\"5\"}<eof>"), std::vector<std::string>{Improper("X", "5")});
}

TEST_F(Framing, DirectModeClosesAfterTheAnswerWasSent) {
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    client.Send("{}<EOF>");
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_EQ(client.Frames().size(), 1u);
    EXPECT_TRUE(RunUntil([&] { return !engine_->HasConnections(); }));
    EXPECT_TRUE(HasLine("Closing Connection for Mobile No. Client Index : 1"));
    // Once closed, nothing is left counted as in processing.
    EXPECT_EQ(engine_->Table().ProcessingCount(), 0u);
}

// 17 blocks of 1 MiB with no marker; the test relies on this passing kMaxRequestBytes, after which
// the server answers once and closes, and still serves new connections.
TEST_F(Framing, BufferBeyondTheLimitIsRefusedAndClosed) {
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    const std::string block(1 << 20, 'a');
    for (int i = 0; i <= 16; ++i) client.Send(block);
    ASSERT_TRUE(client.WaitClosed(60000));  // 17 MB through a sanitized build on a busy machine
    const auto frames = client.Frames();
    ASSERT_EQ(frames.size(), 1u);
    JsonObject answer;
    ASSERT_EQ(answer.Load(frames[0]), 1);
    EXPECT_EQ(answer.IntOf("Status"), 0);
    EXPECT_EQ(answer.StringOf("Message").rfind("Data Receiving Error.\r\nErr No.", 0), 0u);
    EXPECT_TRUE(RunUntil([&] { return !engine_->HasConnections(); }));
    // Still serving.
    EXPECT_EQ(Ask("{}<EOF>").size(), 1u);
}

// Refused however the bytes are grouped into reads: here the whole request, marker and all, is
// written at once.
TEST_F(Framing, ARequestPastTheLimitIsRefusedEvenWithItsMarker) {
    TestClient client;
    ASSERT_TRUE(client.Connect(engine_->ListeningPort()));
    // The JSON before the marker is longer than the limit even though the marker comes in the same
    // write, and the message must carry Err No.1201.
    client.Send("{\"Action\":\"" + std::string(RequestFramer::kMaxRequestBytes + 1, 'a') + "\"}<EOF>");
    ASSERT_TRUE(client.WaitClosed(60000));
    const auto frames = client.Frames();
    ASSERT_EQ(frames.size(), 1u);
    JsonObject answer;
    ASSERT_EQ(answer.Load(frames[0]), 1);
    EXPECT_EQ(answer.StringOf("Message").rfind("Data Receiving Error.\r\nErr No.1201", 0), 0u) << answer.StringOf("Message");
}

// Each bad frame must get exactly one answer that parses, with Status 0, and the server must keep
// listening; the binary case gives its length, 11, so the embedded zero bytes stay in the string.
TEST_F(Framing, BadInputIsAnsweredAndTheServerGoesOn) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not JSON", "hello there<EOF>"},
        {"empty object", "{}<EOF>"},
        {"huge numbers", "{\"Action\":1e999999,\"MobileNo\":123456789012345678901234567890}<EOF>"},
        {"binary bytes", std::string("\x00\xff\x01{\"\x80\x9d\":\x00}", 11) + "<EOF>"},
        {"deep nesting", "{\"a\":" + std::string(100000, '[') + "<EOF>"},
        {"unclosed string", "{\"Action\":\"Login<EOF>"},
    };
    for (const auto& [name, frame] : cases) {
        const auto frames = Ask(frame);
        ASSERT_EQ(frames.size(), 1u) << name;
        JsonObject answer;
        ASSERT_EQ(answer.Load(frames[0]), 1) << name;
        EXPECT_EQ(answer.IntOf("Status"), 0) << name;
    }
    EXPECT_TRUE(engine_->IsListening());
    // Not JSON: no action, no mobile, so no sign-in.
    EXPECT_EQ(Ask("hello there<EOF>"), std::vector<std::string>{Improper("", "")});
}

TEST_F(Framing, AcceptedConnectionsTakeTheLowestFreeIndex) {
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clients.back()->Connect(engine_->ListeningPort()));
        // Waiting for each accept before the next connect makes the indexes follow connect order,
        // 1 to 4.
        ASSERT_TRUE(RunUntil([&] { return engine_->Table().TCPClient().size() == clients.size(); }));
    }
    clients[2]->Socket().disconnectFromHost();  // index 3 goes free
    ASSERT_TRUE(RunUntil([&] { return !engine_->Table().IsLoaded(3); }));
    auto third = std::make_unique<TestClient>();
    ASSERT_TRUE(third->Connect(engine_->ListeningPort()));
    ASSERT_TRUE(RunUntil([&] { return engine_->Table().IsLoaded(3); }));
    auto fifth = std::make_unique<TestClient>();
    ASSERT_TRUE(fifth->Connect(engine_->ListeningPort()));
    ASSERT_TRUE(RunUntil([&] { return engine_->Table().IsLoaded(5); }));
    EXPECT_EQ(engine_->Table().TCPClient().size(), 5u);
}

TEST_F(Framing, BlockedAddressGetsNoConnection) {
    setup_->cBlockIPs = "10.1.1.1,127.0.0.";
    TestClient client;
    client.Socket().connectToHost(QHostAddress::LocalHost, engine_->ListeningPort());
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(client.Received().empty());
    EXPECT_FALSE(engine_->HasConnections());
    EXPECT_EQ(CountLines("Connection Request Blocked for Request ID : "), 1u);
    EXPECT_EQ(CountLines("Connection Request Accepted"), 0u);
    EXPECT_EQ(CountLines("Data Received"), 0u);

    setup_->cBlockIPs = "127.0.0.2";
    EXPECT_EQ(Ask("{}<EOF>").size(), 1u);
}

// The half request read on index 1 must not stay behind for the next connection on that index, or
// the answer would not echo "Whole".
TEST_F(Framing, ANewConnectionOnAFreedIndexStartsClean) {
    TestClient first;
    ASSERT_TRUE(first.Connect(engine_->ListeningPort()));
    first.Send("{\"Action\":\"Half");
    ASSERT_TRUE(RunUntil([&] { return CountLines("Data Received From Mobile No. ") == 1; }));
    first.Socket().disconnectFromHost();
    ASSERT_TRUE(RunUntil([&] { return !engine_->HasConnections(); }));
    EXPECT_EQ(Ask("{\"Action\":\"Whole\"}<EOF>"), std::vector<std::string>{Improper("Whole", "")});
}

// The receive and send times of the progress lines: the rounded seconds as FormatDouble
// writes them, whole, tiny, negative or large.
TEST(ElapsedText, WritesTheRoundedSecondsAsFormatDouble) {
    // The expected text uses the same difference ((100 + s) - 100) that ElapsedText gets, so the
    // error of the addition is shared; for example, 0.123456 gives 12345.6 after scaling, rounds
    // to 12346, and is written from 0.12346.
    for (const double seconds : {0.0, 0.000004, 0.000005, 0.00001, 0.0001234, 0.1, 0.12345, 0.123456, 1.0, 1.5, 2.000001,
                                 59.99999, 3600.25, 86400.0, 123456.78901, 1e9 + 0.5, 1e10, 5e10, 1e12, -0.000004,
                                 -0.25, -3.00001})
        EXPECT_EQ(orv::ElapsedText(100.0, 100.0 + seconds),
                  orv::FormatDouble(std::round(((100.0 + seconds) - 100.0) * 100000.0) / 100000.0))
            << seconds;
    // 200000 pairs with growing starts and gaps; ASSERT stops at the first mismatch.
    for (int step = 0; step < 200000; ++step) {
        const double from = 1000.0 + step * 0.37, to = from + step * 0.0000123;
        ASSERT_EQ(orv::ElapsedText(from, to), orv::FormatDouble(std::round((to - from) * 100000.0) / 100000.0)) << from << " " << to;
    }
}

}  // namespace
