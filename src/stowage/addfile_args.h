// The argument list shared by the addfile commands:
//   stowageHandle nativeHandle fileName ?options?
// and the walk over the options list with each writer's own table of option words.
#pragma once

#include <sys/stat.h>
#include <tcl.h>

#include <optional>
#include <string>

#include "common/tcl_ref.h"

namespace quenlet::stowage {

inline constexpr const char* kAddfileUsage = "stowageHandle nativeHandle fileName ?options?";

// Every option any addfile command knows. A writer's table lists the subset it accepts.
enum class StowageOption {
    BufferSize,   // integer, bytes per read block
    CoreFile,     // boolean
    Gid,          // integer
    GName,        // string
    Level,        // integer, deflate level
    Method,       // any value, accepted and not interpreted
    Mtime,        // long integer, seconds since 1970-01-01 UTC
    Name,         // string, stored name
    Password,     // string
    Permissions,  // integer
    Temp,         // any value, accepted and not interpreted
    Uid,          // integer
    UName,        // string
};

// One row of a writer's option table. Tables end with a row whose name is null, as
// Tcl_GetIndexFromObjStruct expects, and list their words in alphabetical order.
struct StowageOptionSpec {
    const char* name;
    StowageOption option;
};

// The tar writer's options.
extern const StowageOptionSpec kStowageTarOptions[];
// The options of the ZIP and both bale writers.
extern const StowageOptionSpec kStowageArchiveOptions[];

// Everything an addfile command knows once its arguments are read: the file's status, the read
// path, and the option values with their defaults taken from the status.
struct StowageAddfileRequest {
    Tcl_Obj* handle = nullptr;    // stowageHandle, as passed
    Tcl_Obj* fileName = nullptr;  // fileName, as passed
    Tcl_Channel archive = nullptr;
    Tcl_StatBuf status{};
    bool virtualInput = false;  // the file lies in a mounted archive: read it through Tcl
    // Set for a file that the operating system reaches by this path directly (StowageNativePath):
    // its status came from the system, and the system opens and reads it. Empty otherwise.
    std::string nativePath;
    // The mode of fileName itself when it is a symbolic link (status then describes its target).
    std::optional<unsigned> linkMode;

    int bufferSize = 0;
    bool coreFile = false;
    std::optional<int> level;        // absent: zlib's default level
    std::optional<int> permissions;  // absent: the status mode (file-type bits included)
    long mtime = 0;                  // status modification time unless "-mtime" was given
    int uid = 0;                     // status user id unless "-uid" was given
    int gid = 0;                     // status group id unless "-gid" was given
    std::optional<std::string> uname;
    std::optional<std::string> gname;
    ObjRef name;      // set only for a non-empty "-name"
    ObjRef password;  // set only for a non-empty "-password"; the last one given counts

    Tcl_WideInt size() const { return static_cast<Tcl_WideInt>(status.st_size); }
    // The name to store: "-name" when given, else fileName.
    Tcl_Obj* storedName() const { return name ? name.get() : fileName; }
};

// Common argument handling of the addfile commands: usage, channel lookup, status, read path,
// defaults, and the options walk over `table`. On failure the interpreter holds the message and
// nothing has been written anywhere.
int StowagePrepareAddfile(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const StowageOptionSpec* table,
                          int defaultBufferSize, StowageAddfileRequest& request);

// Fails with "error adding "NAME": not a regular file" unless `status` describes a regular file.
// Writers that copy a file's bytes check this before they open it: opening a FIFO would wait for a
// writer, and a device or directory has no bytes of its own to store.
int StowageRequireRegularFile(Tcl_Interp* interp, Tcl_Obj* fileName, const Tcl_StatBuf& status);

}  // namespace quenlet::stowage
