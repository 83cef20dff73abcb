// The writer package "stowage": archive writers and file encryption, loaded on demand.
#pragma once

#include <tcl.h>

// Registers the package's commands and packages in `interp`. Always returns TCL_OK.
extern "C" int Stowage_Init(Tcl_Interp* interp);
