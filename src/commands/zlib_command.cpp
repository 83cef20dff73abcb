// The zlib command: checksums, and one-call compression and decompression of
// byte arrays, written straight into the result object's storage.
#include "commands/zlib_command.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "common/tcl_ref.h"
#include "common/zlib_stream.h"

namespace quenlet::commands {

namespace {

constexpr const char* kOptions[] = {"adler32",    "crc32",   "compress", "deflate",
                                    "decompress", "inflate", nullptr};
enum Option { kAdler32, kCrc32, kCompress, kDeflate, kDecompress, kInflate };

// Words of the interpreter's built-in zlib command that this one hands over.
constexpr const char* kCoreWords[] = {"stream", "push", "gzip", "gunzip"};

constexpr int kDefaultOutputSize = 16384;
// Why an output could not be made, rather than Tcl's panic.
constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kTooLarge = "result too large";
// Deflate data expand at most 1032-fold (a 258-byte match coded in two bits), so no
// stream of n bytes inflates to more than n * 1032 plus a little.
constexpr long long kMaxInflateRatio = 1032;
constexpr long long kInflateSlack = 64;

// The built-in command's procedure, kept per interpreter as associated data.
constexpr const char* kCoreKey = "quenlet::zlib::core";
struct CoreCommand {
    Tcl_ObjCmdProc* proc;
    ClientData clientData;
};

void FreeCoreCommand(ClientData data, Tcl_Interp*) {
    Tcl_Free(static_cast<char*>(data));
}

int ZlibFailure(Tcl_Interp* interp, int code) {
    Tcl_SetResult(interp, const_cast<char*>(zError(code)), TCL_STATIC);
    return TCL_ERROR;
}

int Fail(Tcl_Interp* interp, const char* message) {
    Tcl_SetResult(interp, const_cast<char*>(message), TCL_STATIC);
    return TCL_ERROR;
}

// Gives the byte array `length` bytes, or returns nullptr when memory does not allow it.
// Tcl_SetByteArrayLength ends the process with a panic when its allocation fails, and Tcl 8.6
// has no form of it that fails softly: the allocator is asked for the new size first
// (attemptckalloc, which fails softly), and only when that block could be had does the array
// grow into a block of that size.
unsigned char* TryByteArrayLength(Tcl_Obj* array, int length) {
    void* probe = attemptckalloc(static_cast<unsigned>(length));
    if (probe == nullptr) return nullptr;
    ckfree(probe);
    return Tcl_SetByteArrayLength(array, length);
}

int Checksum(Tcl_Interp* interp, Option option, const unsigned char* data, int length, int start) {
    const uLong seed = static_cast<std::uint32_t>(start);
    const uLong sum = option == kAdler32 ? adler32(seed, data, static_cast<uInt>(length))
                                         : crc32(seed, data, static_cast<uInt>(length));
    // The same 32 bits, read as a signed number, so that a result fed back as
    // the start value continues the checksum.
    Tcl_SetObjResult(interp, Tcl_NewLongObj(static_cast<std::int32_t>(static_cast<std::uint32_t>(sum))));
    return TCL_OK;
}

// Ends a stream that has reached its end and makes the bytes it produced in
// `result` the command's result.
template <class Stream>
int Deliver(Tcl_Interp* interp, Stream& strm, Tcl_Obj* result) {
    const uLong produced = strm->total_out;
    const int code = strm.end();
    if (code != Z_OK) return ZlibFailure(interp, code);
    Tcl_SetByteArrayLength(result, static_cast<int>(produced));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int Compress(Tcl_Interp* interp, const unsigned char* data, int length, int level, int windowBits) {
    const long long wanted = static_cast<long long>(length) + length / 1000 + 12;
    const int capacity = wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted);
    ObjRef result(Tcl_NewByteArrayObj(nullptr, 0));
    unsigned char* out = TryByteArrayLength(result.get(), capacity);
    if (out == nullptr) return Fail(interp, kNoMemory);

    DeflateStream strm;
    int code = strm.init(level, windowBits);
    if (code != Z_OK) return ZlibFailure(interp, code);
    strm->next_in = const_cast<unsigned char*>(data);
    strm->avail_in = static_cast<uInt>(length);
    strm->next_out = out;
    strm->avail_out = static_cast<uInt>(capacity);

    code = deflate(strm.get(), Z_FINISH);
    // Z_OK here means the output did not fit.
    if (code != Z_STREAM_END) return ZlibFailure(interp, code == Z_OK ? Z_BUF_ERROR : code);
    return Deliver(interp, strm, result.get());
}

// Inflates into an output that starts at `firstSize` bytes and doubles
// whenever it is full. The stream carries on into the grown output instead of
// starting over, so no byte is inflated twice.
int Decompress(Tcl_Interp* interp, const unsigned char* data, int length, int firstSize, int windowBits) {
    int size = firstSize > 0 ? firstSize : kDefaultOutputSize;
    // The first size is a hint; beyond what the input can inflate to it would only
    // reserve memory. The output still doubles should a stream need more.
    const long long mostPossible = static_cast<long long>(length) * kMaxInflateRatio + kInflateSlack;
    if (size > mostPossible) size = static_cast<int>(mostPossible);
    ObjRef result(Tcl_NewByteArrayObj(nullptr, 0));
    unsigned char* out = TryByteArrayLength(result.get(), size);
    if (out == nullptr) return Fail(interp, kNoMemory);

    InflateStream strm;
    int code = strm.init(windowBits);
    if (code != Z_OK) return ZlibFailure(interp, code);
    strm->next_in = const_cast<unsigned char*>(data);
    strm->avail_in = static_cast<uInt>(length);
    strm->next_out = out;
    strm->avail_out = static_cast<uInt>(size);

    for (;;) {
        code = inflate(strm.get(), Z_FINISH);
        if (code == Z_STREAM_END) break;
        if (code != Z_OK && code != Z_BUF_ERROR) return ZlibFailure(interp, code);
        // Room left in the output means the input ran out before the end of
        // the stream: the data are truncated, and more room would not help.
        if (strm->avail_out != 0) return ZlibFailure(interp, Z_BUF_ERROR);
        // A Tcl value holds at most INT_MAX bytes.
        if (size == INT_MAX) return Fail(interp, kTooLarge);
        const int grown = size > INT_MAX / 2 ? INT_MAX : size * 2;
        out = TryByteArrayLength(result.get(), grown);
        if (out == nullptr) return Fail(interp, kNoMemory);
        strm->next_out = out + size;
        strm->avail_out = static_cast<uInt>(grown - size);
        size = grown;
    }
    return Deliver(interp, strm, result.get());
}

bool IsCoreWord(Tcl_Obj* word) {
    const char* text = Tcl_GetString(word);
    for (const char* core : kCoreWords) {
        if (std::strcmp(text, core) == 0) return true;
    }
    return false;
}

int ZlibObjCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc >= 2 && IsCoreWord(objv[1])) {
        auto* core = static_cast<CoreCommand*>(Tcl_GetAssocData(interp, kCoreKey, nullptr));
        if (core) return core->proc(core->clientData, interp, objc, objv);
    }
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "option data ?...?");
        return TCL_ERROR;
    }
    int option = 0;
    if (Tcl_GetIndexFromObj(interp, objv[1], kOptions, "option", 0, &option) != TCL_OK) return TCL_ERROR;

    // A 32-bit integer in any form Tcl accepts for one, read before the data.
    bool haveThird = objc > 3;
    int third = 0;
    if (haveThird && Tcl_GetIntFromObj(interp, objv[3], &third) != TCL_OK) return TCL_ERROR;

    int length = 0;
    const unsigned char* data = Tcl_GetByteArrayFromObj(objv[2], &length);
    switch (static_cast<Option>(option)) {
        case kAdler32:
            return Checksum(interp, kAdler32, data, length, haveThird ? third : 1);
        case kCrc32:
            return Checksum(interp, kCrc32, data, length, haveThird ? third : 0);
        case kCompress:
            return Compress(interp, data, length, haveThird ? third : Z_DEFAULT_COMPRESSION, 15);
        case kDeflate:
            return Compress(interp, data, length, haveThird ? third : Z_DEFAULT_COMPRESSION, -15);
        case kDecompress:
            return Decompress(interp, data, length, haveThird ? third : kDefaultOutputSize, 15);
        case kInflate:
            return Decompress(interp, data, length, haveThird ? third : kDefaultOutputSize, -15);
    }
    return TCL_ERROR;
}

// Keeps the built-in command's procedure before the name is taken over. Only
// a command without a delete callback is kept: its client data then outlive
// the command's removal.
void KeepCoreCommand(Tcl_Interp* interp) {
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, "zlib", &info)) return;
    if (info.objProc == ZlibObjCmd || info.objProc == nullptr || info.deleteProc != nullptr) return;
    if (Tcl_GetAssocData(interp, kCoreKey, nullptr)) return;
    auto* core = reinterpret_cast<CoreCommand*>(Tcl_Alloc(sizeof(CoreCommand)));
    core->proc = info.objProc;
    core->clientData = info.objClientData;
    Tcl_SetAssocData(interp, kCoreKey, FreeCoreCommand, core);
}

// The built-in command provides its own version of the package; the command
// that answers to "zlib" is now this one, so its version replaces that one.
int ProvidePackage(Tcl_Interp* interp) {
    const char* present = Tcl_PkgPresent(interp, "zlib", nullptr, 0);
    if (present && std::strcmp(present, "1.0") != 0) {
        if (Tcl_EvalEx(interp, "package forget zlib", -1, TCL_EVAL_GLOBAL) != TCL_OK) return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    if (Tcl_PkgProvide(interp, "zlib", "1.0") != TCL_OK) return TCL_ERROR;
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

}  // namespace quenlet::commands

extern "C" int ZlibCommand_Register(Tcl_Interp* interp) {
    using namespace quenlet::commands;
    KeepCoreCommand(interp);
    if (Tcl_CreateObjCommand(interp, "zlib", ZlibObjCmd, nullptr, nullptr) == nullptr) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot create the command \"zlib\"", -1));
        return TCL_ERROR;
    }
    return ProvidePackage(interp);
}
