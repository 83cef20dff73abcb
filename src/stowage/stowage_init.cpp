// Stowage_Init: the commands and packages of the writer package, in their registration order.
#include "stowage/stowage.h"

#include "commands/sha1_command.h"


extern "C" int Stowage_Init(Tcl_Interp* interp) {

    // 1. sha1
    Sha1Command_Register(interp);

    // 2. tar writer: stowage::tar::addfile, package "stowage::tar" 0.1

    // 3. ZIP writer: stowage::zip::addfile, package "stowage::zip" 0.1

    // 4. bale writer and file encryption

    // 5. gzip commands: stowage::gzip, stowage::gunzip

    // 6. the package itself
    Tcl_PkgProvide(interp, "stowage", "0.1");
    return TCL_OK;
}
