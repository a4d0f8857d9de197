#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ConnectionTable.h"
#include "RequestProcessor.h"
#include "SignInTable.h"
#include "StreamSocket.h"
#include "setup/clsSetup.h"

class QTimer;

namespace orv {

class Clock;
class RequestLogWriter;
class ListenSocket;
class MessagePrompt;
class RequestHandler;
class clsSetup;

// The server window's connections, without the window: the socket array with its
// per-connection state, receiving and framing, sending, and the direct (listening) and relay
// (logged-in) modes. Everything runs on the thread of the Qt event loop; no handler waits in a
// nested loop. Work for a connection that is still busy with an earlier request runs after
// it, in arrival order.
class ServerEngine : public QObject, private StreamSocket::Owner {
    Q_OBJECT
public:
    ServerEngine(clsSetup& setup, std::shared_ptr<const Clock> clock, QObject* parent = nullptr);
    ~ServerEngine() override;

    // ---- What the window hands in ----
    // Answers the engine's and the settings object's message boxes; null: default buttons.
    void SetPrompt(MessagePrompt* prompt) { prompt_ = prompt; }
    MessagePrompt* Prompt() const { return prompt_; }
    void SetProcessorFactory(ProcessorFactory factory);
    // How long a relay connection may take to connect before its login is given up.
    void SetRelayConnectWaitMs(int ms) { relayConnectWaitMs_ = ms; }

    bool lTestingMode = false;
    std::string cAndroidVersion;
    std::string ciOSVersion;

    // ---- Commands (the start and stop buttons choose by Setup().lStaticIP) ----
    // Raise RuntimeError when listening or connecting cannot start.
    void StartAccepting();
    void StopAccepting();
    void LoginToServer(const std::string& mobileNo);
    void LogoutFromServer();

    // ---- State the window reads ----
    bool IsListening() const;
    std::uint16_t ListeningPort() const;
    // True while any connection socket besides the listener is loaded.
    bool HasConnections() const { return !table_.TCPClient().empty(); }
    bool IsRelayLoginRunning() const { return relay_.active; }
    std::int16_t GetTCPIndex(const std::string& pMobileNo) const { return table_.GetTCPIndex(pMobileNo); }
    bool CheckMobileNo(const std::string& pMobileNo, const std::string& pIMEINo) const;

    clsSetup& Setup() { return setup_; }
    ConnectionTable& Table() { return table_; }
    SignInTable& Logins() { return logins_; }
    double Now() const;

    // The setup window edits the settings in place between these two calls. Devices bound
    // at sign-in meanwhile are bound again, if the window's outcome dropped them, and saved
    // when it has closed.
    void BeginSettingsEdit() { editingSettings_ = true; }
    void EndSettingsEdit();

    // Takes up the request log: its lines reach the window, and rows an earlier run left
    // waiting for its lock are moved in. Called once the run log has started.
    void WatchRequestLog() { RequestLog(); }

    // One progress line: shown by the window (EventDisplayed) and written to the run log.
    void DisplayEvent(const std::string& text);

    // Puts one frame on a connection; RuntimeError when the connection cannot take it.
    void SendToClient(std::int16_t pIndex, const std::string& pText);
    // The same for a text that others hold too (an answer and its request-log row): sent
    // without a copy of its own once no one else holds it.
    void SendToClient(std::int16_t pIndex, std::shared_ptr<std::string> pText);

    // Closes a connection and forgets its state (also the handler of the peer's close).
    void TCPClient_Close(std::int16_t index);

    // ---- What the request handler uses ----
    // The request log, its rows grouped: each answer leaves once its row is stored, and the
    // rows of one pass of the event loop are stored together.
    RequestLogWriter& RequestLog();
    // The run-log lines of one pass of the event loop (its accepts, requests, sends and
    // closes) reach the file together as the pass ends.
    void HoldRunLogForPass();
    void FailDataArrival(std::int16_t index, long number, const std::string& description, bool closeAfter);
    // A request that waited (RequestHandler::ProcessRequest) has been answered.
    void RequestAnswered(const ConnectionId& id);
    // A device just bound at sign-in, while the setup window edits the settings: kept to be
    // bound again and saved when the window has closed (true), since saving now would also
    // write the window's unsaved edits. False when no window edits them.
    bool HoldBindingWhileEditing(const std::string& mobileNo, const std::string& imeiNo);

    // Sends the answer, then shows the line, once the settings have been saved: the device
    // bindings of all sign-ins waiting so share one save. The connection takes no further
    // request meanwhile.
    void AnswerAfterSave(std::int16_t index, const std::string& answer, const std::string& line);

    // The relay login message of one allowed mobile.
    std::string RelayLoginMessage(const std::string& mobileNo, const std::string& imeiNo) const;

signals:
    void EventDisplayed(const std::string& text);
    // The relay login run has gone through its mobiles.
    void RelayLoginFinished();

private:
    void TCPClient_ConnectionRequest(qintptr requestID);
    void TCPClient_DataArrival(std::int16_t index);
    void TCPClient_SendComplete(std::int16_t index);
    void TCPClient_Error(std::int16_t index, int number, const std::string& description);
    void TCPClient_Connect(std::int16_t index);
    // Whether a connection is closed once what it was sent (under the action) has left.
    bool ClosesAfterSend(const std::string& action) const;

    // The table owns the socket from here until TCPClient_Close. Sockets have no parent: a
    // parent finds a child it loses by walking all its children, at every close of a
    // thousand open connections.
    StreamSocket* LoadSocket(std::int16_t index, StreamSocket* socket, const std::string& tag);
    // The events of the sockets it loaded, keyed by their indexes.
    void SocketReadyRead(StreamSocket& socket, int key) override;
    void SocketBytesWritten(StreamSocket& socket, int key, qint64 bytes) override;
    void SocketConnected(StreamSocket& socket, int key) override;
    void SocketDisconnected(StreamSocket& socket, int key) override;
    void SocketError(StreamSocket& socket, int key, QAbstractSocket::SocketError error) override;
    void OnBytesWritten(std::int16_t index, qint64 bytes);
    void OnSocketError(std::int16_t index, QAbstractSocket::SocketError error, const std::string& text);
    // Takes the connection's next complete request, once its earlier request has been
    // answered and sent.
    void ProcessNextRequest(std::int16_t index);
    void ScheduleNextRequest(std::int16_t index);
    // The slot of that connection: null once it has closed, also when a new connection has
    // taken its index meanwhile.
    ClientSlot* SlotOf(const ConnectionId& id) { return table_.Slot(id); }
    // The slot at the index while it holds this socket (the socket's own events).
    ClientSlot* SlotOfSocket(std::int16_t index, const StreamSocket& socket);
    void CloseAllConnections();
    void ReportCloseAllError(const std::exception& e);
    bool AskToCloseWhileProcessing();
    int ShowBox(const std::string& text, int style, bool untitled);
    void OnSetupMessage(const std::string& text, int button, int cancelButton, bool& cancel);

    // Relay login run: one mobile at a time, each given a bounded time to connect.
    void ContinueRelayLogin();
    void EndRelayWait(ConnectionId id, bool connected);  // a copy: it clears relay_.waiting

    clsSetup& setup_;
    std::shared_ptr<const Clock> clock_;
    MessagePrompt* prompt_ = nullptr;
    std::unique_ptr<RequestHandler> handler_;
    ListenSocket* listener_;
    ConnectionTable table_;
    SignInTable logins_;
    bool lAcceptBusy = false;
    bool quietMessages_ = false;
    bool editingSettings_ = false;
    std::vector<std::pair<std::string, std::string>> pendingBindings_;  // mobile, device
    void SaveSettingsQuietly();
    // Past the bound of waiting rows no connection is taken and none is read from.
    void OnRequestLogFull(bool full);
    bool RequestLogFull() const;
    QPointer<RequestLogWriter> watchedLog_;  // whose fullness pauses accepting
    bool readingPaused_ = false;
    // While rows wait for the log, what connections have sent and is not yet kept counts
    // against the bound too: a connection whose input passes the room left is not read from
    // until the move of the rows has made room (AdmitHeldReading), a few at a time.
    std::vector<ConnectionId> heldReading_;
    std::size_t UnkeptInput() const;
    void HoldReadingPastRoom(std::int16_t index);
    void AdmitHeldReading();
    struct HeldFrame {
        ConnectionId id;
        std::shared_ptr<std::string> text;  // the answer's text itself, shared with its row
        bool convert;                        // to the 8-bit set as it leaves (not ASCII alone)
        bool closeFollows;
    };
    std::vector<HeldFrame> heldFrames_;  // answers waiting for their rows, in order
    void SendHeldFrames();
    struct HeldAnswer {
        ConnectionId id;
        std::string answer, line;
    };
    std::vector<HeldAnswer> heldAnswers_;
    QTimer* saveTimer_;
    void SaveThenAnswer();
    bool IsHeld(const ConnectionId& id) const;

    std::optional<clsSetup::LogBatch> passLog_;
    QTimer* passEnd_;

    struct RelayRun {
        bool active = false;
        std::string mobileNo;
        int nextRow = 0;
        ConnectionId waiting;  // index -1: none
        std::string waitingMobile, waitingIMEI;
    } relay_;
    QTimer* relayTimer_;
    int relayConnectWaitMs_ = 3000;
};

}  // namespace orv
