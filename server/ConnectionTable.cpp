#include "ConnectionTable.h"

#include <cctype>
#include <cmath>

#include "platform/Variant.h"

namespace orv {

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::int16_t ConnectionTable::GetFreeTCPIndex() const {
    int expected = 1;
    for (auto it = TCPClient.lower_bound(1); it != TCPClient.end(); ++it, ++expected)
        if (it->first != expected) break;
    return expected > kMaxIndex ? std::int16_t{-1} : static_cast<std::int16_t>(expected);
}

ClientSlot* ConnectionTable::Slot(std::int16_t index) {
    auto it = TCPClient.find(index);
    return it == TCPClient.end() ? nullptr : &it->second;
}

std::string ConnectionTable::Tag(std::int16_t index) const {
    auto it = TCPClient.find(index);
    return it == TCPClient.end() ? std::string() : it->second.Tag;
}

namespace {

void SetStartTime(std::map<std::int16_t, double>& map, std::int16_t index, bool reset, double now) {
    auto it = map.find(index);
    if (it == map.end()) {
        map[index] = now;
    } else if (reset) {
        it->second = 0;
    } else if (it->second == 0) {
        it->second = now;
    }
}

}  // namespace

void ConnectionTable::SetReceiveStartTime(std::int16_t index, bool reset, double now) {
    SetStartTime(oReceiveStartTime, index, reset, now);
}

void ConnectionTable::SetSendStartTime(std::int16_t index, bool reset, double now) {
    SetStartTime(oSendStartTime, index, reset, now);
}

std::int16_t ConnectionTable::GetTCPIndex(const std::string& mobileNo) const {
    auto it = oMobileIndex.find(mobileNo);
    return it == oMobileIndex.end() ? std::int16_t{0} : it->second;
}

void ConnectionTable::RemoveClientState(std::int16_t index) {
    oReceivedData.erase(index);
    oReceiving.erase(index);
    oProcessing.erase(index);
    oReceiveStartTime.erase(index);
    oSendStartTime.erase(index);
    oAction.erase(index);
    // Every mobile entry naming this connection goes, not only that of its last mobile: a
    // connection that signed in one mobile and then another would otherwise leave the first
    // one "already connected" for good.
    for (auto it = oMobileIndex.begin(); it != oMobileIndex.end();)
        it = it->second == index ? oMobileIndex.erase(it) : std::next(it);
}

std::string ElapsedText(double from, double to) {
    return FormatDouble(std::round((to - from) * 100000.0) / 100000.0);
}

}  // namespace orv
