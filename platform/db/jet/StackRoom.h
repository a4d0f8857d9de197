#pragma once
#include <pthread.h>

#include <cstddef>
#include <string>

#include "platform/RuntimeError.h"
#include "platform/db/DbError.h"

namespace orv::db::jet {

// The refusal of a statement nested deeper than the passes can follow.
[[noreturn]] inline void TooDeeplyNested(std::size_t offset) {
    throw RuntimeError(dberr::TooComplex, "Query is too complex: expression too deeply nested (at character " +
                                              std::to_string(offset + 1) + ").");
}

// Every recursive pass over a statement checks here before it goes a level deeper. The
// parser's counted limits keep the tree small; this check holds whatever a level costs,
// which differs between compilers and builds several times over, and on a thread of any
// stack size.
class StackRoom {
public:
    // What may still be needed below the deepest check: the frames down to the next check
    // and the throw of the refusal.
    static constexpr std::size_t kReserve = 64 * 1024;

    // Refuses the statement (offset: where the node starts) when the calling thread's stack
    // has less than kReserve left.
    static void Check(std::size_t offset) {
        const char* here = static_cast<const char*>(__builtin_frame_address(0));
        const char* lowest = Lowest();
        if (lowest && here - lowest < static_cast<std::ptrdiff_t>(kReserve)) TooDeeplyNested(offset);
    }

private:
    // The lowest address of the calling thread's stack (it grows down), looked up once per
    // thread; null when it cannot be known.
    static const char* Lowest() {
        thread_local const char* lowest = [] {
            void* address = nullptr;
            std::size_t size = 0;
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) != 0) return static_cast<const char*>(nullptr);
            if (pthread_attr_getstack(&attr, &address, &size) != 0) address = nullptr;
            pthread_attr_destroy(&attr);
            return static_cast<const char*>(address);
        }();
        return lowest;
    }
};

}  // namespace orv::db::jet
