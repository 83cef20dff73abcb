#include "windows/windows_commands.h"

#include "windows/commands.h"

extern "C" int WindowsCommands_Register(Tcl_Interp* interp) {
    using namespace quenlet::windows;
    Tcl_CreateObjCommand(interp, "quenlet::Windows::dll", DllCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::guid", GuidCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::drive", DriveCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::getFolder", GetFolderCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::createShortcut", CreateShortcutCmd, nullptr, nullptr);
    return TCL_OK;
}
