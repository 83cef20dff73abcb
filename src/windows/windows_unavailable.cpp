// The quenlet::Windows:: commands in the Windows build, until their layer over COM and the
// shell is written: each command exists (scripts can find it) and fails with a clear message
// instead of answering with something made up.
#include <tcl.h>

#include <array>

#include "windows/windows_commands.h"

namespace {

constexpr std::array<const char*, 5> kCommands = {
    "quenlet::Windows::dll",
    "quenlet::Windows::guid",
    "quenlet::Windows::drive",
    "quenlet::Windows::getFolder",
    "quenlet::Windows::createShortcut",
};

int NotYetAvailable(ClientData clientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    const char* name = static_cast<const char*>(clientData);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s is not yet available on Windows", name));
    Tcl_SetErrorCode(interp, "QUENLET", "WINDOWS", "UNAVAILABLE", nullptr);
    return TCL_ERROR;
}

}  // namespace

extern "C" int WindowsCommands_Register(Tcl_Interp* interp) {
    for (const char* name : kCommands) {
        // A shortcut is a file written wherever the script says: safe interpreters never get it.
        if (Tcl_IsSafe(interp) && name == kCommands.back()) continue;
        Tcl_CreateObjCommand(interp, name, NotYetAvailable, const_cast<char*>(name), nullptr);
    }
    return TCL_OK;
}
