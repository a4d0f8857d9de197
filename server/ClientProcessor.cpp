/*
 * Holds one clsClient set up with the settings, testing mode and password shift, and passes each
 * GetData call to it.
 */
#include "ClientProcessor.h"

namespace orv {

ClientProcessor::ClientProcessor(clsSetup& setup, bool testingMode, std::int16_t passwordShift) {
    client_.lTestingMode = testingMode;
    client_.Setup = &setup;
    client_.nPasswordShift = passwordShift;
}

}  // namespace orv
