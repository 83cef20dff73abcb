// stowage::bale::endRecord and stowage::bale::memberRecord: the bale records for scripts.
#include <string_view>

#include "formats/bale/records.h"
#include "stowage/fail.h"
#include "stowage/record_commands.h"

namespace quenlet::stowage {

namespace {

bool IsAscii(std::string_view text) {
    for (char c : text) {
        // Any byte at or above 0x80 belongs to a multibyte character in Tcl's string form, so an
        // ASCII-only version makes byte and character counts agree.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

Tcl_Obj* MethodName(bale::Method method) {
    // Indexed by the enum value, so the order none, zlib, lzma must follow bale::Method's order.
    static constexpr const char* kNames[] = {"none", "zlib", "lzma"};
    return Tcl_NewStringObj(kNames[static_cast<int>(method)], -1);
}

}  // namespace

int BaleEndRecordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 3 || objc > 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "version firstRecord ?checkText?");
        return TCL_ERROR;
    }
    int versionLength = 0;
    const char* version = Tcl_GetStringFromObj(objv[1], &versionLength);
    // Exactly bale::kVersionSize bytes, all ASCII; for example, "02" passes, while "2" or a
    // two-character string with an accented letter is refused.
    if (versionLength != static_cast<int>(bale::kVersionSize) ||
        !IsAscii(std::string_view(version, static_cast<std::size_t>(versionLength)))) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad version \"%s\": must be two ASCII characters", version));
        return TCL_ERROR;
    }
    Tcl_WideInt first = 0;
    if (Tcl_GetWideIntFromObj(interp, objv[2], &first) != TCL_OK) return TCL_ERROR;
    // The same bound that the member writers apply to offsets: 0 up to kFieldLimit - 1.
    if (first < 0 || first >= bale::kFieldLimit) {
        Tcl_SetObjResult(
            interp, Tcl_ObjPrintf("bad first-record offset \"%s\": must be between 0 and %lld",
                                  Tcl_GetString(objv[2]), static_cast<long long>(bale::kFieldLimit - 1)));
        return TCL_ERROR;
    }
    std::string_view checkText;
    if (objc == 4) {
        int length = 0;
        const char* text = Tcl_GetStringFromObj(objv[3], &length);
        checkText = std::string_view(text, static_cast<std::size_t>(length));
        // A text over 64 bytes is refused here instead of being cut short silently by the record
        // builder.
        if (checkText.size() > bale::kCheckTextSize) {
            return StowageFail(interp, "the password check text is longer than 64 bytes");
        }
    }
    const bale::Record record =
        bale::BuildEndRecord(std::string_view(version, bale::kVersionSize), first, checkText);
    // The result is the raw 256 bytes as a byte array, ready to be written to a binary channel.
    Tcl_SetObjResult(interp, Tcl_NewByteArrayObj(record.data(), static_cast<int>(record.size())));
    return TCL_OK;
}

int BaleMemberRecordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "record");
        return TCL_ERROR;
    }
    int length = 0;
    // The argument is taken as bytes, so a record read from a binary channel passes through
    // unchanged.
    const unsigned char* bytes = Tcl_GetByteArrayFromObj(objv[1], &length);
    const auto member = bale::ParseMemberRecord(bale::Bytes(bytes, static_cast<std::size_t>(length)));
    // Any input that ParseMemberRecord does not accept gets this same message.
    if (!member) return StowageFail(interp, "not a bale member record");
    Tcl_Obj* dict = Tcl_NewDictObj();
    auto put = [&](const char* key, Tcl_Obj* value) {
        Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    // The keys give each field of the parsed record under its own name; sizes, time and offset
    // come back as wide integers, and the flags as booleans.
    put("name", Tcl_NewStringObj(member->name.data(), static_cast<int>(member->name.size())));
    put("method", MethodName(member->method));
    put("size", Tcl_NewWideIntObj(member->uncompressedSize));
    put("storedSize", Tcl_NewWideIntObj(member->storedSize));
    put("mtime", Tcl_NewWideIntObj(member->time));
    put("core", Tcl_NewBooleanObj(member->core));
    put("encrypted", Tcl_NewBooleanObj(member->encrypted));
    put("dataOffset", Tcl_NewWideIntObj(member->dataOffset));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

}  // namespace quenlet::stowage
