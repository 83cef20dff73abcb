// The zlib script command: Adler-32 and CRC-32 checksums, and compression and
// decompression of byte data held in memory.
#pragma once

#include <tcl.h>

// Creates the command `zlib` in the interpreter (safe interpreters included)
// and provides the package "zlib" 1.0. The interpreter's built-in zlib command
// stays reachable for the words this command leaves to it ("stream", "push",
// "gzip", "gunzip").
extern "C" int ZlibCommand_Register(Tcl_Interp* interp);
