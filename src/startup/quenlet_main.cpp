// The runtime's process entry: panic handler, C locale, then Tk's main routine with the
// boot's application-initialisation routine.
#include <tk.h>

#include <clocale>

#include "startup/boot.h"
#include "startup/platform.h"

int main(int argc, char** argv) {
    Tcl_SetPanicProc(Quenlet_Panic);
    std::setlocale(LC_ALL, "C");
    quenlet::startup::platform::SaveProcessArguments(argc, argv);
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tk_MainEx(argc, argv, Quenlet_AppInit, interp);
    return 1;
}
