#include "RequestHandler.h"

#include <new>

#include "AllowedMobiles.h"
#include "CompanyFileReads.h"
#include "ServerEngine.h"
#include "platform/RuntimeError.h"
#include "platform/db/MirrorFolder.h"
#include "platform/db/access/AccessMirror.h"
#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"
#include "platform/text/AsciiCase.h"
#include "processor/clsClient.h"
#include "setup/CompanyList.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {

constexpr const char* kCRLF = "\r\n";
constexpr std::int16_t kFailed = 0;
constexpr std::int16_t kSucceeded = 1;
// The request-log answer of a request whose connection closed while it waited.
constexpr const char* kNotSentNote =
    "{\"Note\":\"Not sent: the mobile's connection had closed before the answer was ready.\"}";

std::string Index(std::int16_t index) { return std::to_string(index); }

}  // namespace

std::string NotProperJsonAnswer(long number, const std::string& description) {
    return BuildJSONString({"Action", "", "MobileNo", "", "Status", kFailed, "Message",
                            std::string("Not a proper JSON Format.") + kCRLF + ErrNoSpacedDash({number, description})});
}

RequestHandler::RequestHandler(ServerEngine& engine, ProcessorFactory factory)
    : engine_(engine), factory_(std::move(factory)), reads_(std::make_unique<CompanyFileReads>()) {}

RequestHandler::~RequestHandler() = default;

bool RequestHandler::ProcessRequest(std::int16_t index, const std::string& text) {
    clsSetup& setup = engine_.Setup();
    ConnectionTable& table = engine_.Table();
    // The request's row is written once, with its answer, as this call ends.
    RequestLogWriter::Batch logBatch(engine_.RequestLog());
    try {
        JsonObject request;
        request.Load(text);  // not JSON: an object without members, every member reads ""
        const std::string action = GetAction(index, request);
        const ClientSlot* slot = table.Slot(index);
        const std::int32_t requestID = setup.InsertRequest(slot ? slot->RemoteHostIP : std::string(), text, request);

        // Shared by the frame that sends it and the request-log row that keeps it: no copies.
        auto answer = std::make_shared<std::string>();
        if (SameAsciiNoCase(action, "Login")) {
            if (setup.lStaticIP)
                ProcessLogin(index, request);
            else
                ProcessServerLoginResponse(index, request);
        } else {
            if (setup.lStaticIP && !CheckLoginTime(index, request)) return false;
            if (!CheckChannelAndFolder(index, request)) return false;
            if (!setup.lStaticIP && !CheckRelayMobile(index, request)) return false;
            table.SetAction(index, action);
            if (WaitForCompanyFiles(index, action, request, requestID)) return true;
            *answer = Process(request);
            engine_.SendToClient(index, answer);
        }
        if (requestID >= 1) setup.UpdateRequest(requestID, answer);
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        engine_.SendToClient(index, NotProperJsonAnswer(number, description));
    }
    return false;
}

std::string RequestHandler::Process(const JsonObject& request) {
    // Nothing is imported on the event loop: reads_ has read what the request needed, and a
    // file without an up-to-date copy (one changed again meanwhile) is served from its last.
    db::AccessMirror::NoImportHere watched;
    // The processor goes as the answer is made: what it held is not needed while the answer waits.
    return factory_(engine_.Setup(), engine_.lTestingMode)->GetData(request);
}

std::vector<CompanyFile> RequestHandler::DatabaseFiles(const std::string& action, const JsonObject& request) {
    std::vector<CompanyFile> files;
    // A path that cannot be told by letter case (two entries differ only in it) has nothing to
    // wait for: the processor meets its error if it opens it, and a company list that does not
    // open it still waits for the files it does.
    std::string room;
    auto add = [&files, &room](const std::string& path) {
        CompanyFile file;
        try {
            file.path = clsClient::DatabaseFile(path, room, file.state);
        } catch (const RuntimeError&) {
            return;
        }
        files.push_back(std::move(file));
    };
    if (SameAsciiNoCase(action, "CompanyList")) {
        for (const companylist::Line& line : engine_.Setup().CompanyListLines()) add(line.DatabasePath());
    } else {
        add(request.StringOf("FolderName") + "/Orvandel.mdb");
    }
    return files;
}

// A company's Access file that changed since its copy was made is read again by the import
// program while other requests are answered; the request goes on once the copy is there.
bool RequestHandler::WaitForCompanyFiles(std::int16_t index, const std::string& action, const JsonObject& request,
                                         std::int32_t requestID) {
    std::vector<CompanyFile> files;
    std::string mirrors;
    try {
        files = DatabaseFiles(action, request);
        mirrors = db::MirrorFolder(engine_.Setup().MirrorFolder());
    } catch (const std::exception&) {
        return false;  // the processor meets the same error and answers it
    }
    const ConnectionId id = engine_.Table().Id(index);
    return reads_->WaitFor(
        std::move(files), mirrors, [this, id] { return engine_.Table().Slot(id) != nullptr; },
        [this, id, request, requestID] { AnswerAfterWait(id, request, requestID); });
}

void RequestHandler::AnswerAfterWait(const ConnectionId& id, const JsonObject& request, std::int32_t requestID) {
    engine_.HoldRunLogForPass();
    if (!engine_.Table().Slot(id)) {
        // The mobile hung up while it waited: its answer is not made for no one (nor sent to
        // whoever has its index now), and the row tells the administrator why it has none.
        if (requestID >= 1) engine_.Setup().UpdateRequest(requestID, kNotSentNote);
        return;
    }
    const std::int16_t index = id.index;
    // As ProcessRequest answers, but the row, stored as the request came, gets its answer
    // before the answer leaves.
    try {
        try {
            auto answer = std::make_shared<std::string>(Process(request));
            if (requestID >= 1) engine_.Setup().UpdateRequest(requestID, answer);
            engine_.SendToClient(index, answer);
        } catch (const std::exception& e) {
            const auto [number, description] = DescribeError(e);
            engine_.SendToClient(index, NotProperJsonAnswer(number, description));
        }
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        if (engine_.Table().Slot(id)) engine_.FailDataArrival(index, number, description, false);
        return;
    }
    engine_.RequestAnswered(id);
}

std::string RequestHandler::GetAction(std::int16_t index, const JsonObject& request) {
    std::string action = request.StringOf("Action");
    engine_.Table().SetAction(index, action);
    return action;
}

void RequestHandler::ProcessLogin(std::int16_t index, const JsonObject& request) {
    ConnectionTable& table = engine_.Table();
    std::string mobileNo, refusal;
    try {
        mobileNo = request.StringOf("MobileNo");
        const std::string imeiNo = request.StringOf("IMEINo");
        engine_.DisplayEvent("Login Request Received for Mobile No." + mobileNo + " Client Index : " + Index(index) +
                             " IMEI No." + imeiNo);
        const int row = AllowedMobiles::MatchingRow(engine_.Setup().xMobiles, mobileNo, imeiNo);
        if (table.GetTCPIndex(mobileNo) != 0) {
            refusal = "Mobile No. is already connected.";
        } else if (row >= 0 && AllowedMobiles::BoundIMEINo(engine_.Setup().xMobiles, row).empty() &&
                   !AllowedMobiles::IsBindableIMEINo(imeiNo)) {
            refusal = "IMEI No. is longer than " + std::to_string(AllowedMobiles::kMaxIMEINoLength) + " characters.";
        } else if (row >= 0) {
            if (ClientSlot* slot = table.Slot(index)) slot->Tag = mobileNo;
            table.SetMobileIndex(mobileNo, index);
            table.SetAction(index, "Login");
            const bool saveFirst = BindIMEINo(row, mobileNo, imeiNo);
            engine_.Logins().SaveLoginTime(mobileNo, imeiNo, engine_.Now());
            const std::string answer =
                BuildJSONString({"Action", "Login", "MobileNo", mobileNo, "Status", kSucceeded, "Message", "Success",
                                 "Android", engine_.cAndroidVersion, "iOS", engine_.ciOSVersion});
            const std::string accepted = "Login Accepted for Mobile No." + mobileNo + " Client Index : " + Index(index);
            if (saveFirst) {
                engine_.AnswerAfterSave(index, answer, accepted);
                return;
            }
            engine_.SendToClient(index, answer);
            engine_.DisplayEvent(accepted);
            return;
        } else {
            refusal = "Mobile Lock or Not Allowed or IMEI No. not registered.";
        }
    } catch (const std::exception& e) {
        refusal = ErrorNoDash(DescribeError(e));
    }
    engine_.DisplayEvent("Login Rejected for Mobile No." + mobileNo + " Client Index : " + Index(index) +
                         " Message : " + refusal);
    const std::string answer = BuildJSONString({"Action", "Login", "MobileNo", mobileNo, "Status", kFailed, "Message",
                                                refusal, "Android", engine_.cAndroidVersion, "iOS", engine_.ciOSVersion});
    table.SetAction(index, "Close");
    engine_.SendToClient(index, answer);
}

// A device bound at sign-in is in the settings file before the answer leaves, so that a
// crash cannot lose a binding the mobile was told of. The sign-ins of one pass of the event
// loop share one save (the engine holds their answers until it is done). While the setup
// window edits the settings, saving would also write its unsaved edits (and its Cancel would
// then keep them): the binding then waits until the window has closed.
bool RequestHandler::BindIMEINo(int row, const std::string& mobileNo, const std::string& imeiNo) {
    clsSetup& setup = engine_.Setup();
    if (!AllowedMobiles::RegisterIMEINo(setup.xMobiles, row, imeiNo)) return false;
    return !engine_.HoldBindingWhileEditing(mobileNo, imeiNo);
}

bool RequestHandler::CheckLoginTime(std::int16_t index, const JsonObject& request) {
    ConnectionTable& table = engine_.Table();
    try {
        const std::string action = request.StringOf("Action");
        const std::string mobileNo = request.StringOf("MobileNo");
        const std::string imeiNo = request.StringOf("IMEINo");
        // A mobile locked or removed since it signed in loses access at once.
        if (engine_.Logins().HasValidLogin(mobileNo, imeiNo, engine_.Now()) &&
            AllowedMobiles::CheckMobileNo(engine_.Setup().xMobiles, mobileNo, imeiNo)) {
            if (ClientSlot* slot = table.Slot(index)) slot->Tag = mobileNo;
            table.SetMobileIndex(mobileNo, index);
            table.SetAction(index, "Login");
            return true;
        }
        table.SetAction(index, "Close");
        engine_.SendToClient(index, BuildJSONString({"Action", action, "MobileNo", mobileNo, "Status", kFailed,
                                                     "Message", "Login Time expired or you are not logged in."}));
        return false;
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        table.SetAction(index, "Close");
        engine_.SendToClient(index, NotProperJsonAnswer(number, description));
        return false;
    }
}

// Relay mode has no sign-in of its own: the connection's mobile must still be allowed and
// unlocked with the device its relay login named, and a request that names a device (a relay
// need not forward it) must name that one.
bool RequestHandler::CheckRelayMobile(std::int16_t index, const JsonObject& request) {
    try {
        const ClientSlot* slot = engine_.Table().Slot(index);
        const std::string device = slot ? slot->LoginIMEI : std::string();
        const std::string imeiNo = request.StringOf("IMEINo");
        if (slot && AllowedMobiles::CheckMobileNo(engine_.Setup().xMobiles, slot->Tag, device) &&
            (imeiNo.empty() || device.empty() || imeiNo == device))
            return true;
        Refuse(index, request.StringOf("Action"), request.StringOf("MobileNo"),
               "Mobile Lock or Not Allowed or IMEI No. not registered.");
        return false;
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        RefuseWithError(index, number, description);
        return false;
    }
}

bool RequestHandler::CheckChannelAndFolder(std::int16_t index, const JsonObject& request) {
    try {
        const std::string action = request.StringOf("Action");
        const std::string mobileNo = request.StringOf("MobileNo");
        if (mobileNo != engine_.Table().Tag(index)) {
            Refuse(index, action, mobileNo, "Data Received from Wrong Channel.");
            return false;
        }
        if (!SameAsciiNoCase(action, "CompanyList") && !engine_.Setup().IsFolderAllowed(request)) {
            Refuse(index, action, mobileNo, "Passed Folder Not Allowed.");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        RefuseWithError(index, number, description);
        return false;
    }
}

void RequestHandler::Refuse(std::int16_t index, const std::string& action, const std::string& mobileNo,
                            const std::string& text) {
    if (engine_.Setup().lStaticIP) engine_.Table().SetAction(index, "Close");
    engine_.SendToClient(index,
                         BuildJSONString({"Action", action, "MobileNo", mobileNo, "Status", kFailed, "Message", text}));
}

void RequestHandler::RefuseWithError(std::int16_t index, long number, const std::string& description) {
    if (engine_.Setup().lStaticIP) engine_.Table().SetAction(index, "Close");
    engine_.SendToClient(index, NotProperJsonAnswer(number, description));
}

void RequestHandler::ProcessServerLoginResponse(std::int16_t index, const JsonObject& request) {
    std::string action, mobileNo;
    try {
        action = request.StringOf("Action");
        mobileNo = request.StringOf("MobileNo");
        const int status = request.IntOf("Status");
        const std::string message = request.StringOf("Message");
        ConnectionTable& table = engine_.Table();
        if (status != 1) {
            engine_.DisplayEvent("Login to Server Rejected for Mobile No." + mobileNo + " Client Index : " +
                                 Index(index) + " Message : " + message);
            return;
        }
        // Each relay connection belongs to one mobile: an acceptance naming another is not taken.
        const std::string own = table.Tag(index);
        if (mobileNo != own) {
            engine_.DisplayEvent("Login to Server Answer Ignored for Mobile No." + mobileNo + " Client Index : " +
                                 Index(index) + " Message : the connection belongs to Mobile No." + own);
            return;
        }
        engine_.DisplayEvent("Login to Server Successful for Mobile No." + mobileNo + " Client Index : " +
                             Index(index));
        table.SetMobileIndex(mobileNo, index);
        if (ClientSlot* slot = table.Slot(index)) slot->Tag = mobileNo;
    } catch (const std::exception& e) {
        engine_.SendToClient(index, BuildJSONString({"Action", action, "MobileNo", mobileNo, "Status", kFailed, "Message",
                                                     std::string("Not a proper JSON Format.") + kCRLF +
                                                         ErrNoSpacedDash(DescribeError(e))}));
    }
}

}  // namespace orv
