// Tile and the PNG photo format, as Tk 8.6 provides them built in: thin initialisation
// routines that provide the packages "tile" and "tkpng" so scripts written for them work.
#pragma once

#include <tcl.h>

extern "C" int Tile_Init(Tcl_Interp* interp);
extern "C" int Tkpng_Init(Tcl_Interp* interp);
