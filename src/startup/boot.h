// The boot of the runtime: the application-initialisation routine that Tk's main routine
// calls, and the panic handler.
#pragma once

#include <tcl.h>

// Builds ::argv, brings in the runtime package, mounts the executable's own archive at
// /quenletvfs, points the libraries into it, initialises Tcl and Tk, runs boot.tcl and,
// for a wrapped program, names main.tcl as the startup script (after splash.tcl when the
// archive has one). With no X display reachable it carries on without Tk (and without the
// console). Returns TCL_ERROR only when Tk, Tile or the PNG format fails otherwise; every
// other failure shows the fatal-error box and ends the process with status 1.
extern "C" int Quenlet_AppInit(Tcl_Interp* interp);

// Tcl's panic handler: the formatted text in the fatal-error box, then exit status 1.
extern "C" [[noreturn]] void Quenlet_Panic(const char* format, ...);
