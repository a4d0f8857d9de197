#include "RequestFramer.h"


#include "platform/json/BuildJSONString.h"

namespace orv {

namespace {

constexpr std::size_t kMarkerLength = 5;

}  // namespace

void RequestFramer::Append(const std::string& chunk) { data_ += chunk; }

void RequestFramer::Scan() const {
    if (marker_) return;
    // Only the new bytes (and the tail that may begin a split marker) are searched again.
    for (std::size_t i = scanned_; (i = data_.find('<', i)) != std::string::npos && i + kMarkerLength <= data_.size();
         ++i) {
        if (IsEOFMarkerAt(data_, i)) {
            marker_ = i;
            return;
        }
    }
    scanned_ = data_.size() >= kMarkerLength ? data_.size() - kMarkerLength + 1 : 0;
}

bool RequestFramer::HasRequest() const {
    Scan();
    return marker_.has_value();
}

bool RequestFramer::TooLarge() const {
    if (!HasRequest()) return data_.size() > kMaxRequestBytes;
    return *marker_ > kMaxRequestBytes || data_.size() - (*marker_ + kMarkerLength) > kMaxRequestBytes;
}

std::optional<std::string> RequestFramer::TakeRequest() {
    if (!HasRequest()) return std::nullopt;
    const std::size_t end = *marker_ + kMarkerLength;
    std::string request = data_.substr(0, end);
    data_.erase(0, end);
    scanned_ = 0;
    marker_.reset();
    return request;
}

void RequestFramer::Clear() {
    data_.clear();
    scanned_ = 0;
    marker_.reset();
}

}  // namespace orv
