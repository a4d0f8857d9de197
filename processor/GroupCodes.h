#pragma once
#include <string>
#include <string_view>

namespace orv {

// The one rule for a request's group code (GroupType) and document type (DocumentType):
// the code is trimmed and upper-cased once, and picks a list only when it equals one
// whole entry of it. Anything else (empty, a piece of a code, two codes) belongs to no list.
std::string NormalizeCode(const std::string& code);

// The GroupType that rows echo: the text as the request sent it, blanks and letter case kept.
// A text longer than any padded code a phone sends is echoed as its code instead, so that a
// request cannot make every row of its answer repeat a long value.
inline constexpr std::size_t kEchoedCodeLimit = 64;
std::string EchoedCode(const std::string& sent, const std::string& normalized);

// Whether code (as NormalizeCode gives it) is one entry of the comma-separated list.
bool IsCodeIn(std::string_view code, std::string_view list);

}  // namespace orv
