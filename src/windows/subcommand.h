// The first word of a command made of subcommands (quenlet::Windows::drive,
// quenlet::Windows::dll).
#pragma once

#include <tcl.h>

namespace quenlet::windows {

// Looks objv[1] up in `table` and stores its position in `index`; without it,
// or when it is not in the table, leaves Tcl's message in the interpreter.
inline int GetSubcommand(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const char* const table[],
                         int* index) {
    if (objc < 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "option ?arg arg ..?");
        return TCL_ERROR;
    }
    return Tcl_GetIndexFromObj(interp, objv[1], table, "option", 0, index);
}

}  // namespace quenlet::windows
