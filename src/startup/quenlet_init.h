// The runtime package: everything the runtime itself implements, brought into one interpreter.
#pragma once

#include <tcl.h>

extern "C" int Quenlet_Init(Tcl_Interp* interp);
