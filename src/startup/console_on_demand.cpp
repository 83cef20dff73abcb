// The "console" command that creates Tk's console when first used.
#include "startup/console_on_demand.h"

#include <tk.h>

namespace quenlet::startup {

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

}  // namespace quenlet::startup

extern "C" int ConsoleOnDemand_Register(Tcl_Interp* interp) {
    if (Tcl_CreateObjCommand(interp, "::console", quenlet::startup::ConsoleOnDemandCmd, nullptr, nullptr) == nullptr) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot create the command \"console\"", -1));
        return TCL_ERROR;
    }
    return TCL_OK;
}
