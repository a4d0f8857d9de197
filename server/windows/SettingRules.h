#pragma once
#include <string>

#include "platform/table/XArray.h"

namespace orv {

// The setup window's checks of what the user typed. Each gives the message of the first rule
// that fails, or "" when the text passes.
class SettingRules {
public:
    // 4 or 5 digits naming a port from 1 to 65535; a number of that form out of the range is
    // told apart from a text that is none.
    static std::string PortError(const std::string& text);
    // Four dot-separated numbers from 0 to 255, without blanks.
    static std::string IPAddressError(const std::string& text);
    // Every allowed mobile has a number (trimmed) that is numeric and at least 10 long.
    static std::string MobilesError(const XArray& xMobiles);
};

}  // namespace orv
