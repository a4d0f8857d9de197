// The request path from the bytes a peer sends to the processor's answer, on a small demo
// installation. The first byte chooses how the rest arrives in chunks (and test mode); the
// rest is the wire. Each complete request goes the server's way: framed, read in the 8-bit
// character set, its password masked for the request log, loaded as JSON, checked (an
// allowed mobile, an allowed folder) and answered by a new request processor. Every answer
// must be one well-formed frame: a JSON object with the envelope's members, followed by one
// end marker and nothing else, also in the bytes that go out.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzDemo.h"
#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"
#include "platform/text/Cp1252.h"
#include "processor/clsClient.h"
#include "server/AllowedMobiles.h"
#include "server/RequestFramer.h"
#include "server/RequestHandler.h"
#include "setup/PasswordMask.h"

namespace {

using orv::JsonObject;

std::size_t FindMarker(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (orv::IsEOFMarkerAt(text, i)) return i;
    return std::string::npos;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Refusal(const std::string& action, const std::string& mobileNo, const char* text) {
    return orv::BuildJSONString({"Action", action, "MobileNo", mobileNo, "Status", std::int16_t{0}, "Message", text});
}

// What the server answers to one complete request (a sign-in is the engine's own business).
std::string Answer(const std::string& wire, bool testingMode) {
    orv::fuzz::Demo& demo = orv::fuzz::TheDemo();
    const std::string text = demo.Resolve(orv::cp1252::ToUtf8(wire));
    (void)orv::MaskPassword(text);  // what the request log stores
    try {
        JsonObject request;
        request.Load(text);
        const std::string action = request.StringOf("Action");
        if (SameNoCase(action, "Login")) return {};
        const std::string mobileNo = request.StringOf("MobileNo");
        // A signed-in, allowed mobile on its own connection, as the checks leave it.
        if (!orv::AllowedMobiles::CheckMobileNo(demo.setup->xMobiles, mobileNo, request.StringOf("IMEINo")))
            return Refusal(action, mobileNo, "Login Time expired or you are not logged in.");
        if (!SameNoCase(action, "CompanyList") && !demo.setup->IsFolderAllowed(request))
            return Refusal(action, mobileNo, "Passed Folder Not Allowed.");
        orv::clsClient client;
        client.Setup = demo.setup.get();
        client.lTestingMode = testingMode;
        client.nPasswordShift = demo.info.passwordShift;
        return client.GetData(request);
    } catch (const std::exception& e) {
        const auto [number, description] = orv::DescribeError(e);
        return orv::NotProperJsonAnswer(number, description);
    }
}

void CheckFrame(const std::string& answer) {
    FUZZ_CHECK(answer.size() >= 5 && answer.compare(answer.size() - 5, 5, orv::EOFMarker) == 0,
               "the answer ends with the end marker");
    const std::string body = answer.substr(0, answer.size() - 5);
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(body);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), body.substr(0, 2000).c_str());
        FUZZ_CHECK(false, "the answer is one JSON text");
    }
    FUZZ_CHECK(json.is_object(), "the answer is a JSON object");
    auto it = json.begin();
    for (const char* name : {"Action", "MobileNo", "Status", "Message"}) {
        FUZZ_CHECK(it != json.end() && it.key() == name, "the envelope's members come first, in order");
        ++it;
    }
    FUZZ_CHECK(json["Action"].is_string() && json["MobileNo"].is_string() && json["Message"].is_string(),
               "the envelope's texts are strings");
    FUZZ_CHECK(json["Status"] == 0 || json["Status"] == 1, "Status is 0 or 1");
    // The peer cuts the frame at the first marker of the bytes it receives.
    const std::string wire = orv::cp1252::FromUtf8(answer);
    FUZZ_CHECK(FindMarker(wire) == wire.size() - 5, "the bytes sent hold one end marker, at their end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)orv::fuzz::TheDemo();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool testingMode = data[0] & 0x80;
    const std::size_t chunk = 1 + (data[0] & 0x7F) * 4;  // 1 to 509 bytes a chunk
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    orv::RequestFramer framer;
    std::string taken;
    int answered = 0;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        framer.Append(input.substr(at, chunk));
        while (framer.HasRequest() && answered < 4) {
            const std::string request = *framer.TakeRequest();
            FUZZ_CHECK(FindMarker(request) == request.size() - 5, "a request holds one marker, at its end");
            taken += request;
            const std::string answer = Answer(request, testingMode);
            if (!answer.empty()) CheckFrame(answer);
            ++answered;
        }
    }
    if (answered < 4) {
        FUZZ_CHECK(!framer.HasRequest(), "no complete request is left behind");
        FUZZ_CHECK(taken.size() + framer.Size() == input.size(), "the framer loses no byte");
    }
    return 0;
}
