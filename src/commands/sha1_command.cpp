// The sha1 command: option parsing, hashing of strings and channels, results.
#include "commands/sha1_command.h"

#include <tclInt.h>

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/sha1_core.h"
#include "commands/sha1_descriptors.h"
#include "commands/sha1_text.h"
#include "common/tcl_ref.h"

namespace quenlet::commands {

namespace {

using sha1::Context;
using sha1::DescriptorTable;

// The list is null-terminated for Tcl_GetIndexFromObj, which also accepts unique prefixes. The
// order must match the Option enum, because the index it finds is switched on as an Option.
constexpr const char* kOptions[] = {"-chan",     "-copychan", "-final",  "-init", "-log2base",
                                    "-maxbytes", "-string",   "-update", nullptr};
enum Option { kChan, kCopyChan, kFinal, kInit, kLog2Base, kMaxBytes, kString, kUpdate };

// This is the number of bytes each Tcl_Read asks for, and the most one read takes even when
// -maxbytes is larger.
constexpr int kChunkSize = 4096;

// Everything a call asks for, as read from its arguments.
struct Request {
    Tcl_Channel chan = nullptr;
    Tcl_Channel copyChan = nullptr;
    Tcl_Obj* descriptor = nullptr;
    bool isUpdate = false;
    int log2base = 4;
    // 0 means no limit, a positive value caps the bytes taken, and a negative value makes
    // HashChannel read nothing.
    Tcl_WideInt maxBytes = 0;
    Tcl_Obj* string = nullptr;
};

// The usage message: lines marked true start with two spaces and the command
// word as invoked.
constexpr struct {
    bool withCommand;
    const char* text;
} kUsageLines[] = {
    {false, "wrong # args: should be either:"},
    {true, " ?-log2base log2base? -string string"},
    {false, " or"},
    {true, " ?-log2base log2base? ?-copychan chanID? -chan chanID"},
    {false, " or"},
    {true, " -init (returns descriptor)"},
    {true, " -update descriptor ?-maxbytes n? ?-copychan chanID? -chan chanID"},
    {false, "    (any number of -update calls, returns number of bytes read)"},
    {true, " ?-log2base log2base? -final descriptor"},
    {false, " The default log2base is 4 (hex)"},
};

// Joins the lines with newlines. Lines marked withCommand get two spaces and the command word in
// front, so "sha1" yields "  sha1 -init (returns descriptor)". It always returns TCL_ERROR, so
// callers can return its value directly.
int Usage(Tcl_Interp* interp, Tcl_Obj* commandWord) {
    Tcl_Obj* message = Tcl_NewObj();
    bool first = true;
    for (const auto& line : kUsageLines) {
        if (!first) Tcl_AppendToObj(message, "\n", 1);
        first = false;
        if (line.withCommand) Tcl_AppendStringsToObj(message, "  ", Tcl_GetString(commandWord), nullptr);
        Tcl_AppendToObj(message, line.text, -1);
    }
    Tcl_SetObjResult(interp, message);
    return TCL_ERROR;
}

int InvalidDescriptor(Tcl_Interp* interp, Tcl_Obj* descriptor) {
    Tcl_ResetResult(interp);
    Tcl_AppendResult(interp, "invalid sha1 descriptor \"", Tcl_GetString(descriptor), "\"", nullptr);
    return TCL_ERROR;
}

// Looks up a channel and checks that it is open in `direction`.
int GetChannel(Tcl_Interp* interp, Tcl_Obj* name, int direction, Tcl_Channel* chan) {
    int mode = 0;
    *chan = Tcl_GetChannel(interp, Tcl_GetString(name), &mode);
    // When the channel is unknown, Tcl_GetChannel has already left its own error message in the
    // interpreter.
    if (!*chan) return TCL_ERROR;
    if ((mode & direction) == 0) {
        // Only -chan asks for TCL_READABLE, so the direction decides which option the message
        // names.
        const bool reading = direction == TCL_READABLE;
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, reading ? "chan \"" : "copychan \"", Tcl_GetString(name),
                         reading ? "\" wasn't opened for reading" : "\" wasn't opened for writing", nullptr);
        return TCL_ERROR;
    }
    return TCL_OK;
}

// Reads the option words and their values, left to right. Sets *initDone when
// "-init" ended the call (its result is then in the interpreter).
int ParseArguments(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], Request& request, bool* initDone) {
    *initDone = false;
    // Words are taken as name-value pairs, and a repeated option keeps its last value. -final and
    // -update share the descriptor, so "-update d1 -final d2" updates d2, because isUpdate stays
    // set.
    for (int i = 1; i < objc; i += 2) {
        int option = 0;
        if (Tcl_GetIndexFromObj(interp, objv[i], kOptions, "option", 0, &option) != TCL_OK) return TCL_ERROR;
        // -init ends parsing at once and ignores any later words, but channels named before it
        // have already been looked up.
        if (option == kInit) {
            std::optional<int> slot = DescriptorTable::Instance().Acquire();
            if (!slot) {
                Tcl_SetResult(interp, const_cast<char*>("insufficient memory"), TCL_STATIC);
                return TCL_ERROR;
            }
            const std::string name = sha1::DescriptorName(*slot);
            Tcl_AppendResult(interp, name.c_str(), nullptr);
            *initDone = true;
            return TCL_OK;
        }
        // An option word at the end with no value after it is a usage error.
        if (i + 1 >= objc) return Usage(interp, objv[0]);
        Tcl_Obj* value = objv[i + 1];
        switch (option) {
            case kChan:
                if (GetChannel(interp, value, TCL_READABLE, &request.chan) != TCL_OK) return TCL_ERROR;
                break;
            case kCopyChan:
                if (GetChannel(interp, value, TCL_WRITABLE, &request.copyChan) != TCL_OK) return TCL_ERROR;
                break;
            case kFinal:
                request.descriptor = value;
                break;
            case kUpdate:
                request.descriptor = value;
                request.isUpdate = true;
                break;
            case kLog2Base:
                if (Tcl_GetIntFromObj(interp, value, &request.log2base) != TCL_OK) return TCL_ERROR;
                if (request.log2base < 1 || request.log2base > 6) {
                    Tcl_ResetResult(interp);
                    Tcl_AppendResult(interp, "parameter to -log2base \"", Tcl_GetString(value),
                                     "\" must be integer in range 1...6", nullptr);
                    return TCL_ERROR;
                }
                break;
            case kMaxBytes:
                if (Tcl_GetWideIntFromObj(interp, value, &request.maxBytes) != TCL_OK) return TCL_ERROR;
                break;
            case kString:
                request.string = value;
                break;
        }
    }
    return TCL_OK;
}

// "sha1: CHANNEL: reason". The reason is the one the channel's driver gave (as Tcl's own read
// and puts report it), else the text of the system error code; errorCode is set either way.
// A driver's message that already names the channel the way Tcl's read and puts do
// ("error reading "CHANNEL": reason") gives only its reason.
int ChannelFailure(Tcl_Interp* interp, Tcl_Obj* commandWord, Tcl_Channel chan) {
    // This is called first, while errno still holds the failing call's code, and it also sets
    // errorCode.
    const char* posixText = Tcl_PosixError(interp);
    ObjRef reason;
    // When the channel caught a driver message, the bypass moves it into the interpreter result.
    // reason takes it before the result is replaced below.
    if (TclChanCaughtErrorBypass(interp, chan)) reason.reset(Tcl_GetObjResult(interp));
    const char* name = Tcl_GetChannelName(chan);
    Tcl_Obj* message = Tcl_ObjPrintf("%s: %s: ", Tcl_GetString(commandWord), name);
    if (reason) {
        const std::string_view text = Tcl_GetString(reason.get());
        std::string_view rest = text;
        // For channel file5, 'error reading "file5": permission denied' becomes 'sha1: file5:
        // permission denied'. A message that names another channel is kept whole.
        for (const char* verb : {"error reading \"", "error writing \""}) {
            const std::string prefix = std::string(verb) + name + "\": ";
            if (text.starts_with(prefix)) rest = text.substr(prefix.size());
        }
        Tcl_AppendToObj(message, rest.data(), static_cast<int>(rest.size()));
    } else {
        Tcl_AppendToObj(message, posixText, -1);
    }
    Tcl_SetObjResult(interp, message);
    return TCL_ERROR;
}

// Hashes the channel's data in chunks, copying each chunk when asked to, until
// end of data or until -maxbytes bytes have been taken.
int HashChannel(Tcl_Interp* interp, Tcl_Obj* commandWord, const Request& request, Context& ctx,
                std::int64_t* bytes) {
    Tcl_WideInt remaining = request.maxBytes;
    // A negative -maxbytes ends the call at once, with nothing read and zero bytes counted.
    if (remaining < 0) return TCL_OK;
    TclBuffer buffer(kChunkSize);
    char* data = reinterpret_cast<char*>(buffer.data());
    for (;;) {
        int want = kChunkSize;
        // With -maxbytes 10000 the reads ask for 4096, 4096 and then 1808. With no limit
        // (remaining 0), each read asks for a full chunk.
        if (remaining >= 1 && remaining <= kChunkSize) want = static_cast<int>(remaining);
        const int got = Tcl_Read(request.chan, data, want);
        if (got < 0) return ChannelFailure(interp, commandWord, request.chan);
        // A read of zero bytes means no more data came from the channel, and the loop ends without
        // error.
        if (got == 0) break;
        sha1::Update(ctx, std::span(buffer.data(), static_cast<std::size_t>(got)));
        *bytes += got;
        // With -copychan, the limit is charged with the bytes Tcl_Write reports as written;
        // otherwise it is charged with the bytes read. The hash and the returned count still cover
        // every byte read.
        int taken = got;
        if (request.copyChan) {
            taken = Tcl_Write(request.copyChan, data, got);
            if (taken < 0) return ChannelFailure(interp, commandWord, request.copyChan);
        }
        // Only a positive -maxbytes limits the loop; with 0 it runs to the end of the data.
        if (request.maxBytes > 0) {
            remaining -= taken;
            if (remaining <= 0) break;
        }
    }
    return TCL_OK;
}

int Sha1Call(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 2) return Usage(interp, objv[0]);
    Request request;
    bool initDone = false;
    if (ParseArguments(interp, objc, objv, request, &initDone) != TCL_OK) return TCL_ERROR;
    if (initDone) return TCL_OK;

    DescriptorTable::Slot* slot = nullptr;
    int slotNumber = 0;
    // A descriptor that does not scan as a name, or that names no live slot, is an error raised
    // before any data is read.
    if (request.descriptor) {
        std::optional<int> number = sha1::ScanDescriptor(Tcl_GetString(request.descriptor));
        if (number) slot = DescriptorTable::Instance().Find(*number);
        if (!slot) return InvalidDescriptor(interp, request.descriptor);
        slotNumber = *number;
    }
    // Calls without a descriptor hash in a context of their own.
    Context oneShot;
    // The one-shot context is initialised only when no slot is used. A slot's context carries the
    // running hash from earlier -update calls.
    if (!slot) sha1::Init(oneShot);
    Context& ctx = slot ? slot->context : oneShot;

    std::int64_t bytes = 0;
    // -string and -chan together in one call are refused, even though each is valid alone.
    if (request.string && request.chan) return Usage(interp, objv[0]);
    if (request.string) {
        int length = 0;
        const char* text = Tcl_GetStringFromObj(request.string, &length);
        sha1::Update(
            ctx, std::span(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(length)));
        bytes = length;
    } else if (request.chan) {
        if (HashChannel(interp, objv[0], request, ctx, &bytes) != TCL_OK) return TCL_ERROR;
    } else if (!slot) {
        return Usage(interp, objv[0]);
    }

    // isUpdate is set only together with a descriptor, and an unknown descriptor has already
    // returned, so slot is not null here. The result is this call's byte count, while slot->count
    // keeps the running total.
    if (request.isUpdate) {
        slot->count += bytes;
        Tcl_SetObjResult(interp, Tcl_NewWideIntObj(bytes));
        return TCL_OK;
    }

    // After -update calls of 4096 and 100 bytes, a -final call with no data reports 4196, because
    // the count is the earlier updates plus this call's bytes.
    const std::int64_t total = (slot ? slot->count : 0) + bytes;
    const std::string digits = sha1::DigestText(sha1::Final(ctx), request.log2base);
    // Releasing the slot after Final makes the descriptor name invalid for any later call.
    if (slot) DescriptorTable::Instance().Release(slotNumber);
    Tcl_Obj* digest = Tcl_NewStringObj(digits.data(), static_cast<int>(digits.size()));
    // A -string call returns the digest alone; channel calls and descriptor calls return a list of
    // the byte count and the digest.
    if (request.string) {
        Tcl_SetObjResult(interp, digest);
    } else {
        Tcl_Obj* pair[2] = {Tcl_NewWideIntObj(total), digest};
        Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    }
    return TCL_OK;
}

int Sha1ObjCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // An allocation failure thrown anywhere in the call becomes a Tcl error with the usual
    // message, instead of leaving through the C callback.
    try {
        return Sha1Call(interp, objc, objv);
    } catch (const std::bad_alloc&) {
        Tcl_SetResult(interp, const_cast<char*>("insufficient memory"), TCL_STATIC);
        return TCL_ERROR;
    }
}

}  // namespace

}  // namespace quenlet::commands

extern "C" int Sha1Command_Register(Tcl_Interp* interp) {
    using namespace quenlet::commands;
    // There is no client data and no delete callback, so the command keeps no per-interpreter
    // state.
    if (Tcl_CreateObjCommand(interp, "sha1", Sha1ObjCmd, nullptr, nullptr) == nullptr) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot create the command \"sha1\"", -1));
        return TCL_ERROR;
    }
    return TCL_OK;
}
