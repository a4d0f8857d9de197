#include "ConnectionTable.h"

#include <cctype>
#include <cmath>

#include "platform/Variant.h"

namespace orv {

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto p = static_cast<unsigned char>(a[i]), q = static_cast<unsigned char>(b[i]);
        if (p == q) continue;  // mobile numbers: digits, mostly the same
        const int x = p < 0x80 ? (p >= 'a' && p <= 'z' ? p - 32 : p) : std::toupper(p);
        const int y = q < 0x80 ? (q >= 'a' && q <= 'z' ? q - 32 : q) : std::toupper(q);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::int16_t ConnectionTable::GetFreeTCPIndex() const {
    if (!free_.empty()) return *free_.begin();
    const int next = clients_.empty() ? 1 : clients_.rbegin()->first + 1;
    return next > kMaxIndex ? std::int16_t{-1} : static_cast<std::int16_t>(next);
}

ClientSlot& ConnectionTable::Load(std::int16_t index, ClientSlot slot) {
    const int highest = clients_.empty() ? 0 : clients_.rbegin()->first;
    for (int gap = highest + 1; gap < index; ++gap) free_.insert(static_cast<std::int16_t>(gap));
    free_.erase(index);
    ClientSlot& loaded = clients_[index] = std::move(slot);
    slots_[index] = &loaded;
    return loaded;
}

void ConnectionTable::Unload(std::int16_t index) {
    if (!clients_.erase(index)) return;
    slots_.erase(index);
    free_.insert(index);
    const std::int16_t highest = clients_.empty() ? std::int16_t{0} : clients_.rbegin()->first;
    free_.erase(free_.upper_bound(highest), free_.end());
}

ClientSlot* ConnectionTable::Slot(std::int16_t index) {
    auto it = slots_.find(index);
    return it == slots_.end() ? nullptr : it->second;
}

std::string ConnectionTable::Tag(std::int16_t index) const {
    auto it = slots_.find(index);
    return it == slots_.end() ? std::string() : it->second->Tag;
}

namespace {

void SetStartTime(IndexMap<double>& map, std::int16_t index, bool reset, double now) {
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
    const auto names = mobilesOf_.find(index);
    if (names == mobilesOf_.end()) return;
    for (const std::string& mobileNo : names->second)
        if (const auto it = oMobileIndex.find(mobileNo); it != oMobileIndex.end() && it->second == index)
            oMobileIndex.erase(it);
    mobilesOf_.erase(names);
}

void ConnectionTable::SetMobileIndex(const std::string& mobileNo, std::int16_t index) {
    const auto [it, added] = oMobileIndex.try_emplace(mobileNo, index);
    if (!added) {
        if (it->second == index) return;
        it->second = index;
    }
    std::vector<std::string>& names = mobilesOf_[index];
    NoCaseLess less;
    for (const std::string& name : names)
        if (!less(name, mobileNo) && !less(mobileNo, name)) return;
    names.push_back(mobileNo);
}

std::string ElapsedText(double from, double to) {
    return FormatDouble(std::round((to - from) * 100000.0) / 100000.0);
}

}  // namespace orv
