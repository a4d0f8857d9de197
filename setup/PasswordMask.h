#pragma once
#include <string>
#include <string_view>

namespace orv {

// The text of a request with the value of each top-level "Password" member, its name in any
// letter case, replaced by a mask; every other character stays as it was. A text that breaks off inside the password's
// value is masked from there to its end.
std::string MaskPassword(std::string_view requestText);

constexpr const char* kPasswordMask = "\"********\"";

}  // namespace orv
