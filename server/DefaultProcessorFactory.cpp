#include "ImproperActionProcessor.h"
#include "RequestProcessor.h"

namespace orv {

ProcessorFactory DefaultProcessorFactory() {
    return [](clsSetup&, bool) -> std::unique_ptr<RequestProcessor> { return std::make_unique<ImproperActionProcessor>(); };
}

}  // namespace orv
