#include "Clock.h"

#include <ctime>

#include "platform/Variant.h"

namespace orv {

double SystemClock::Now() const {
    const std::time_t t = std::time(nullptr);
    // Asked for many times a request: the local time of a second is worked out once.
    thread_local std::time_t second = -1;
    thread_local double now = 0;
    if (t == second) return now;
    std::tm local{};
    localtime_r(&t, &local);
    now = MakeDate(DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec});
    second = t;
    return now;
}

}  // namespace orv
