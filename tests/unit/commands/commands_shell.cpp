// A test shell with the zlib and sha1 commands, for the command suites that
// must run before the writer package brings sha1 into quenletsh. Both
// registration routines are also static packages ("Zlib", "Sha1"), so that
// tests can load them into further interpreters, safe ones included.
#include <tcl.h>

#include "commands/sha1_command.h"
#include "commands/zlib_command.h"

namespace {

int ShellAppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    ZlibCommand_Register(interp);
    Sha1Command_Register(interp);
    Tcl_StaticPackage(interp, "Zlib", ZlibCommand_Register, ZlibCommand_Register);
    Tcl_StaticPackage(interp, "Sha1", Sha1Command_Register, Sha1Command_Register);
    return TCL_OK;
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, ShellAppInit);
    return 0;
}
