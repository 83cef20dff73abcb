// TclX's "system": joins its arguments as concat does, runs the text through the system's
// command interpreter (system_command_<platform>.cpp), waits for the process and returns its
// exit code.
#include "startup/tclx_system.h"

#include "common/tcl_ref.h"
#include "startup/system_command.h"

namespace quenlet::startup {

namespace {

int SystemCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2) {
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("wrong # args: %s cmdstr1 ?cmdstr2...?", Tcl_GetString(objv[0])));
        return TCL_ERROR;
    }
    ObjRef command(Tcl_ConcatObj(objc - 1, objv + 1));
    int exitCode = 0;
    if (platform::RunSystemCommand(interp, Tcl_GetString(command.get()), &exitCode) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(exitCode));
    return TCL_OK;
}

bool CommandExists(Tcl_Interp* interp, const char* name) {
    Tcl_CmdInfo info;
    return Tcl_GetCommandInfo(interp, name, &info) != 0;
}

int CreateCommand(Tcl_Interp* interp, const char* name) {
    if (Tcl_CreateObjCommand(interp, name, SystemCmd, nullptr, nullptr) != nullptr) return TCL_OK;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot create the command \"%s\"", name));
    return TCL_ERROR;
}

}  // namespace

}  // namespace quenlet::startup

extern "C" int TclxSystem_Register(Tcl_Interp* interp) {
    using namespace quenlet::startup;
    // An unqualified lookup finds the command in the current namespace or the global one.
    if (!CommandExists(interp, "system") && CreateCommand(interp, "system") != TCL_OK) return TCL_ERROR;
    return CreateCommand(interp, "tclx_system");
}
