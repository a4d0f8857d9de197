#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

namespace orv {

// Blocks below this size come from the heap once KeepFreedMemoryForReuse has run; larger ones
// are mapped for themselves and given back as they are freed.
inline constexpr std::size_t kLargestHeapBlock = std::size_t{32} << 20;

// Lets the process keep the memory it frees for its next requests instead of handing it back
// to the system at once: the blocks of a large answer (tens of megabytes) are then reused
// rather than mapped afresh, which costs a page fault for every 4 KB touched, on every request.
// Blocks below kLargestHeapBlock come from the heap, and the heap gives back what is free above
// 256 MB.
// Called once at the start of a program that answers requests.
void KeepFreedMemoryForReuse();

// Asks the system to back the whole large pages (2 MB) inside a block that is about to be
// written for the first time with large pages: a block of tens of megabytes then costs a page
// fault for every 2 MB written instead of one for every 4 KB. Blocks smaller than a large page,
// and systems without them, are left as they are.
void PreferLargePages(void* data, std::size_t bytes);

// A block of bytes to be written whole once it is made: it is not cleared first, and a block of
// megabytes takes large pages (PreferLargePages).
class ByteBlock {
public:
    ByteBlock() = default;
    explicit ByteBlock(std::size_t size);
    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view View() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace orv
