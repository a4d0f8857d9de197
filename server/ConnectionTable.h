#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RequestFramer.h"

namespace orv {

class StreamSocket;

// Mobile numbers and other text keys compare without regard to case, as the per-connection
// dictionaries do.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A connection as work that outlives the moment it was made names it (a parked request, a
// held answer, a queued call): its index and the serial number the table gave it as it was
// loaded. Indexes are given out again, and so are a closed socket's addresses; serial numbers
// never are while the server runs.
struct ConnectionId {
    std::int16_t index = -1;
    std::uint64_t serial = 0;
};

// One loaded socket of the array: the connection, its mobile number (the socket's tag), the
// peer's address as it was when the connection was made, and everything the server keeps
// about the connection, which goes with it when it is unloaded.
struct ClientSlot {
    StreamSocket* socket = nullptr;
    std::uint64_t serial = 0;  // given by ConnectionTable::Load
    std::string Tag;
    std::string RemoteHostIP;
    std::string RemoteHost;
    std::string LoginIMEI;  // relay mode: the device the connection's relay login named

    RequestFramer receivedData;       // the bytes received and not yet taken as requests
    bool receiving = false;
    std::optional<bool> processing;  // set once the connection has had a request
    double receiveStartTime = 0;      // monotonic seconds; 0 = none under way
    double sendStartTime = 0;
    std::optional<std::string> action;    // the action the answer under way belongs to
    // Unsent bytes of each send, in order: mostly one, so a vector (a deque takes half a
    // kilobyte for its first element).
    std::vector<std::int64_t> pendingSends;
    bool refusedInput = false;            // further data is dropped
    std::vector<std::string> mobiles;     // the mobile numbers it was given (SetMobileIndex)
};

// The socket array above index 0. Index 0, the listening socket, lives with the engine.
class ConnectionTable {
public:
    static constexpr std::int16_t kMaxIndex = 32767;

    // The loaded sockets by index. Loaded and unloaded only through Load and Unload, which
    // keep the free indexes at hand: finding one must not walk a thousand connections.
    const std::map<std::int16_t, ClientSlot>& TCPClient() const { return clients_; }
    ClientSlot& Load(std::int16_t index, ClientSlot slot);
    // Drops the connection with all it kept, and the mobile entries that point at it; a newer
    // sign-in of a mobile on another connection survives.
    void Unload(std::int16_t index);

    // The mobile's signed-in connection; a later sign-in on another connection takes it over.
    // Nothing for an index without a socket (closed while its sign-in was handled).
    void SetMobileIndex(const std::string& mobileNo, std::int16_t index);

    // The lowest index of 1 or more with no socket; -1 when all are taken.
    std::int16_t GetFreeTCPIndex() const;
    bool IsLoaded(std::int16_t index) const { return Find(index) != nullptr; }
    // Null for an index that holds no socket.
    ClientSlot* Slot(std::int16_t index);
    // Null unless the index still holds that very connection.
    ClientSlot* Slot(const ConnectionId& id);
    // The connection at the index now (serial 0 for an index that holds no socket).
    ConnectionId Id(std::int16_t index) const;
    // The connection's mobile number, "" for an index that holds no socket.
    std::string Tag(std::int16_t index) const;
    // The action of the connection's answer under way (nothing for an index without a socket).
    void SetAction(std::int16_t index, const std::string& action);
    // How many connections have had a request.
    std::size_t ProcessingCount() const;

    // Unless reset, an unfinished start is kept; reset stores 0. Nothing for an index without
    // a socket.
    void SetReceiveStartTime(std::int16_t index, bool reset, double now);
    void SetSendStartTime(std::int16_t index, bool reset, double now);

    // The index of the mobile's signed-in connection, 0 when there is none.
    std::int16_t GetTCPIndex(const std::string& mobileNo) const;

private:
    std::map<std::int16_t, ClientSlot> clients_;
    // The same slots by index, found at once (null where there is none): every request of
    // every connection asks for its slot several times.
    std::vector<ClientSlot*> slots_;
    const ClientSlot* Find(std::int16_t index) const;
    std::set<std::int16_t> free_;  // the free indexes below the highest loaded one
    std::uint64_t lastSerial_ = 0;
    std::map<std::string, std::int16_t, NoCaseLess> oMobileIndex;
};

// Seconds between two clock readings, rounded to 5 decimals, as progress lines show them.
std::string ElapsedText(double from, double to);

}  // namespace orv
