// quenlet::Windows::drive list | type drive | size drive | freespace ?-user? drive
#include <cstring>
#include <string>

#include "windows/commands.h"
#include "windows/platform.h"
#include "windows/subcommand.h"

namespace quenlet::windows {
namespace {

// The order must match kSubcommands, because GetSubcommand returns an index into that list. The
// nullptr ends the list.
enum Subcommand { kList, kType, kSize, kFreeSpace };
const char* const kSubcommands[] = {"list", "type", "size", "freespace", nullptr};

// Words for the drive types, indexed by DriveType.
const char* const kDriveTypeWords[] = {"unknown", "no root dir", "removable", "fixed",
                                       "remote",  "cdrom",       "ramdisk"};

// The drive text with the root separator appended when it does not end with one.
std::string RootPath(Tcl_Obj* drive) {
    std::string root = Tcl_GetString(drive);
    // With separator '/', "/mnt" becomes "/mnt/" and "/" stays "/". An empty argument becomes the
    // bare separator.
    if (root.empty() || root.back() != platform::kRootSeparator) root.push_back(platform::kRootSeparator);
    return root;
}

int ListDrives(Tcl_Interp* interp) {
    Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
    for (const std::string& drive : platform::DriveStrings()) {
        // The list is freshly made, so no interpreter is passed to receive an error message.
        Tcl_ListObjAppendElement(nullptr, list,
                                 Tcl_NewStringObj(drive.data(), static_cast<int>(drive.size())));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

}  // namespace

int DriveCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    int subcommand = 0;
    if (GetSubcommand(interp, objc, objv, kSubcommands, &subcommand) != TCL_OK) return TCL_ERROR;
    switch (static_cast<Subcommand>(subcommand)) {
        case kList:
            return ListDrives(interp);
        case kType: {
            if (objc < 3) {
                Tcl_WrongNumArgs(interp, 1, objv, "type drive");
                return TCL_ERROR;
            }
            DriveType type = platform::GetDriveType(RootPath(objv[2]));
            // Any value outside the seven words becomes "unknown", so kDriveTypeWords is never
            // indexed out of range.
            if (type < kDriveUnknown || type > kDriveRamdisk) type = kDriveUnknown;
            Tcl_SetObjResult(interp, Tcl_NewStringObj(kDriveTypeWords[type], -1));
            return TCL_OK;
        }
        case kSize: {
            if (objc < 3) {
                Tcl_WrongNumArgs(interp, 1, objv, "size drive");
                return TCL_ERROR;
            }
            auto space = platform::GetDiskSpace(RootPath(objv[2]));
            // A drive whose space cannot be read reports 0 rather than an error.
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(space ? space->total : 0)));
            return TCL_OK;
        }
        case kFreeSpace: {
            // -user counts only as the third of exactly four words. "freespace -user X" reports
            // availableToCaller, and "freespace X" reports totalFree.
            bool user = objc == 4 && std::strcmp(Tcl_GetString(objv[2]), "-user") == 0;
            if (objc < 3 || objc > 4 || (objc == 4 && !user)) {
                Tcl_WrongNumArgs(interp, 1, objv, "freespace ?-user? drive");
                return TCL_ERROR;
            }
            // The drive is always the last word, objv[2] or objv[3].
            auto space = platform::GetDiskSpace(RootPath(objv[objc - 1]));
            std::uint64_t bytes = !space ? 0 : user ? space->availableToCaller : space->totalFree;
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(bytes)));
            return TCL_OK;
        }
    }
    // Reached only if GetSubcommand yields an index outside the enum.
    return TCL_OK;
}

}  // namespace quenlet::windows
