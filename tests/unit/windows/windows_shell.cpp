// windows_shell: Tcl with the quenlet::Windows:: commands, for the script suites of
// this folder.
#include <tcl.h>

#include "windows/windows_commands.h"

namespace {

int ShellAppInit(Tcl_Interp* interp) {
    if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
    // Also offered as a static package, so suites can load the commands into child interpreters.
    Tcl_StaticPackage(nullptr, "Windowscommands", WindowsCommands_Register, WindowsCommands_Register);
    return WindowsCommands_Register(interp);
}

}  // namespace

int main(int argc, char** argv) {
    Tcl_Main(argc, argv, ShellAppInit);
    return 0;
}
