#pragma once
#include <cstdio>
#include <cstdlib>

// A property every input must keep; a broken one is a fault, reported as the fuzzer reports
// a crash (the input is saved) and as a failed test in the corpus replay.
#define FUZZ_CHECK(condition, what)                                                          \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "%s:%d: broken: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (false)
