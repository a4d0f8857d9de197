#pragma once
#include <cstdint>
#include <string>

#include "RequestProcessor.h"

namespace orv {

class JsonObject;
class ServerEngine;

// Sees one complete request of a connection through to its answer: request log, sign-in
// (direct mode) or the relay's login answer, the checks every other request passes, the
// request processor, sending, and the answer in the request log.
class RequestHandler {
public:
    RequestHandler(ServerEngine& engine, ProcessorFactory factory);

    void SetProcessorFactory(ProcessorFactory factory) { factory_ = std::move(factory); }

    // text: the request as received, end marker included.
    void ProcessRequest(std::int16_t index, const std::string& text);

private:
    std::string GetAction(std::int16_t index, const JsonObject& request);
    void ProcessLogin(std::int16_t index, const JsonObject& request);
    // True when the binding is to be saved before the answer leaves.
    bool BindIMEINo(int row, const std::string& mobileNo, const std::string& imeiNo);
    bool CheckLoginTime(std::int16_t index, const JsonObject& request);
    bool CheckRelayMobile(std::int16_t index, const JsonObject& request);
    bool CheckChannelAndFolder(std::int16_t index, const JsonObject& request);
    void ProcessServerLoginResponse(std::int16_t index, const JsonObject& request);
    // A check's refusal: closes afterwards in direct mode; a relay connection stays open.
    void Refuse(std::int16_t index, const std::string& action, const std::string& mobileNo, const std::string& text);
    void RefuseWithError(std::int16_t index, long number, const std::string& description);

    ServerEngine& engine_;
    ProcessorFactory factory_;
};

// The error answer of the request path: Status 0 and the error under "Not a proper JSON Format.".
std::string NotProperJsonAnswer(long number, const std::string& description);

}  // namespace orv
