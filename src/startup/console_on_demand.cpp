// The "console" command that creates Tk's console when first used.
#include "startup/console_on_demand.h"

#include <tk.h>

namespace quenlet {

namespace {

int ConsoleOnDemandCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Tk_CreateConsoleWindow replaces this command with its own "console".
    if (Tk_CreateConsoleWindow(interp) != TCL_OK) return TCL_ERROR;
    Tcl_CmdInfo info;
    if (Tcl_GetCommandInfo(interp, "::console", &info) == 0 || info.objProc == ConsoleOnDemandCmd) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("Tk's console could not be created", -1));
        return TCL_ERROR;
    }
    return Tcl_EvalObjv(interp, objc, objv, TCL_EVAL_GLOBAL);
}

}  // namespace

int InstallConsoleOnDemand(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::console", ConsoleOnDemandCmd, nullptr, nullptr);
    return TCL_OK;
}

}  // namespace quenlet
