// Paths that the writers may hand to the operating system as they are, past Tcl's file-system
// layer: those of Tcl's native file system that the system resolves just as Tcl would.
#pragma once

#include <tcl.h>

#include <string>

namespace quenlet::stowage {

// True, with `native` set to the path in the system encoding, when the writers may stat, read and
// open `path` through the operating system directly: the platform offers it, no mounted file
// system claims the path (Tcl gives it to its native file system), and the system resolves the
// text to the same file as Tcl: it does not begin with "~" (a user's home directory to Tcl) and
// is absolute, or relative while Tcl's working directory is a native one (the process's own).
// False for everything else, which then goes through Tcl.
bool StowageNativePath(Tcl_Obj* path, std::string& native);

}  // namespace quenlet::stowage
