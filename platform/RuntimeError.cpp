#include "RuntimeError.h"

#include <new>

namespace orv {

ErrorInfo DescribeError(const std::exception& e) {
    if (auto* r = dynamic_cast<const RuntimeError*>(&e)) return {r->Number(), r->Description()};
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {err::OutOfMemory, "Out of memory"};
    return {err::InvalidProcedureCall, e.what()};
}

}  // namespace orv
