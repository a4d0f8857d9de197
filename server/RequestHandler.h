#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RequestProcessor.h"

namespace orv {

class CompanyFileReads;
struct CompanyFile;
struct ConnectionId;
class JsonObject;
class ServerEngine;

// Sees one complete request of a connection through to its answer: request log, sign-in
// (direct mode) or the relay's login answer, the checks every other request passes, the
// request processor, sending, and the answer in the request log.
class RequestHandler {
public:
    RequestHandler(ServerEngine& engine, ProcessorFactory factory);
    ~RequestHandler();

    void SetProcessorFactory(ProcessorFactory factory) { factory_ = std::move(factory); }

    // text: the request as received, end marker included. True when the request waits for a
    // read of its company's file: it is answered later, and the engine hears of it then
    // (ServerEngine::RequestAnswered).
    bool ProcessRequest(std::int16_t index, const std::string& text);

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
    // The request processor's answer.
    std::string Process(const JsonObject& request);
    // The database files the request's action opens, as the processor finds them.
    std::vector<CompanyFile> DatabaseFiles(const std::string& action, const JsonObject& request);
    // Whether the request must wait for a read of its company's file (then it is answered after it).
    bool WaitForCompanyFiles(std::int16_t index, const std::string& action, const JsonObject& request,
                             std::int32_t requestID);
    // Nothing goes to a connection that has closed meanwhile; the request's row says so.
    void AnswerAfterWait(const ConnectionId& id, const JsonObject& request, std::int32_t requestID);

    ServerEngine& engine_;
    ProcessorFactory factory_;
    std::unique_ptr<CompanyFileReads> reads_;
};

// The error answer of the request path: Status 0 and the error under "Not a proper JSON Format.".
std::string NotProperJsonAnswer(long number, const std::string& description);

}  // namespace orv
