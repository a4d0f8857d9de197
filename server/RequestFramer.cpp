#include "RequestFramer.h"

#include <algorithm>

#include "platform/json/BuildJSONString.h"

namespace orv {

namespace {

constexpr std::size_t kMarkerLength = 5;

}  // namespace

void RequestFramer::Append(const std::string& chunk) {
    // The bytes already taken go before the buffer grows, once they are half of it.
    if (start_ > 0 && start_ >= data_.size() - start_) {
        data_.erase(0, start_);
        scanned_ -= std::min(scanned_, start_);
        if (marker_) *marker_ -= start_;
        start_ = 0;
    }
    data_ += chunk;
}

void RequestFramer::Scan() const {
    if (marker_) return;
    // Only the new bytes (and the tail that may begin a split marker) are searched again.
    for (std::size_t i = std::max(scanned_, start_);
         (i = data_.find('<', i)) != std::string::npos && i + kMarkerLength <= data_.size(); ++i) {
        if (IsEOFMarkerAt(data_, i)) {
            marker_ = i;
            return;
        }
    }
    scanned_ = std::max(start_, data_.size() >= kMarkerLength ? data_.size() - kMarkerLength + 1 : 0);
}

bool RequestFramer::HasRequest() const {
    Scan();
    return marker_.has_value();
}

bool RequestFramer::TooLarge() const {
    if (!HasRequest()) return Size() > kMaxRequestBytes;
    return *marker_ - start_ > kMaxRequestBytes || data_.size() - (*marker_ + kMarkerLength) > kMaxRequestBytes;
}

std::optional<std::string> RequestFramer::TakeRequest() {
    if (!HasRequest()) return std::nullopt;
    const std::size_t end = *marker_ + kMarkerLength;
    std::string request = data_.substr(start_, end - start_);
    start_ = end;
    scanned_ = end;
    marker_.reset();
    if (start_ == data_.size()) Clear();
    return request;
}

void RequestFramer::Clear() {
    data_.clear();
    start_ = 0;
    scanned_ = 0;
    marker_.reset();
}

}  // namespace orv
