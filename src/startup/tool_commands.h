// What command-line tools built on the runtime (quenlet-wrap among them) ask of it:
// quenlet::version, quenlet::isTerminal and quenlet::certificateTable.
#pragma once

#include <tcl.h>

namespace quenlet::startup {

// quenlet::version: a dictionary of the versions of Quenlet, and of the Tcl and Tk linked into
// it: {Quenlet 0.1 Tcl 8.6.13 Tk 8.6.13}. Tk's is there whether or not Tk is loaded.
int VersionCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// quenlet::isTerminal channelId: 1 when the channel (its writing side, or its reading side for
// a read-only channel) is an interactive terminal or console, 0 otherwise, also for channels
// that have no operating-system handle.
int IsTerminalCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

// quenlet::certificateTable fileName: {offset size} of the Authenticode certificate table that
// ends a signed PE file, or an empty list for a file that carries none (not a PE, unsigned,
// or with bytes after its table). An unreadable file is an error.
int CertificateTableCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

}  // namespace quenlet::startup
