// "system" on POSIX systems: TclX's own platform routine (libtclx), which runs the text with
// /bin/sh -c and waits for it.
#include <tclInt.h>

#include "startup/system_command.h"

// TclX's platform layer (libtclx), compiled against Tcl's stub table.
extern "C" int TclXOSsystem(Tcl_Interp* interp, const char* command, int* exitCode);

namespace quenlet::startup::platform {

namespace {

// libtclx calls Tcl through the stub table pointers; with Tcl linked statically nobody
// else fills them in, so point them at this Tcl's own tables.
void EnsureStubTables(Tcl_Interp* interp) {
    if (tclStubsPtr == nullptr) tclStubsPtr = reinterpret_cast<Interp*>(interp)->stubTable;
    if (tclIntStubsPtr == nullptr && tclStubsPtr->hooks != nullptr) {
        tclIntStubsPtr = tclStubsPtr->hooks->tclIntStubs;
    }
}

}  // namespace

int RunSystemCommand(Tcl_Interp* interp, const char* command, int* exitCode) {
    EnsureStubTables(interp);
    return TclXOSsystem(interp, command, exitCode);
}

}  // namespace quenlet::startup::platform
