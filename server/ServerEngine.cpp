#include "ServerEngine.h"

#include <algorithm>
#include <chrono>

#include <sys/socket.h>

#include <QHostAddress>
#include <QTimer>

#include "AllowedMobiles.h"
#include "ListenSocket.h"
#include "MessagePrompt.h"
#include "RequestHandler.h"
#include "StreamSocket.h"
#include "platform/RuntimeError.h"
#include "platform/json/BuildJSONString.h"
#include "platform/text/Cp1252.h"
#include "setup/Clock.h"
#include "setup/ProgramConfig.h"
#include "setup/requestlog/RequestLogWriter.h"
#include "setup/TextHelpers.h"
#include "setup/clsSetup.h"

namespace orv {

namespace {

constexpr const char* kCRLF = "\r\n";
constexpr long kBadState = 40006;        // the socket is not connected
constexpr long kRequestTooLarge = 1201;  // no end marker within the size limit
constexpr long kNoFreeIndex = 1202;

// Progress-line times only: a monotonic clock, so that a change of the wall clock or
// midnight cannot make them jump.
double Monotonic() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Index(std::int16_t index) { return std::to_string(index); }

// Port texts of the settings: digits for a number up to 65535.
quint16 PortNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) > 65535)
        throw RuntimeError(err::InvalidProcedureCall, "Invalid port number: " + text);
    return static_cast<quint16>(std::stoi(text));
}

// Socket errors under the numbers a Windows socket would give them.
int SocketErrorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    default: return 10000 + static_cast<int>(error);
    }
}

}  // namespace

ServerEngine::ServerEngine(clsSetup& setup, std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent),
      setup_(setup),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      handler_(std::make_unique<RequestHandler>(*this, DefaultProcessorFactory(ProgramConfig::kDefaultPasswordShift))),
      listener_(new ListenSocket(this)),
      saveTimer_(new QTimer(this)),
      passEnd_(new QTimer(this)),
      relayTimer_(new QTimer(this)) {
    relayTimer_->setSingleShot(true);
    passEnd_->setSingleShot(true);
    connect(passEnd_, &QTimer::timeout, this, [this] { passLog_.reset(); });
    saveTimer_->setSingleShot(true);
    connect(saveTimer_, &QTimer::timeout, this, &ServerEngine::SaveThenAnswer);
    connect(listener_, &ListenSocket::ConnectionRequest, this, &ServerEngine::TCPClient_ConnectionRequest);
    connect(listener_, &ListenSocket::acceptError, this, [this](QAbstractSocket::SocketError e) {
        TCPClient_Error(0, SocketErrorNumber(e), listener_->errorString().toStdString());
    });
    connect(relayTimer_, &QTimer::timeout, this, [this] { EndRelayWait(relay_.waiting, false); });
    connect(&setup_, &clsSetup::ShowEvents, this, [this](const std::string& text) { DisplayEvent(text); });
    connect(&setup_, &clsSetup::Message, this,
            [this](const std::string&, const std::string&, int, const std::string& text, int button, int cancelButton,
                   bool& cancel, bool) { OnSetupMessage(text, button, cancelButton, cancel); });
}

ServerEngine::~ServerEngine() {
    if (!heldAnswers_.empty()) {
        // Their answers are lost with the connections, but not the bindings; the window may
        // already be going, so the outcome goes to the run log only.
        disconnect(this, &ServerEngine::EventDisplayed, nullptr, nullptr);
        SaveSettingsQuietly();
    }
    for (auto& [index, slot] : table_.TCPClient()) {
        slot.socket->SetOwner(nullptr);
        slot.socket->abort();
        delete slot.socket;
    }
}

void ServerEngine::SetProcessorFactory(ProcessorFactory factory) { handler_->SetProcessorFactory(std::move(factory)); }

double ServerEngine::Now() const { return clock_->Now(); }

bool ServerEngine::IsListening() const { return listener_->isListening(); }

std::uint16_t ServerEngine::ListeningPort() const { return listener_->serverPort(); }

bool ServerEngine::CheckMobileNo(const std::string& pMobileNo, const std::string& pIMEINo) const {
    return AllowedMobiles::CheckMobileNo(setup_.xMobiles, pMobileNo, pIMEINo);
}

void ServerEngine::SaveSettingsQuietly() {
    setup_.lSettingChanged = true;
    quietMessages_ = true;
    setup_.SaveSettings(false);
    quietMessages_ = false;
}

void ServerEngine::AnswerAfterSave(std::int16_t index, const std::string& answer, const std::string& line) {
    // A connection closed while its sign-in was handled is answered no more; the save goes on.
    if (table_.IsLoaded(index)) heldAnswers_.push_back(HeldAnswer{table_.Id(index), answer, line});
    if (!saveTimer_->isActive()) saveTimer_->start(0);
}

bool ServerEngine::IsHeld(const ConnectionId& id) const {
    return std::any_of(heldAnswers_.begin(), heldAnswers_.end(),
                       [&id](const HeldAnswer& h) { return h.id.serial == id.serial; });
}

void ServerEngine::SaveThenAnswer() {
    HoldRunLogForPass();  // the save's, sends' and sign-ins' lines go out together
    SaveSettingsQuietly();
    const std::vector<HeldAnswer> held = std::move(heldAnswers_);
    heldAnswers_.clear();
    for (const HeldAnswer& h : held) {
        ClientSlot* slot = SlotOf(h.id);
        if (!slot) continue;  // closed meanwhile
        slot->processing = false;
        try {
            SendToClient(h.id.index, h.answer);
            DisplayEvent(h.line);
        } catch (const std::exception& e) {
            const auto [number, description] = DescribeError(e);
            if (SlotOf(h.id)) FailDataArrival(h.id.index, number, description, false);
        }
    }
}

bool ServerEngine::HoldBindingWhileEditing(const std::string& mobileNo, const std::string& imeiNo) {
    if (!editingSettings_) return false;
    pendingBindings_.emplace_back(mobileNo, imeiNo);
    return true;
}

void ServerEngine::EndSettingsEdit() {
    editingSettings_ = false;
    if (pendingBindings_.empty()) return;
    // The window may have reloaded the file (Cancel) and so dropped the bindings: bind again
    // where the row still takes them, then save what the settings object now holds.
    for (const auto& [mobileNo, imeiNo] : pendingBindings_)
        AllowedMobiles::RegisterIMEINo(setup_.xMobiles, AllowedMobiles::MatchingRow(setup_.xMobiles, mobileNo, imeiNo),
                                       imeiNo);
    pendingBindings_.clear();
    SaveSettingsQuietly();
}

// The lines of a pass reach the file at its end; a crash loses at most those.
void ServerEngine::HoldRunLogForPass() {
    if (passLog_) return;
    passLog_.emplace(setup_);
    passEnd_->start(0);
}

void ServerEngine::DisplayEvent(const std::string& text) {
    std::string cut;
    const std::string& line = CutLogLine(text, cut);  // a request's values may be megabytes long
    emit EventDisplayed(line);
    setup_.AppendLog(line);
}

int ServerEngine::ShowBox(const std::string& text, int style, bool untitled) {
    return prompt_ ? prompt_->Show(text, style, untitled) : MessagePrompt::DefaultAnswer(style);
}

void ServerEngine::OnSetupMessage(const std::string& text, int button, int cancelButton, bool& cancel) {
    if (quietMessages_) {
        // A save the user did not ask for reports in the event display, not in a box in the
        // middle of a request.
        DisplayEvent(text);
        cancel = false;
        return;
    }
    cancel = ShowBox(text, button, false) == cancelButton;
}

// ---------------------------------------------------------------------------------------
// Accepting, receiving, sending, closing

void ServerEngine::TCPClient_ConnectionRequest(qintptr requestID) {
    HoldRunLogForPass();
    auto* socket = new StreamSocket;
    socket->AdoptAccepted(requestID, listener_->OfferedIP());
    const std::string ip = socket->PeerIP();
    const std::string host = ip;  // no reverse look-up: it would hold up every other connection
    if (setup_.IsIPBlocked(ip)) {
        DisplayEvent("Connection Request Blocked for Request ID : " + std::to_string(requestID) + " Remote Host : " +
                     host + " Remote IP : " + ip);
        socket->abort();
        delete socket;
        return;
    }
    lAcceptBusy = true;
    const std::int16_t index = table_.GetFreeTCPIndex();
    if (index < 0) {
        lAcceptBusy = false;
        socket->abort();
        delete socket;
        TCPClient_Error(0, kNoFreeIndex, "No free connection index.");
        return;
    }
    LoadSocket(index, socket, "");
    ClientSlot* slot = table_.Slot(index);
    slot->RemoteHostIP = ip;
    slot->RemoteHost = host;
    lAcceptBusy = false;
    DisplayEvent("Connection Request Accepted to Request ID : " + std::to_string(requestID) + " Client Index : " +
                 Index(index) + " Remote Host : " + host + " Remote IP : " + ip);
}

StreamSocket* ServerEngine::LoadSocket(std::int16_t index, StreamSocket* socket, const std::string& tag) {
    ClientSlot slot;
    slot.socket = socket;
    slot.Tag = tag;
    table_.Load(index, std::move(slot));
    socket->SetOwner(this, index);
    if (RequestLogFull()) socket->PauseReading(true);
    return socket;
}

// Every event first makes sure the index still holds this very socket: a closed connection's
// index may already belong to a new one.
void ServerEngine::SocketReadyRead(StreamSocket& socket, int key) {
    HoldRunLogForPass();
    const auto index = static_cast<std::int16_t>(key);
    if (SlotOfSocket(index, socket)) TCPClient_DataArrival(index);
}

void ServerEngine::SocketBytesWritten(StreamSocket& socket, int key, qint64 bytes) {
    HoldRunLogForPass();
    const auto index = static_cast<std::int16_t>(key);
    if (SlotOfSocket(index, socket)) OnBytesWritten(index, bytes);
}

// Only a connection being made (relay mode) reports that it is made; an accepted one is.
void ServerEngine::SocketConnected(StreamSocket& socket, int key) {
    const auto index = static_cast<std::int16_t>(key);
    if (SlotOfSocket(index, socket)) TCPClient_Connect(index);
}

void ServerEngine::SocketDisconnected(StreamSocket& socket, int key) {
    HoldRunLogForPass();
    const auto index = static_cast<std::int16_t>(key);
    if (SlotOfSocket(index, socket)) TCPClient_Close(index);
}

void ServerEngine::SocketError(StreamSocket& socket, int key, QAbstractSocket::SocketError error) {
    const auto index = static_cast<std::int16_t>(key);
    if (SlotOfSocket(index, socket)) OnSocketError(index, error, socket.ErrorString());
}

void ServerEngine::TCPClient_DataArrival(std::int16_t index) {
    ClientSlot* slot = table_.Slot(index);
    const ConnectionId id{index, slot->serial};
    std::string chunk = slot->socket->ReadAll();
    if (slot->refusedInput) return;
    try {
        table_.SetReceiveStartTime(index, false, Monotonic());
        slot->receiving = true;
        DisplayEvent("Data Received From Mobile No. " + slot->Tag + " Client Index : " + Index(index) +
                     " Data Length : " + std::to_string(chunk.size()));
        slot = SlotOf(id);
        if (!slot) return;  // closed while the line was shown
        RequestFramer& buffer = slot->receivedData;
        buffer.Append(chunk);
        slot->receiving = false;
        if (buffer.TooLarge()) {
            // Outside input may not grow the buffer without bound.
            FailDataArrival(index, kRequestTooLarge,
                            "No end marker within " + std::to_string(RequestFramer::kMaxRequestBytes) + " bytes.",
                            true);
            return;
        }
        HoldReadingPastRoom(index);
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        if (SlotOf(id)) FailDataArrival(index, number, description, false);
        return;
    }
    ProcessNextRequest(index);
}

void ServerEngine::ProcessNextRequest(std::int16_t index) {
    ClientSlot* slot = table_.Slot(index);
    if (!slot || slot->refusedInput) return;
    if (!slot->receivedData.HasRequest()) return;
    // One request of a connection at a time: the next waits until the earlier has been
    // answered and its answer sent, so that answers go out in the order of the requests.
    if (slot->processing.value_or(false) || !slot->pendingSends.empty()) return;
    // Its row could not be kept within the bound: it waits until the rows have gone in.
    if (RequestLogFull()) return;
    const ConnectionId id{index, slot->serial};
    std::optional<std::string> request = slot->receivedData.TakeRequest();
    try {
        const double started = slot->receiveStartTime;
        DisplayEvent("Data Received From IP : " + slot->RemoteHostIP + " Mobile No. " + slot->Tag +
                     " Client Index : " + Index(index) + " Data Length : " + std::to_string(request->size()) +
                     " Received Time : " + ElapsedText(started > 0 ? started : Monotonic(), Monotonic()));
        slot = SlotOf(id);
        if (!slot) return;  // closed while the line was shown
        table_.SetReceiveStartTime(index, true, 0);
        if (!slot->receivedData.Empty()) table_.SetReceiveStartTime(index, false, Monotonic());  // the next request has begun
        slot->processing = true;
        // A request in 7-bit characters is the same in both sets: handed on as it came.
        const bool waits = handler_->ProcessRequest(
            index, cp1252::SameInBoth(*request) ? std::move(*request) : cp1252::ToUtf8(*request));
        slot = SlotOf(id);
        if (!slot) return;
        // An answer waiting for a save, or a request for a company file being read, goes first.
        slot->processing = waits || IsHeld(id);
    } catch (const std::exception& e) {
        const auto [number, description] = DescribeError(e);
        if (SlotOf(id)) FailDataArrival(index, number, description, false);
        return;
    }
    // An answer that went out continues from its send completion; without one (the relay's
    // login answer) the next request may follow at once.
    if (slot->pendingSends.empty() && !*slot->processing) ScheduleNextRequest(index);
}

void ServerEngine::RequestAnswered(const ConnectionId& id) {
    ClientSlot* slot = SlotOf(id);
    if (!slot) return;
    slot->processing = IsHeld(id);
    if (slot->pendingSends.empty() && !*slot->processing) ScheduleNextRequest(id.index);
}

// A live socket is its own proof: its address is not given to another while it exists.
ClientSlot* ServerEngine::SlotOfSocket(std::int16_t index, const StreamSocket& socket) {
    ClientSlot* slot = table_.Slot(index);
    return slot && slot->socket == &socket ? slot : nullptr;
}

void ServerEngine::ScheduleNextRequest(std::int16_t index) {
    const ClientSlot* slot = table_.Slot(index);
    if (!slot || !slot->receivedData.HasRequest()) return;
    QTimer::singleShot(0, this, [this, id = table_.Id(index)] {
        HoldRunLogForPass();
        if (SlotOf(id)) ProcessNextRequest(id.index);
    });
}

void ServerEngine::FailDataArrival(std::int16_t index, long number, const std::string& description, bool closeAfter) {
    ClientSlot* slot = table_.Slot(index);
    if (!slot) return;
    const std::string mobileNo = slot->Tag;
    slot->receiving = false;
    slot->processing = false;
    slot->receiveStartTime = 0;
    slot->receivedData.Clear();
    slot->action = closeAfter ? "Close" : "";
    if (closeAfter) slot->refusedInput = true;
    try {
        SendToClient(index, BuildJSONString({"Action", "", "MobileNo", mobileNo, "Status", std::int16_t{0}, "Message",
                                             std::string("Data Receiving Error.") + kCRLF +
                                                 ErrNoSpacedDash({number, description})}));
    } catch (const std::exception&) {
        // The peer is gone: no further answer is tried for this chunk.
        if (closeAfter) TCPClient_Close(index);
    }
    DisplayEvent("Error while Data Arrival from Mobile No." + mobileNo + " Client Index :" + Index(index) +
                 " Error No. : " + std::to_string(number) + " Message : " + description);
}

void ServerEngine::SendToClient(std::int16_t pIndex, const std::string& pText) {
    SendToClient(pIndex, std::make_shared<std::string>(pText));
}

namespace {

// The 8-bit bytes of a text to hand to a socket: the text itself when no one else holds it
// (converted where it lies), else a copy.
std::string BytesOf(std::shared_ptr<std::string> text, bool convert) {
    std::string bytes = text.use_count() == 1 ? std::move(*text) : *text;
    if (convert) cp1252::FromUtf8InPlace(bytes);
    return bytes;
}

}  // namespace

void ServerEngine::SendToClient(std::int16_t pIndex, std::shared_ptr<std::string> pText) {
    table_.SetSendStartTime(pIndex, false, Monotonic());
    std::string line = "Sending Data for Mobile No." + table_.Tag(pIndex) + " Client Index : " + Index(pIndex);
    const ClientSlot* before = table_.Slot(pIndex);
    const std::optional<std::string> action = before ? before->action : std::nullopt;
    if (action) line += " Action : " + *action;
    const bool closeFollows = ClosesAfterSend(action.value_or(std::string()));
    DisplayEvent(line);
    ClientSlot* slot = table_.Slot(pIndex);
    if (!slot || slot->socket->state() != QAbstractSocket::ConnectedState)
        throw RuntimeError(kBadState, "Wrong protocol or connection state for the requested transaction or request");
    // The text shares its memory with the request log's row until that is stored, and only
    // then becomes its 8-bit bytes, in place: no copy of a large answer waits beside it.
    const bool convert = !cp1252::SameInBoth(*pText);
    const auto size = static_cast<qint64>(convert ? cp1252::SizeFromUtf8(*pText) : pText->size());
    if (size == 0) return;
    // The row of a request is stored before its answer leaves, so that a crash cannot lose
    // the row of a request the mobile saw answered; frames after a held one wait behind it.
    if (!heldFrames_.empty() || (watchedLog_ && watchedLog_->Uncommitted())) {
        heldFrames_.push_back(HeldFrame{ConnectionId{pIndex, slot->serial}, std::move(pText), convert, closeFollows});
        slot->pendingSends.push_back(size);
        return;
    }
    const qint64 written = slot->socket->Write(BytesOf(std::move(pText), convert), closeFollows);
    if (written != size) throw RuntimeError(kBadState, slot->socket->ErrorString());
    slot->pendingSends.push_back(written);
}

void ServerEngine::SendHeldFrames() {
    // A request still being handled (its pass interrupted by a message box's loop) keeps its
    // row and so the frames: they leave with the next commit.
    if (watchedLog_ && watchedLog_->Uncommitted()) return;
    // The frames' room is kept for the next commit: growing it again from nothing at every
    // commit made the allocator gather its free lists each time.
    std::vector<HeldFrame> frames;
    frames.swap(heldFrames_);
    for (HeldFrame& f : frames) {
        const ClientSlot* slot = SlotOf(f.id);
        if (!slot) continue;  // closed meanwhile
        StreamSocket* socket = slot->socket;
        std::string bytes = BytesOf(std::move(f.text), f.convert);
        const auto size = static_cast<qint64>(bytes.size());
        if (socket->Write(std::move(bytes), f.closeFollows) != size)
            FailDataArrival(f.id.index, kBadState, socket->ErrorString(), false);
    }
    frames.clear();
    if (heldFrames_.empty()) heldFrames_.swap(frames);
}

RequestLogWriter& ServerEngine::RequestLog() {
    RequestLogWriter& log = setup_.LogWriter();
    if (watchedLog_.data() != &log) {
        connect(&log, &RequestLogWriter::FullChanged, this, &ServerEngine::OnRequestLogFull);
        connect(&log, &RequestLogWriter::Committed, this, &ServerEngine::SendHeldFrames);
        connect(&log, &RequestLogWriter::Notice, this, &ServerEngine::DisplayEvent);
        connect(&log, &RequestLogWriter::Moved, this, &ServerEngine::AdmitHeldReading);
        log.SetGrouped(true);
        watchedLog_ = &log;
        // The writer may be full from its start (rows an earlier run left): said and followed now.
        OnRequestLogFull(log.Full());
    }
    return log;
}

void ServerEngine::OnBytesWritten(std::int16_t index, qint64 bytes) {
    ClientSlot* slot = table_.Slot(index);
    const ConnectionId id{index, slot->serial};
    while (bytes > 0) {
        auto& pending = slot->pendingSends;
        if (pending.empty()) return;
        const qint64 take = std::min<qint64>(bytes, pending.front());
        pending.front() -= take;
        bytes -= take;
        if (pending.front() > 0) continue;
        pending.erase(pending.begin());
        TCPClient_SendComplete(index);
        slot = SlotOf(id);
        if (!slot) return;
    }
}

void ServerEngine::TCPClient_SendComplete(std::int16_t index) {
    ClientSlot* slot = table_.Slot(index);
    const ConnectionId id{index, slot->serial};
    std::string action, notes;
    if (slot->action) {
        action = *slot->action;
        if (!action.empty()) notes += " Action : " + action;
        slot->action.reset();
    }
    if (slot->sendStartTime != 0) {
        notes += " Sending Time : " + ElapsedText(slot->sendStartTime, Monotonic());
        slot->sendStartTime = 0;
    }
    DisplayEvent("Data Sending Complete for Mobile No." + slot->Tag + " Client Index : " + Index(index) + notes);
    slot = SlotOf(id);
    if (!slot || !slot->pendingSends.empty()) return;
    // A further request already received on this connection is answered before it closes;
    // after a refusal ("Close") the connection closes and what followed it is dropped.
    if (!slot->refusedInput && action != "Close" && slot->receivedData.HasRequest()) {
        ScheduleNextRequest(index);
        return;
    }
    if (ClosesAfterSend(action)) TCPClient_Close(index);
}

// Direct mode answers once and closes; a relay connection closes only when told to.
bool ServerEngine::ClosesAfterSend(const std::string& action) const { return action == "Close" || setup_.lStaticIP; }

void ServerEngine::TCPClient_Close(std::int16_t index) {
    ClientSlot* slot = table_.Slot(index);
    if (!slot) return;
    DisplayEvent("Closing Connection for Mobile No." + slot->Tag + " Client Index : " + Index(index));
    StreamSocket* socket = slot->socket;
    socket->SetOwner(nullptr);
    socket->disconnectFromHost();
    socket->deleteLater();
    table_.Unload(index);
    std::erase_if(heldAnswers_, [index](const HeldAnswer& h) { return h.id.index == index; });
    std::erase_if(heldFrames_, [index](const HeldFrame& f) { return f.id.index == index; });
    if (relay_.active && relay_.waiting.index == index) {
        relayTimer_->stop();
        EndRelayWait(relay_.waiting, false);
    }
}

void ServerEngine::OnSocketError(std::int16_t index, QAbstractSocket::SocketError error, const std::string& text) {
    // A peer's orderly close is the close event, not an error.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    TCPClient_Error(index, SocketErrorNumber(error), text);
}

void ServerEngine::TCPClient_Error(std::int16_t index, int number, const std::string& description) {
    DisplayEvent("Error in connection for Mobile No." + table_.Tag(index) + " Client Index : " + Index(index) +
                 " Error No." + std::to_string(number) + " Message : " + description);
    if (index > 0) TCPClient_Close(index);
}

// ---------------------------------------------------------------------------------------
// Direct mode

void ServerEngine::StartAccepting() {
    DisplayEvent("Start Accepting Connection for mobile clients.");
    const quint16 port = PortNumber(setup_.cLocalPort);
    if (listener_->isListening()) listener_->close();
    // Many mobiles may connect at once while a request is being answered; the kernel holds
    // their connections until the event loop takes them.
    listener_->setListenBacklogSize(SOMAXCONN);
    if (!listener_->listen(QHostAddress::AnyIPv4, port))
        throw RuntimeError(SocketErrorNumber(listener_->serverError()), listener_->errorString().toStdString());
    lAcceptBusy = false;
    // While request-log rows wait for another program's lock past their bound, no new
    // connection is taken: it waits in the kernel's queue, and no row is lost.
    OnRequestLogFull(RequestLog().Full());
}

bool ServerEngine::RequestLogFull() const { return watchedLog_ && watchedLog_->Full(); }

namespace {

bool Held(const std::vector<ConnectionId>& held, const ConnectionId& id) {
    return std::any_of(held.begin(), held.end(),
                       [&](const ConnectionId& h) { return h.index == id.index && h.serial == id.serial; });
}

}  // namespace

void ServerEngine::OnRequestLogFull(bool full) {
    if (full != readingPaused_) {
        readingPaused_ = full;
        DisplayEvent(full ? "Accepting paused: " + std::to_string(watchedLog_ ? watchedLog_->WaitingBytes() : 0) +
                                " bytes of requests wait for the Request Log."
                          : std::string("Accepting resumed."));
        // Every connection, also those opened before and relay connections: their requests
        // would add rows too. What they send waits in the kernel meanwhile.
        std::vector<std::int16_t> indexes;
        for (auto& [index, slot] : table_.TCPClient()) {
            if (full) slot.socket->PauseReading(true);
            else if (!Held(heldReading_, {index, slot.serial}))
                heldReading_.push_back({index, slot.serial});  // read again as room allows
            indexes.push_back(index);
        }
        if (!full) {
            for (std::int16_t index : indexes) ScheduleNextRequest(index);
            AdmitHeldReading();
        }
    }
    if (!listener_->isListening()) return;
    if (full) listener_->pauseAccepting();
    else listener_->resumeAccepting();
}

std::size_t ServerEngine::UnkeptInput() const {
    std::size_t bytes = 0;
    for (const auto& [index, slot] : table_.TCPClient()) bytes += slot.receivedData.Size();
    return bytes;
}

void ServerEngine::HoldReadingPastRoom(std::int16_t index) {
    if (!watchedLog_ || !watchedLog_->RowsWait()) return;
    const std::size_t room = watchedLog_->Room();
    if (UnkeptInput() < room) return;
    ClientSlot* slot = table_.Slot(index);
    const ConnectionId id{index, slot->serial};
    slot->socket->PauseReading(true);
    if (!Held(heldReading_, id)) heldReading_.push_back(id);
}

void ServerEngine::AdmitHeldReading() {
    if (readingPaused_ || heldReading_.empty()) return;
    const bool bounded = watchedLog_ && watchedLog_->RowsWait();
    // Each connection let go may bring one read's worth (StreamSocket reads up to 1 MiB a pass)
    // before it is looked at again; at least one goes on while there is room at all.
    constexpr std::size_t kOneRead = std::size_t{1} << 20;
    std::size_t room = 0;
    if (bounded) {
        const std::size_t left = watchedLog_->Room(), input = UnkeptInput();
        if (left <= input) return;
        room = left - input;
    }
    std::size_t admitted = 0;
    while (!heldReading_.empty()) {
        if (bounded && admitted > 0 && room < kOneRead) break;
        const ConnectionId id = heldReading_.front();
        heldReading_.erase(heldReading_.begin());
        ClientSlot* slot = SlotOf(id);
        if (!slot) continue;  // closed meanwhile
        slot->socket->PauseReading(false);
        ++admitted;
        if (bounded) room -= std::min(room, kOneRead);
    }
}

bool ServerEngine::AskToCloseWhileProcessing() {
    if (table_.ProcessingCount() <= 1) return true;
    return ShowBox(std::string("Processing of some client is going on.") + kCRLF +
                       "Really you want to close all connection.",
                   MessagePrompt::kQuestion, false) == MessagePrompt::kYes;
}

void ServerEngine::CloseAllConnections() {
    std::vector<std::int16_t> indexes;
    for (auto& [index, slot] : table_.TCPClient()) indexes.push_back(index);
    for (std::int16_t index : indexes) TCPClient_Close(index);
}

// Both stop commands report a failure to close in the same untitled error box.
void ServerEngine::ReportCloseAllError(const std::exception& e) {
    ShowBox(std::string("Error while closing all connection.") + kCRLF + ErrorNoDash(DescribeError(e)),
            MessagePrompt::kError, true);
}

void ServerEngine::StopAccepting() {
    if (!AskToCloseWhileProcessing()) return;
    try {
        DisplayEvent("Stop Accepting Connection for mobile clients.");
        listener_->close();
        CloseAllConnections();
    } catch (const std::exception& e) {
        ReportCloseAllError(e);
    }
}

// ---------------------------------------------------------------------------------------
// Relay mode

std::string ServerEngine::RelayLoginMessage(const std::string& mobileNo, const std::string& imeiNo) const {
    return BuildJSONString({"Action", "Login", "DongleNo", setup_.cDongleNo, "MobileNo", mobileNo, "IMEINo", imeiNo});
}

void ServerEngine::LoginToServer(const std::string& mobileNo) {
    if (mobileNo.empty() && (HasConnections() || relay_.active)) {
        ShowBox(std::string("Already Connected to Server.") + kCRLF + "Please click logout and click Login Again.",
                MessagePrompt::kWarning, true);
        return;
    }
    if (relay_.active) return;
    PortNumber(setup_.cRemotePort);
    relay_ = RelayRun{};
    relay_.active = true;
    relay_.mobileNo = mobileNo;
    ContinueRelayLogin();
}

void ServerEngine::ContinueRelayLogin() {
    using Col = clsSetup::MobileCol;
    const XArray& mobiles = setup_.xMobiles;
    try {
        for (; relay_.nextRow <= mobiles.UpperBound(1); ++relay_.nextRow) {
            const int row = relay_.nextRow;
            const Variant& locked = mobiles(row, Col::Locked);
            if (!locked.IsEmpty() && !locked.IsNull() && locked.ToBool()) continue;
            const std::string rowMobile = mobiles(row, Col::MobileNo).ToText();
            if (!relay_.mobileNo.empty() && rowMobile != relay_.mobileNo) continue;
            if (row + 1 > ConnectionTable::kMaxIndex) break;
            const auto index = static_cast<std::int16_t>(row + 1);
            ++relay_.nextRow;
            if (table_.IsLoaded(index)) TCPClient_Close(index);
            StreamSocket* socket = LoadSocket(index, new StreamSocket, rowMobile);
            table_.Slot(index)->RemoteHostIP = setup_.cRemoteIP;
            table_.Slot(index)->RemoteHost = setup_.cRemoteIP;
            table_.Slot(index)->LoginIMEI = AllowedMobiles::BoundIMEINo(mobiles, row);
            relay_.waiting = table_.Id(index);
            relay_.waitingMobile = rowMobile;
            relay_.waitingIMEI = mobiles(row, Col::IMEINo).ToText();
            relayTimer_->start(relayConnectWaitMs_);
            socket->ConnectTo(QString::fromStdString(setup_.cRemoteIP), PortNumber(setup_.cRemotePort));
            return;  // goes on when the socket has connected, failed, or the wait is over
        }
    } catch (const std::exception& e) {
        DisplayEvent("Error while Login to Server. " + ErrorNoSpacedDash(DescribeError(e)));
    }
    relay_.active = false;
    relay_.waiting = ConnectionId{};
    emit RelayLoginFinished();
}

void ServerEngine::TCPClient_Connect(std::int16_t index) {
    DisplayEvent("Connected to Server for Mobile No.:" + table_.Tag(index) + " Client Index : " + Index(index));
    if (relay_.active && relay_.waiting.index == index) {
        relayTimer_->stop();
        EndRelayWait(relay_.waiting, true);
    }
}

void ServerEngine::EndRelayWait(ConnectionId id, bool connected) {
    if (!relay_.active || relay_.waiting.index < 0 || relay_.waiting.serial != id.serial) return;
    relay_.waiting = ConnectionId{};
    const std::int16_t index = id.index;
    const ClientSlot* slot = SlotOf(id);
    if (connected && slot && slot->socket->state() == QAbstractSocket::ConnectedState) {
        try {
            table_.SetAction(index, "Login");
            SendToClient(index, RelayLoginMessage(relay_.waitingMobile, relay_.waitingIMEI));
        } catch (const std::exception& e) {
            const auto [number, description] = DescribeError(e);
            TCPClient_Error(index, static_cast<int>(number), description);
        }
    }
    if (!relay_.mobileNo.empty()) relay_.nextRow = setup_.xMobiles.UpperBound(1) + 1;  // one row only
    // The next mobile starts from the event loop, not from inside this socket's handler.
    QTimer::singleShot(0, this, [this] {
        if (relay_.active && relay_.waiting.index < 0) ContinueRelayLogin();
    });
}

void ServerEngine::LogoutFromServer() {
    if (!AskToCloseWhileProcessing()) return;
    try {
        CloseAllConnections();
    } catch (const std::exception& e) {
        ReportCloseAllError(e);
    }
}

}  // namespace orv
