// Terminals on POSIX systems: Tcl's channel handle is the file descriptor.
#include <unistd.h>

#include <cstdint>

#include "startup/platform.h"

namespace quenlet::startup::platform {

bool IsTerminal(ClientData osHandle) {
    return ::isatty(static_cast<int>(reinterpret_cast<std::intptr_t>(osHandle))) == 1;
}

}  // namespace quenlet::startup::platform
