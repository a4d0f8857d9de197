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
    Unload(index);  // what a socket there kept goes with it
    const int highest = clients_.empty() ? 0 : clients_.rbegin()->first;
    for (int gap = highest + 1; gap < index; ++gap) free_.insert(static_cast<std::int16_t>(gap));
    free_.erase(index);
    slot.serial = ++lastSerial_;
    ClientSlot& loaded = clients_[index] = std::move(slot);
    const auto at = static_cast<std::size_t>(index);
    if (slots_.size() <= at) slots_.resize(at + 1);
    slots_[at] = &loaded;
    return loaded;
}

void ConnectionTable::Unload(std::int16_t index) {
    const auto it = clients_.find(index);
    if (it == clients_.end()) return;
    // Every mobile entry naming this connection goes, not only that of its last mobile: a
    // connection that signed in one mobile and then another would otherwise leave the first
    // one "already connected" for good.
    // The entry stays with no connection (0): the mobile's next connection, mostly a moment
    // later, takes it again without making it anew. Only allowed mobiles ever get one.
    for (const std::string& mobileNo : it->second.mobiles)
        if (const auto entry = oMobileIndex.find(mobileNo); entry != oMobileIndex.end() && entry->second == index)
            entry->second = 0;
    clients_.erase(it);
    slots_[static_cast<std::size_t>(index)] = nullptr;
    free_.insert(index);
    const std::int16_t highest = clients_.empty() ? std::int16_t{0} : clients_.rbegin()->first;
    free_.erase(free_.upper_bound(highest), free_.end());
}

const ClientSlot* ConnectionTable::Find(std::int16_t index) const {
    const auto at = static_cast<std::size_t>(index);
    return index >= 0 && at < slots_.size() ? slots_[at] : nullptr;
}

ClientSlot* ConnectionTable::Slot(std::int16_t index) { return const_cast<ClientSlot*>(Find(index)); }

ClientSlot* ConnectionTable::Slot(const ConnectionId& id) {
    ClientSlot* slot = Slot(id.index);
    return slot && slot->serial == id.serial ? slot : nullptr;
}

ConnectionId ConnectionTable::Id(std::int16_t index) const {
    const ClientSlot* slot = Find(index);
    return ConnectionId{index, slot ? slot->serial : 0};
}

std::string ConnectionTable::Tag(std::int16_t index) const {
    const ClientSlot* slot = Find(index);
    return slot ? slot->Tag : std::string();
}

void ConnectionTable::SetAction(std::int16_t index, const std::string& action) {
    if (ClientSlot* slot = Slot(index)) slot->action = action;
}

std::size_t ConnectionTable::ProcessingCount() const {
    std::size_t n = 0;
    for (const auto& [index, slot] : clients_) n += slot.processing.has_value() ? 1 : 0;
    return n;
}

namespace {

void SetStartTime(double& start, bool reset, double now) {
    if (reset) start = 0;
    else if (start == 0) start = now;
}

}  // namespace

void ConnectionTable::SetReceiveStartTime(std::int16_t index, bool reset, double now) {
    if (ClientSlot* slot = Slot(index)) SetStartTime(slot->receiveStartTime, reset, now);
}

void ConnectionTable::SetSendStartTime(std::int16_t index, bool reset, double now) {
    if (ClientSlot* slot = Slot(index)) SetStartTime(slot->sendStartTime, reset, now);
}

std::int16_t ConnectionTable::GetTCPIndex(const std::string& mobileNo) const {
    auto it = oMobileIndex.find(mobileNo);
    return it == oMobileIndex.end() ? std::int16_t{0} : it->second;
}

void ConnectionTable::SetMobileIndex(const std::string& mobileNo, std::int16_t index) {
    ClientSlot* slot = Slot(index);
    if (!slot) return;
    const auto [it, added] = oMobileIndex.try_emplace(mobileNo, index);
    if (!added) {
        if (it->second == index) return;
        it->second = index;
    }
    NoCaseLess less;
    for (const std::string& name : slot->mobiles)
        if (!less(name, mobileNo) && !less(mobileNo, name)) return;
    slot->mobiles.push_back(mobileNo);
}

std::string ElapsedText(double from, double to) {
    const double units = std::round((to - from) * 100000.0);  // hundred-thousandths of a second
    // Two lines of every request show one: written from the whole count, which is the decimal
    // that FormatDouble gives the rounded seconds (at most fifteen digits), without its
    // general conversion.
    if (!(std::abs(units) < 1e15)) return FormatDouble(units / 100000.0);
    return FormatWholeCount(static_cast<long long>(units), 5);
}

}  // namespace orv
