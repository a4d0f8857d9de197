#pragma once

namespace orv {

// Lets the process keep the memory it frees for its next requests instead of handing it back
// to the system at once: the blocks of a large answer (tens of megabytes) are then reused
// rather than mapped afresh, which costs a page fault for every 4 KB touched, on every request.
// Blocks up to 32 MB come from the heap, and the heap gives back what is free above 256 MB.
// Called once at the start of a program that answers requests.
void KeepFreedMemoryForReuse();

}  // namespace orv
