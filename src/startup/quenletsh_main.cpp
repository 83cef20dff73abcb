// quenletsh: the headless shell. Tcl without Tk, with the runtime package initialised.
// Runs the script named by its first argument (the rest in ::argv), or reads standard input.
#include <tcl.h>

#include "startup/quenlet_init.h"

namespace {

int Quenletsh_AppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    if (Quenlet_Init(interp) != TCL_OK) return TCL_ERROR;
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, Quenletsh_AppInit);
    return 0;
}
