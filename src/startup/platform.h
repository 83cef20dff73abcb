// What the boot needs from the operating system: the process's arguments and the
// fatal-error box; and what the runtime's commands ask of it: whether a channel is a
// terminal. One implementation per platform (the terminal question lives in
// terminal_<platform>.cpp, in the runtime package, which quenletsh has too).
#pragma once

#include <tcl.h>

namespace quenlet::startup::platform {

// Remembers the argument vector the process was started with (before Tk's main routine
// consumes parts of it).
void SaveProcessArguments(int argc, char** argv);

// The script-visible arguments after the program name, as a new Tcl list of the same
// characters the user passed.
Tcl_Obj* ProcessArgumentList();

// Gives the interpreter Tk's console (the "console" command and its window). Returns
// TCL_ERROR with a message when that fails.
int CreateConsole(Tcl_Interp* interp);

// Shows "Fatal Error" with the text to the user and ends the process with status 1, with
// no clean-up and no further scripts. Must work without the archive and without Tk.
[[noreturn]] void FatalErrorBox(const char* text);

// Whether the operating-system handle under a Tcl channel (what Tcl_GetChannelHandle gives:
// a file descriptor on POSIX systems, a HANDLE on Windows) is an interactive terminal or
// console, the kind of output a progress line can be redrawn on.
bool IsTerminal(ClientData osHandle);

}  // namespace quenlet::startup::platform
