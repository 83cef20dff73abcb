// quenlet::version, quenlet::isTerminal and quenlet::certificateTable.
#include "startup/tool_commands.h"

#include <tk.h>

#include <array>
#include <cstdint>
#include <span>

#include "common/tcl_ref.h"
#include "formats/pe/certificate_table.h"

#include "startup/platform.h"

// The build names the version (its project version); this is the only place that reads it.
#ifndef QUENLET_VERSION
#error "QUENLET_VERSION must be defined by the build"
#endif

namespace quenlet::startup {

int VersionCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 1) {
        Tcl_WrongNumArgs(interp, 1, objv, nullptr);
        return TCL_ERROR;
    }
    // Tcl and Tk are linked statically: the headers' versions are those of the libraries.
    static constexpr std::array<const char*, 6> kVersions = {
        "Quenlet", QUENLET_VERSION, "Tcl", TCL_PATCH_LEVEL, "Tk", TK_PATCH_LEVEL,
    };
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    for (const char* word : kVersions) {
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(word, -1));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// Asks for the writing side's handle when the channel is writable, else the reading side's; a
// channel with no operating-system handle yields 0 rather than an error.
int IsTerminalCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "channelId");
        return TCL_ERROR;
    }
    int mode = 0;
    Tcl_Channel channel = Tcl_GetChannel(interp, Tcl_GetString(objv[1]), &mode);
    if (channel == nullptr) return TCL_ERROR;
    // A channel opened "r+" has both mode bits and is tested on its writing side; one opened "r"
    // only on its reading side.
    const int direction = (mode & TCL_WRITABLE) != 0 ? TCL_WRITABLE : TCL_READABLE;
    ClientData handle = nullptr;
    const bool terminal =
        Tcl_GetChannelHandle(channel, direction, &handle) == TCL_OK && platform::IsTerminal(handle);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(terminal));
    return TCL_OK;
}

int CertificateTableCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "fileName");
        return TCL_ERROR;
    }
    ChannelOwner chan(Tcl_FSOpenFileChannel(interp, objv[1], "r", 0));
    if (!chan) return TCL_ERROR;
    // Binary translation keeps Tcl from converting line ends or encodings, so the bytes read are
    // the file's own.
    if (Tcl_SetChannelOption(interp, chan.get(), "-translation", "binary") != TCL_OK) return TCL_ERROR;
    // Seeking to the end gives the file's length in bytes, and a negative value when the channel
    // cannot seek; that length bounds the search below.
    const Tcl_WideInt size = Tcl_Seek(chan.get(), 0, SEEK_END);
    if (size < 0) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot read \"%s\"", Tcl_GetString(objv[1])));
        return TCL_ERROR;
    }
    // The reader seeks to `offset` and succeeds only when exactly `out.size()` bytes arrive, so a
    // read that runs past the end of the file counts as a failure.
    const pe::ReadAt read = [&chan](std::uint64_t offset, std::span<unsigned char> out) {
        return Tcl_Seek(chan.get(), static_cast<Tcl_WideInt>(offset), SEEK_SET) >= 0 &&
               Tcl_Read(chan.get(), reinterpret_cast<char*>(out.data()), static_cast<int>(out.size())) ==
                   static_cast<int>(out.size());
    };
    Tcl_Obj* result = Tcl_NewListObj(0, nullptr);
    // A file with no trailing table leaves the list empty and still returns TCL_OK; only a file
    // that cannot be opened or measured is an error.
    if (const auto table = pe::FindTrailingCertificateTable(read, static_cast<std::uint64_t>(size))) {
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(table->offset)));
        Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(table->size)));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

}  // namespace quenlet::startup
