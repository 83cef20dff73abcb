// Argument handling shared by the addfile commands.
#include "stowage/addfile_args.h"

#include <algorithm>

#include "stowage/archive_io.h"
#include "stowage/native_path.h"
#include "stowage/os_handle.h"

namespace quenlet::stowage {

const StowageOptionSpec kStowageTarOptions[] = {
    {"-buffersize", StowageOption::BufferSize},
    {"-gid", StowageOption::Gid},
    {"-gname", StowageOption::GName},
    {"-mtime", StowageOption::Mtime},
    {"-name", StowageOption::Name},
    {"-permissions", StowageOption::Permissions},
    {"-uid", StowageOption::Uid},
    {"-uname", StowageOption::UName},
    {nullptr, StowageOption::BufferSize},
};

const StowageOptionSpec kStowageArchiveOptions[] = {
    {"-buffersize", StowageOption::BufferSize}, {"-corefile", StowageOption::CoreFile},
    {"-level", StowageOption::Level},           {"-method", StowageOption::Method},
    {"-mtime", StowageOption::Mtime},           {"-name", StowageOption::Name},
    {"-password", StowageOption::Password},     {"-temp", StowageOption::Temp},
    {nullptr, StowageOption::BufferSize},
};

namespace {

// File-type bits of a status mode and their value for a symbolic link (the same on every system
// Tcl reports status for).
constexpr unsigned kFileTypeMask = 0xF000;
constexpr unsigned kSymbolicLinkType = 0xA000;
constexpr unsigned kRegularFileType = 0x8000;

// The largest of the writers' default "-buffersize" values.
constexpr Tcl_WideInt kLargestDefaultBufferSize = 65536;

int GetInt(Tcl_Interp* interp, Tcl_Obj* value, int& out) {
    return Tcl_GetIntFromObj(interp, value, &out);
}

int GetOptionalInt(Tcl_Interp* interp, Tcl_Obj* value, std::optional<int>& out) {
    int number = 0;
    if (Tcl_GetIntFromObj(interp, value, &number) != TCL_OK) return TCL_ERROR;
    out = number;
    return TCL_OK;
}

// An empty value counts as not given, for the options where emptiness has no sensible meaning.
void SetUnlessEmpty(ObjRef& slot, Tcl_Obj* value) {
    int length = 0;
    Tcl_GetStringFromObj(value, &length);
    slot.reset(length > 0 ? value : nullptr);
}

int ApplyOption(Tcl_Interp* interp, StowageOption option, Tcl_Obj* value, StowageAddfileRequest& request) {
    switch (option) {
        case StowageOption::BufferSize:
            return GetInt(interp, value, request.bufferSize);
        case StowageOption::CoreFile: {
            int flag = 0;
            if (Tcl_GetBooleanFromObj(interp, value, &flag) != TCL_OK) return TCL_ERROR;
            request.coreFile = flag != 0;
            return TCL_OK;
        }
        case StowageOption::Gid:
            return GetInt(interp, value, request.gid);
        case StowageOption::GName:
            request.gname = Tcl_GetString(value);
            return TCL_OK;
        case StowageOption::Level:
            return GetOptionalInt(interp, value, request.level);
        case StowageOption::Method:
        case StowageOption::Temp:
            return TCL_OK;
        case StowageOption::Mtime:
            return Tcl_GetLongFromObj(interp, value, &request.mtime);
        case StowageOption::Name:
            SetUnlessEmpty(request.name, value);
            return TCL_OK;
        case StowageOption::Password:
            SetUnlessEmpty(request.password, value);
            return TCL_OK;
        case StowageOption::Permissions:
            return GetOptionalInt(interp, value, request.permissions);
        case StowageOption::Uid:
            return GetInt(interp, value, request.uid);
        case StowageOption::UName:
            request.uname = Tcl_GetString(value);
            return TCL_OK;
    }
    return TCL_OK;
}

// Walks option-value pairs until the first element that does not begin with "-".
int WalkOptions(Tcl_Interp* interp, Tcl_Obj* list, const StowageOptionSpec* table,
                StowageAddfileRequest& request) {
    // Hold the list so that its elements outlive any conversion of the value during the walk.
    ObjRef hold(list);
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &count, &elements) != TCL_OK) return TCL_ERROR;
    for (int i = 0; i < count; i += 2) {
        const char* word = Tcl_GetString(elements[i]);
        if (word[0] != '-') break;
        int index = 0;
        if (Tcl_GetIndexFromObjStruct(interp, elements[i], table, sizeof(StowageOptionSpec), "option", 0,
                                      &index) != TCL_OK) {
            return TCL_ERROR;
        }
        if (i + 1 >= count) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("no argument given for %s", word));
            return TCL_ERROR;
        }
        if (ApplyOption(interp, table[index].option, elements[i + 1], request) != TCL_OK) return TCL_ERROR;
    }
    return TCL_OK;
}

}  // namespace

int StowageRequireRegularFile(Tcl_Interp* interp, Tcl_Obj* fileName, const Tcl_StatBuf& status) {
    if ((static_cast<unsigned>(status.st_mode) & kFileTypeMask) == kRegularFileType) return TCL_OK;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("error adding \"%s\": not a regular file", Tcl_GetString(fileName)));
    return TCL_ERROR;
}

int StowagePrepareAddfile(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const StowageOptionSpec* table,
                          int defaultBufferSize, StowageAddfileRequest& request) {
    if (objc < 4) {
        Tcl_WrongNumArgs(interp, 1, objv, kAddfileUsage);
        return TCL_ERROR;
    }
    request.handle = objv[1];
    request.fileName = objv[3];

    int mode = 0;
    request.archive = Tcl_GetChannel(interp, Tcl_GetString(objv[2]), &mode);
    if (request.archive == nullptr) return TCL_ERROR;
    if ((mode & TCL_WRITABLE) == 0) {
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("channel \"%s\" wasn't opened for writing", Tcl_GetString(objv[2])));
        return TCL_ERROR;
    }

    // The status of the file itself comes first: for anything but a symbolic link it is also the
    // status of what the name leads to, so only a link costs a second call. A native file is asked
    // of the system directly; anything else of the file system Tcl finds for it.
    const bool native = StowageNativePath(request.fileName, request.nativePath);
    if (!native) request.nativePath.clear();
    const auto status = [&](bool followLinks, Tcl_StatBuf* buf) {
        if (native) return platform::PathStatus(request.nativePath.c_str(), followLinks, buf);
        return (followLinks ? Tcl_FSStat(request.fileName, buf) : Tcl_FSLstat(request.fileName, buf)) == 0;
    };
    Tcl_StatBuf own{};
    const bool haveOwn = status(false, &own);
    if (haveOwn && (own.st_mode & kFileTypeMask) != kSymbolicLinkType) {
        request.status = own;
    } else if (!status(true, &request.status)) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error adding \"%s\": no such file or directory",
                                               Tcl_GetString(request.fileName)));
        return TCL_ERROR;
    } else if (haveOwn) {
        request.linkMode = own.st_mode;
    }
    request.virtualInput = !native && StowageIsVfsPath(request.fileName);

    request.mtime = static_cast<long>(request.status.st_mtime);
    request.uid = static_cast<int>(request.status.st_uid);
    request.gid = static_cast<int>(request.status.st_gid);
    request.bufferSize = defaultBufferSize;

    if (objc > 4 && WalkOptions(interp, objv[4], table, request) != TCL_OK) return TCL_ERROR;

    if (request.bufferSize <= 0) {
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("bad buffer size %d: must be a positive integer", request.bufferSize));
        return TCL_ERROR;
    }
    // A block larger than the file is never filled: a size asked for beyond that (and
    // beyond the largest default) would only reserve memory.
    const Tcl_WideInt useful = std::max<Tcl_WideInt>(request.size() + 1, kLargestDefaultBufferSize);
    if (request.bufferSize > useful) request.bufferSize = static_cast<int>(useful);
    return TCL_OK;
}

}  // namespace quenlet::stowage
