// stowage::gzip and stowage::gunzip: one file into a gzip file (compressed by gzip_compress.h and
// written through zlib's gzip file interface) and back (read through it in fixed blocks),
// optionally deleting the source after success.
#include "stowage/gzip_commands.h"

#include <string>

#include "common/tcl_ref.h"
#include "stowage/addfile_args.h"
#include "stowage/archive_io.h"
#include "stowage/block_buffer.h"
#include "stowage/fail.h"
#include "stowage/gzip_compress.h"
#include "stowage/gzip_file.h"

namespace quenlet::stowage {

namespace {

constexpr int kCopyBlock = 32768;
constexpr int kDefaultLevel = 6;

enum class GzipOption { Delete, Level };

struct GzipOptionSpec {
    const char* name;
    GzipOption option;
};

const GzipOptionSpec kGzipOptions[] = {
    {"-delete", GzipOption::Delete},
    {"-level", GzipOption::Level},
    {nullptr, GzipOption::Delete},
};
const GzipOptionSpec kGunzipOptions[] = {
    {"-delete", GzipOption::Delete},
    {nullptr, GzipOption::Delete},
};

struct GzipRequest {
    bool deleteSource = false;
    int level = kDefaultLevel;
    Tcl_Obj* source = nullptr;
    ObjRef target;  // set when a name follows the source, or derived from it
};

// Options come first, each a word and its value; the first word that does not
// begin with "-" is the source, and exactly one word after it names the target.
int ParseArguments(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], const GzipOptionSpec* table,
                   const char* usage, GzipRequest& request) {
    int i = 1;
    for (; i < objc && Tcl_GetString(objv[i])[0] == '-'; i += 2) {
        int index = 0;
        if (Tcl_GetIndexFromObjStruct(interp, objv[i], table, sizeof(GzipOptionSpec), "option", 0, &index) !=
            TCL_OK) {
            return TCL_ERROR;
        }
        if (i + 1 >= objc) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("no argument given for %s", Tcl_GetString(objv[i])));
            return TCL_ERROR;
        }
        if (table[index].option == GzipOption::Delete) {
            int flag = 0;
            if (Tcl_GetBooleanFromObj(interp, objv[i + 1], &flag) != TCL_OK) return TCL_ERROR;
            request.deleteSource = flag != 0;
        } else {
            if (Tcl_GetIntFromObj(interp, objv[i + 1], &request.level) != TCL_OK) return TCL_ERROR;
            if (request.level < 0 || request.level > 9) {
                return StowageFail(interp, "Bad -level.  Must be between 0 and 9.");
            }
        }
    }
    if (i >= objc) {
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return TCL_ERROR;
    }
    request.source = objv[i];
    if (objc - i - 1 == 1) request.target.reset(objv[i + 1]);
    return TCL_OK;
}

// A target that is the source itself would be truncated before it is read.
int RefuseSameFile(Tcl_Interp* interp, const GzipRequest& request) {
    if (!Tcl_FSEqualPaths(request.source, request.target.get())) return TCL_OK;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot write \"%s\" while reading it: choose another output name",
                                           Tcl_GetString(request.target.get())));
    return TCL_ERROR;
}

// A source that exists but is no regular file is refused before it is opened: opening a FIFO
// would wait for a writer for ever. A missing source is left to the open, which names the reason.
// Gives the size of a source that exists.
int RefuseSpecialSource(Tcl_Interp* interp, Tcl_Obj* source, Tcl_WideInt* size = nullptr) {
    Tcl_StatBuf status{};
    if (Tcl_FSStat(source, &status) != 0) return TCL_OK;
    if (size) *size = static_cast<Tcl_WideInt>(status.st_size);
    return StowageRequireRegularFile(interp, source, status);
}

// The native name for zlib, or null for a path that is not an operating-system file.
const char* NativeName(Tcl_Obj* path) {
    return static_cast<const char*>(Tcl_FSGetNativePath(path));
}

// Opens the plain file of the pair for binary reading or writing.
int OpenBinary(Tcl_Interp* interp, Tcl_Obj* path, const char* mode, int permissions, ChannelOwner& channel) {
    channel = ChannelOwner(Tcl_FSOpenFileChannel(interp, path, mode, permissions));
    if (!channel) return TCL_ERROR;
    return Tcl_SetChannelOption(interp, channel.get(), "-translation", "binary");
}

// After the last block: closes the plain file, then the gzip file, whose close
// reports zlib's final status, and deletes the source when asked to. A plain file
// that was written (gunzip's target) must close cleanly too: the system may report
// a failed write only then.
int Finish(Tcl_Interp* interp, const GzipRequest& request, ChannelOwner& plain, GzFile& gz, Tcl_Obj* written) {
    if (plain.close(written ? interp : nullptr) != TCL_OK && written) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("error closing \"%s\": %s", Tcl_GetString(written),
                                               Tcl_PosixError(interp)));
        gz.close();
        return TCL_ERROR;
    }
    if (gz.close() != Z_OK) return StowageFail(interp, "error closing compressed file");
    if (request.deleteSource) Tcl_FSDeleteFile(request.source);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

int GzipCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    GzipRequest request;
    if (ParseArguments(interp, objc, objv, kGzipOptions, "?options? filename ?gzFilename?", request) !=
        TCL_OK) {
        return TCL_ERROR;
    }
    if (!request.target) request.target.reset(Tcl_ObjPrintf("%s.gz", Tcl_GetString(request.source)));
    if (RefuseSameFile(interp, request) != TCL_OK) return TCL_ERROR;
    Tcl_WideInt size = -1;
    if (RefuseSpecialSource(interp, request.source, &size) != TCL_OK) return TCL_ERROR;

    ChannelOwner source;
    if (OpenBinary(interp, request.source, "r", 0, source) != TCL_OK) return TCL_ERROR;
    // A file inside a mounted archive has no operating-system handle: read it through Tcl.
    const bool virtualInput = StowageIsVfsPath(request.source);

    // The member is compressed here and the gzip file only writes it out ("T": as it is).
    const char* native = NativeName(request.target.get());
    GzFile gz(native ? OpenGzipNative(native, "wbT") : nullptr);
    if (!gz) {
        Tcl_SetObjResult(
            interp, Tcl_ObjPrintf("failed to open \"%s\" for output", Tcl_GetString(request.target.get())));
        return TCL_ERROR;
    }
    const GzipSource from{request.source, source.get(), virtualInput, size};
    if (StowageGzipCompress(interp, from, request.level, gz.get()) != TCL_OK) return TCL_ERROR;
    return Finish(interp, request, source, gz, nullptr);
}

int GunzipCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    GzipRequest request;
    if (ParseArguments(interp, objc, objv, kGunzipOptions, "?options? gzFilename ?filename?", request) !=
        TCL_OK) {
        return TCL_ERROR;
    }
    if (!request.target) {
        int length = 0;
        const char* name = Tcl_GetStringFromObj(request.source, &length);
        if (length < 3 || Tcl_StringCaseMatch(name + length - 3, ".gz", TCL_MATCH_NOCASE) == 0) {
            Tcl_SetObjResult(interp,
                             Tcl_ObjPrintf("cannot derive an output name from \"%s\": it does not end "
                                           "in \".gz\"; give the output name after it",
                                           name));
            return TCL_ERROR;
        }
        request.target.reset(Tcl_NewStringObj(name, length - 3));
    }
    if (RefuseSameFile(interp, request) != TCL_OK) return TCL_ERROR;
    if (RefuseSpecialSource(interp, request.source) != TCL_OK) return TCL_ERROR;

    const char* native = NativeName(request.source);
    GzFile gz(native ? OpenGzipNative(native, "rb") : nullptr);
    if (!gz) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("cannot open \"%s\": no such file or directory",
                                               Tcl_GetString(request.source)));
        return TCL_ERROR;
    }
    ChannelOwner target;
    if (OpenBinary(interp, request.target.get(), "w", 0666, target) != TCL_OK) return TCL_ERROR;
    StowageBlock block;
    if (block.allocate(interp, kCopyBlock) != TCL_OK) return TCL_ERROR;
    for (;;) {
        const int got = gzread(gz.get(), block.data(), static_cast<unsigned>(block.size()));
        if (got < 0) return StowageFail(interp, "error reading from file");
        if (got == 0) break;
        const auto length = static_cast<std::size_t>(got);
        if (StowageWriteArchive(target.get(), block.data(), length) < length) {
            return StowageFail(interp, "error writing output data");
        }
    }
    return Finish(interp, request, target, gz, request.target.get());
}

}  // namespace quenlet::stowage
