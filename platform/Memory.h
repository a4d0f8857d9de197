#pragma once
#include <cstddef>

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

}  // namespace orv
