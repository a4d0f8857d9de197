#pragma once
#include "RequestProcessor.h"

namespace orv {

// Answers every request as the dispatcher answers an action it does not know.
class ImproperActionProcessor : public RequestProcessor {
public:
    std::string GetData(const JsonObject& request) override;
};

}  // namespace orv
