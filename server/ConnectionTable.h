#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "IndexMap.h"
#include "RequestFramer.h"

namespace orv {

class StreamSocket;

// Mobile numbers and other text keys compare without regard to case, as the per-connection
// dictionaries do.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// One loaded socket of the array: the connection, its mobile number (the socket's tag) and
// the peer's address as it was when the connection was made.
struct ClientSlot {
    StreamSocket* socket = nullptr;
    std::string Tag;
    std::string RemoteHostIP;
    std::string RemoteHost;
    std::string LoginIMEI;  // relay mode: the device the connection's relay login named
};

// The socket array above index 0 and the seven per-connection maps beside it. Index 0, the
// listening socket, lives with the engine. The maps by index are IndexMaps: every request of
// every connection reads and writes them several times.
class ConnectionTable {
public:
    static constexpr std::int16_t kMaxIndex = 32767;

    // The loaded sockets by index. Loaded and unloaded only through Load and Unload, which
    // keep the free indexes at hand: finding one must not walk a thousand connections.
    const std::map<std::int16_t, ClientSlot>& TCPClient() const { return clients_; }
    ClientSlot& Load(std::int16_t index, ClientSlot slot);
    void Unload(std::int16_t index);

    IndexMap<RequestFramer> oReceivedData;
    IndexMap<bool> oReceiving;
    IndexMap<bool> oProcessing;
    IndexMap<double> oReceiveStartTime;  // monotonic seconds; 0 = none under way
    IndexMap<double> oSendStartTime;
    IndexMap<std::string> oAction;
    // The mobile's signed-in connection; a later sign-in on another connection takes it over.
    void SetMobileIndex(const std::string& mobileNo, std::int16_t index);

    // The lowest index of 1 or more with no socket; -1 when all are taken.
    std::int16_t GetFreeTCPIndex() const;
    bool IsLoaded(std::int16_t index) const { return slots_.count(index) != 0; }
    ClientSlot* Slot(std::int16_t index);
    // The connection's mobile number, "" for an index that holds no socket.
    std::string Tag(std::int16_t index) const;

    // With no entry, or unless reset, an unfinished start is kept; reset stores 0.
    void SetReceiveStartTime(std::int16_t index, bool reset, double now);
    void SetSendStartTime(std::int16_t index, bool reset, double now);

    // The index of the mobile's signed-in connection, 0 when there is none.
    std::int16_t GetTCPIndex(const std::string& mobileNo) const;

    // Drops the connection's entries and the mobile entries that point at it; a newer sign-in
    // of a mobile on another connection survives.
    void RemoveClientState(std::int16_t index);

private:
    std::map<std::int16_t, ClientSlot> clients_;
    IndexMap<ClientSlot*> slots_;  // the same, found at once
    std::set<std::int16_t> free_;  // the free indexes below the highest loaded one
    std::map<std::string, std::int16_t, NoCaseLess> oMobileIndex;
    IndexMap<std::vector<std::string>> mobilesOf_;  // the names each connection was given
};

// Seconds between two clock readings, rounded to 5 decimals, as progress lines show them.
std::string ElapsedText(double from, double to);

}  // namespace orv
