// A test shell: quenletsh's interpreter (Tcl and the runtime package) with the writer package
// initialised too and registered as the static package "stowage", as the runtime's loader does.
#include <tcl.h>

#include "startup/quenlet_init.h"
#include "stowage/stowage.h"

namespace {

int ShellAppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    if (Quenlet_Init(interp) != TCL_OK) return TCL_ERROR;
    if (Stowage_Init(interp) != TCL_OK) return TCL_ERROR;
    Tcl_StaticPackage(interp, "stowage", Stowage_Init, nullptr);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, ShellAppInit);
    return 0;
}
