#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace orv {

// The receive buffer of one connection, in wire bytes. A request is complete once the
// buffer holds the end marker (any letter case) anywhere, so a marker split across chunks
// and several requests in one chunk are both found; what follows the first marker stays for
// the next request.
//
// Requests are taken from a read offset, and the bytes before it are dropped only once they
// are as many as those after it: a buffer of a million small requests costs its size, not
// its size for each request.
class RequestFramer {
public:
    // A buffer this large with no marker in it is refused: the peer is not sending frames.
    static constexpr std::size_t kMaxRequestBytes = 16u * 1024u * 1024u;

    void Append(const std::string& chunk);
    // The first complete request, marker included, cut from the buffer.
    std::optional<std::string> TakeRequest();
    bool HasRequest() const;
    // More than the limit before the first marker, or more than the limit waiting behind the
    // first request (a peer that sends on while its answer waits may not grow the buffer either).
    bool TooLarge() const;
    // The bytes not yet taken.
    std::size_t Size() const { return data_.size() - start_; }
    bool Empty() const { return Size() == 0; }
    void Clear();

private:
    void Scan() const;
    std::string data_;
    std::size_t start_ = 0;                           // offset of the first byte not yet taken
    mutable std::size_t scanned_ = 0;                 // offset up to which no marker starts
    mutable std::optional<std::size_t> marker_;       // offset of the first marker
};

}  // namespace orv
