// The archive formats whose file systems are registered with Tcl. Two formats may mount
// archives at one mount point; a directory listing then shows the entries of both.
#pragma once

#include <tcl.h>

#include <vector>

namespace quenlet::vfs {

struct VfsFormat;

// Registers the format's file system with Tcl (once per process and format; later calls
// return TCL_OK and do nothing) and remembers the format.
int VfsRegisterFilesystem(const VfsFormat& format, const Tcl_Filesystem* record);

// Every format registered so far, in the order of registration.
std::vector<const VfsFormat*> VfsRegisteredFormats();

}  // namespace quenlet::vfs
