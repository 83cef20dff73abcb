// The runtime's process entry: panic handler, C locale, then Tk's main routine with the
// boot's application-initialisation routine.
#include <tk.h>

#include <clocale>

#include "startup/boot.h"
#include "startup/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUENLET_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENLET_LEAK_CHECKER 1
#endif
#endif

#ifdef QUENLET_LEAK_CHECKER
// Fontconfig, under Tk's fonts, keeps allocations it never frees; the leak checker of
// sanitizer builds is told to leave them out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    Tcl_SetPanicProc(Quenlet_Panic);
    std::setlocale(LC_ALL, "C");
    quenlet::platform::SaveProcessArguments(argc, argv);
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tk_MainEx(argc, argv, Quenlet_AppInit, interp);
    return 1;
}
