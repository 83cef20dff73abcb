// The sha1 script command: SHA-1 digests of strings and channels, one-shot or
// through descriptors that carry a running hash from call to call.
#pragma once

#include <tcl.h>

// Creates the command `sha1` in the interpreter. The descriptor table is
// process-wide and created on first use, so registering the command in a
// further interpreter leaves existing descriptors valid.
extern "C" int Sha1Command_Register(Tcl_Interp* interp);
