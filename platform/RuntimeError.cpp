/*
 * Turns any caught exception into an error number and description, then writes that pair in each
 * fixed text form that messages and logs use.
 */
#include "RuntimeError.h"

#include <new>

namespace orv {

ErrorInfo DescribeError(const std::exception& e) {
    // Only a RuntimeError keeps its own number; any other exception falls through to the general
    // cases.
    if (auto* r = dynamic_cast<const RuntimeError*>(&e)) return {r->Number(), r->Description()};
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {err::OutOfMemory, "Out of memory"};
    return {err::InvalidProcedureCall, e.what()};
}

std::string NumberDash(const ErrorInfo& e) { return std::to_string(e.number) + "-" + e.description; }

std::string NumberSpacedDash(const ErrorInfo& e) { return std::to_string(e.number) + " - " + e.description; }

// Each prefixed form is built on NumberDash or NumberSpacedDash, so the join of number and
// description stays the same in all of them.
std::string ErrorNumberDash(const ErrorInfo& e) { return "Error " + NumberDash(e); }

std::string ErrorNoDash(const ErrorInfo& e) { return "Error No." + NumberDash(e); }

std::string ErrorNoSpacedDash(const ErrorInfo& e) { return "Error No." + NumberSpacedDash(e); }

std::string ErrNoSpacedDash(const ErrorInfo& e) { return "Err No." + NumberSpacedDash(e); }

}  // namespace orv
