// The writers' one way of failing with a fixed message.
#pragma once

#include <tcl.h>

namespace quenlet::stowage {

// Leaves `message` as the interpreter result and returns TCL_ERROR.
inline int StowageFail(Tcl_Interp* interp, const char* message) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message, -1));
    return TCL_ERROR;
}

}  // namespace quenlet::stowage
