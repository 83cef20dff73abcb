// quenletsh: the headless shell. Tcl without Tk, with the runtime package initialised.
// Runs the script named by its first argument (the rest in ::argv), or reads standard input.
#include <tcl.h>

#include <cstdlib>

#include "startup/quenlet_init.h"

namespace {

int Quenletsh_AppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    if (Quenlet_Init(interp) != TCL_OK) return TCL_ERROR;
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QUENLET_DEFAULT_TCL_LIBRARY
    // Windows has no system Tcl whose library a shell could fall back on: this build's
    // shell falls back on the script library of the Tcl it was built with.
    if (std::getenv("TCL_LIBRARY") == nullptr) _putenv_s("TCL_LIBRARY", QUENLET_DEFAULT_TCL_LIBRARY);
#endif
    Tcl_Main(argc, argv, Quenletsh_AppInit);
    return 0;
}
