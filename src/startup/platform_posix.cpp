// The platform layer on POSIX systems: arguments from the process's own vector, the
// fatal-error text on standard error and, when an X display is reachable, in a window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/tcl_ref.h"
#include "startup/console_on_demand.h"
#include "startup/fatal_box_x11.h"
#include "startup/platform.h"

namespace quenlet::startup::platform {

namespace {

// The argument texts as the operating system passed them, program name excluded.
// Written once at process entry, read once while the boot builds ::argv.
std::vector<std::string>& SavedArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

}  // namespace

void SaveProcessArguments(int argc, char** argv) {
    auto& saved = SavedArguments();
    saved.clear();
    for (int i = 1; i < argc; ++i) saved.emplace_back(argv[i]);
}

Tcl_Obj* ProcessArgumentList() {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const std::string& argument : SavedArguments()) {
        // The bytes are in the system encoding; Tcl turns them into the same characters.
        DString utf;
        Tcl_ExternalToUtfDString(nullptr, argument.data(), static_cast<int>(argument.size()), utf.get());
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(utf.value(), utf.length()));
    }
    return list;
}

// On X11 the console is a convenience nobody sees unless a script shows it, and making it
// costs a second interpreter with Tcl and Tk of its own: it is made when first used.
int CreateConsole(Tcl_Interp* interp) {
    return ConsoleOnDemand_Register(interp);
}

void FatalErrorBox(const char* text) {
    std::fprintf(stderr, "Fatal Error: %s\n", text);
    std::fflush(stderr);
    ShowX11MessageBox("Fatal Error", text);
    std::_Exit(1);
}

}  // namespace quenlet::startup::platform
