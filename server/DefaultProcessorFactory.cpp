/*
 * Returns a factory that makes a new ClientProcessor from each setup and testing mode, with the
 * captured password shift.
 */
#include "ClientProcessor.h"
#include "RequestProcessor.h"

namespace orv {

ProcessorFactory DefaultProcessorFactory(std::int16_t passwordShift) {
    return [passwordShift](clsSetup& setup, bool testingMode) -> std::unique_ptr<RequestProcessor> {
        return std::make_unique<ClientProcessor>(setup, testingMode, passwordShift);
    };
}

}  // namespace orv
