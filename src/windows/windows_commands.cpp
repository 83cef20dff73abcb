#include "windows/windows_commands.h"

#include <exception>

#include "windows/commands.h"

namespace {

// Runs a command procedure so that no C++ exception (out of memory, in practice)
// reaches Tcl: it becomes an error result instead.
template <Tcl_ObjCmdProc* Proc>
int Guarded(ClientData clientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    try {
        return Proc(clientData, interp, objc, objv);
    } catch (const std::exception& e) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    } catch (...) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("unexpected failure", -1));
    }
    return TCL_ERROR;
}

}  // namespace

extern "C" int WindowsCommands_Register(Tcl_Interp* interp) {
    using namespace quenlet::windows;
    Tcl_CreateObjCommand(interp, "quenlet::Windows::dll", Guarded<DllCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::guid", Guarded<GuidCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::drive", Guarded<DriveCmd>, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "quenlet::Windows::getFolder", Guarded<GetFolderCmd>, nullptr, nullptr);
    // A shortcut is a file written wherever the script says: safe interpreters, which
    // must not write files, do not get this command.
    if (!Tcl_IsSafe(interp)) {
        Tcl_CreateObjCommand(interp, "quenlet::Windows::createShortcut", Guarded<CreateShortcutCmd>, nullptr,
                             nullptr);
    }
    return TCL_OK;
}
