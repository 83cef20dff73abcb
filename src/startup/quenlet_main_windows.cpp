// The runtime's process entry on Windows, a GUI program: panic handler, C locale, then Tk's
// main routine with the boot's application-initialisation routine. Tk's main routine takes
// the ANSI command line split the way Tk's own Windows entry splits it; the boot builds
// ::argv again from the UTF-16 command line (see platform_windows.cpp).
#include <windows.h>

#include <tk.h>

#include <clocale>
#include <string>
#include <vector>

#include "startup/boot.h"
#include "startup/command_line.h"
#include "startup/platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Tcl_SetPanicProc(Quenlet_Panic);
    std::setlocale(LC_ALL, "C");

    const char* line = GetCommandLineA();
    std::vector<std::string> words = quenlet::startup::SplitAnsiCommandLine(line != nullptr ? line : "");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // Tk's main routine wants at least the program's name.
    static char fallbackName[] = "quenlet";
    if (argv.empty()) argv.push_back(fallbackName);
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    quenlet::startup::platform::SaveProcessArguments(argc, argv.data());
    // On Windows, Tcl names the executable from GetModuleFileName, whatever argv[0] says.
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    Tk_MainEx(argc, argv.data(), Quenlet_AppInit, interp);
    return 1;
}
