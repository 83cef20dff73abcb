// Terminals on Windows: Tcl's channel handle is a HANDLE, and a console is what answers
// GetConsoleMode (a file, a pipe or a serial port does not).
#include <windows.h>

#include "startup/platform.h"

namespace quenlet::startup::platform {

bool IsTerminal(ClientData osHandle) {
    DWORD mode = 0;
    return GetConsoleMode(static_cast<HANDLE>(osHandle), &mode) != 0;
}

}  // namespace quenlet::startup::platform
