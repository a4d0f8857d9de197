#pragma once
#include <cstdint>

#include "RequestProcessor.h"
#include "processor/clsClient.h"

namespace orv {

// The request processor of the program: one clsClient per request.
class ClientProcessor : public RequestProcessor {
public:
    ClientProcessor(clsSetup& setup, bool testingMode, std::int16_t passwordShift);
    std::string GetData(const JsonObject& request) override { return client_.GetData(request); }

private:
    clsClient client_;
};

}  // namespace orv
