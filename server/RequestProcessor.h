#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

class JsonObject;
class clsSetup;

// One request's processor: lives for one request, answers it with a complete frame.
class RequestProcessor {
public:
    virtual ~RequestProcessor() = default;
    virtual std::string GetData(const JsonObject& request) = 0;
};

// Creates the processor for one request, given the settings-and-log object and test mode.
using ProcessorFactory = std::function<std::unique_ptr<RequestProcessor>(clsSetup& setup, bool testingMode)>;

// The processor the server uses unless a test gives another; the password shift is the
// accounting package's (ProgramConfig).
ProcessorFactory DefaultProcessorFactory(std::int16_t passwordShift);

}  // namespace orv
