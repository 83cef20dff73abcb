// TclX's "system": joins its arguments as concat does, runs the text through the system's
// command interpreter (system_command_<platform>.cpp), waits for the process and returns its
// exit code.
#include "startup/tclx_system.h"

#include "common/tcl_ref.h"
#include "startup/system_command.h"

namespace quenlet {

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

}  // namespace

void RegisterTclxSystem(Tcl_Interp* interp) {
    // An unqualified lookup finds the command in the current namespace or the global one.
    if (!CommandExists(interp, "system")) Tcl_CreateObjCommand(interp, "system", SystemCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "tclx_system", SystemCmd, nullptr, nullptr);
}

}  // namespace quenlet
