#include "processor/GroupCodes.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Trim.h"

namespace orv {

std::string NormalizeCode(const std::string& code) { return cp1252::UCase(Trim(code)); }

std::string EchoedCode(const std::string& sent, const std::string& normalized) {
    return sent.size() <= kEchoedCodeLimit ? sent : normalized;
}

bool IsCodeIn(std::string_view code, std::string_view list) {
    if (code.empty()) return false;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string_view::npos) comma = list.size();
        if (list.substr(pos, comma - pos) == code) return true;
        pos = comma + 1;
    }
    return false;
}

}  // namespace orv
