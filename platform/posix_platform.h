// The platform of the program on a POSIX system: the standard handles, the
// terminal behind them, the environment, the printer file or device.
#pragma once

#include "platform/services.h"

namespace volo {

// The process's one platform. Its first use records the terminal's settings.
Platform& posix_platform();

}  // namespace volo
