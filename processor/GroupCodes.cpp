/*
 * Normalizes group and document codes, picks the text that rows echo back and tests a code for
 * membership in comma-separated lists.
 */
#include "processor/GroupCodes.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Split.h"
#include "platform/text/Trim.h"

namespace orv {

std::string NormalizeCode(const std::string& code) { return cp1252::UCase(Trim(code)); }

std::string EchoedCode(const std::string& sent, const std::string& normalized) {
    return sent.size() <= kEchoedCodeLimit ? sent : normalized;
}

bool IsCodeIn(std::string_view code, std::string_view list) {
    // An empty code matches nothing, not even an empty entry between two commas.
    return !code.empty() && ForEachPart(list, ",", [code](std::string_view entry) { return entry == code; });
}

}  // namespace orv
