/*
 * Answers any request with status 0 and "Improper Action.", echoing the request's own Action and
 * MobileNo back.
 */
#include "ImproperActionProcessor.h"

#include "platform/json/BuildJSONString.h"
#include "platform/json/Json.h"

namespace orv {

std::string ImproperActionProcessor::GetData(const JsonObject& request) {
    return BuildJSONString({"Action", request.StringOf("Action"), "MobileNo", request.StringOf("MobileNo"),
                            "Status", std::int16_t{0}, "Message", "Improper Action."});
}

}  // namespace orv
