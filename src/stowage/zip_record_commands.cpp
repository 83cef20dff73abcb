// stowage::zip::endRecord and stowage::zip::directoryEntry: the ZIP records for scripts.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/tcl_ref.h"
#include "formats/zip/records.h"
#include "stowage/dos_time.h"
#include "stowage/fail.h"
#include "stowage/record_commands.h"

namespace quenlet::stowage {

namespace {

// The largest size or offset these records hold: 0xFFFFFFFF announces ZIP64 records.
constexpr Tcl_WideInt kLargest32 = static_cast<Tcl_WideInt>(zip::kMax32) - 1;

// A text's UTF-8 bytes.
std::string Utf8Of(Tcl_Obj* text) {
    // Converts the text to UTF-8 bytes, so names and comments are measured and written as the
    // bytes the ZIP records count, not as Tcl characters.
    Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    int length = 0;
    const char* chars = Tcl_GetStringFromObj(text, &length);
    DString out;
    Tcl_UtfToExternalDString(utf8, chars, length, out.get());
    Tcl_FreeEncoding(utf8);
    return std::string(out.value(), static_cast<std::size_t>(out.length()));
}

// Reads an integer argument that must lie between 0 and `largest`.
int GetBounded(Tcl_Interp* interp, Tcl_Obj* value, const char* what, Tcl_WideInt largest, Tcl_WideInt& out) {
    // A value that is not an integer fails with Tcl's own message; an integer outside 0 to
    // `largest` gets the message below, which names `what` and the bound.
    if (Tcl_GetWideIntFromObj(interp, value, &out) != TCL_OK) return TCL_ERROR;
    if (out >= 0 && out <= largest) return TCL_OK;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad %s \"%s\": must be between 0 and %lld", what,
                                           Tcl_GetString(value), static_cast<long long>(largest)));
    return TCL_ERROR;
}

// Joins a fixed-size record and the bytes that follow it into one byte-array object: the name
// after a header, or the comment after the end record. Callers keep the text at most kMax16 bytes,
// so the total fits the int length.
template <std::size_t N>
Tcl_Obj* BytesWithName(const std::array<std::byte, N>& header, const std::string& name) {
    std::vector<unsigned char> bytes(N + name.size());
    std::memcpy(bytes.data(), header.data(), N);
    std::memcpy(bytes.data() + N, name.data(), name.size());
    return Tcl_NewByteArrayObj(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Builds the end-of-central-directory record from the script's count, directory size and offset,
// appends the optional comment, and returns both as one byte array. Every value is checked before
// the record is built, so a failed check returns with nothing made.
int ZipEndRecordCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc < 4 || objc > 5) {
        Tcl_WrongNumArgs(interp, 1, objv, "count directorySize directoryOffset ?comment?");
        return TCL_ERROR;
    }
    Tcl_WideInt count = 0, size = 0, offset = 0;
    if (GetBounded(interp, objv[1], "member count", static_cast<Tcl_WideInt>(zip::kMax16), count) != TCL_OK ||
        GetBounded(interp, objv[2], "directory size", kLargest32, size) != TCL_OK ||
        GetBounded(interp, objv[3], "directory offset", kLargest32, offset) != TCL_OK) {
        return TCL_ERROR;
    }
    // Without a comment argument the record gives a comment length of zero and nothing follows it.
    const std::string comment = objc == 5 ? Utf8Of(objv[4]) : std::string();
    if (comment.size() > zip::kMax16) {
        return StowageFail(interp, "the comment is too long for a ZIP archive (at most 65535 bytes)");
    }
    // These casts cannot truncate, because each value was bounded above.
    const zip::EndRecordBytes record =
        zip::BuildEndRecord(static_cast<std::uint16_t>(count), static_cast<std::uint32_t>(size),
                            static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(comment.size()));
    Tcl_SetObjResult(interp, BytesWithName(record, comment));
    return TCL_OK;
}

// Returns a two-element list of byte arrays for one directory member: its local header plus name,
// then its central header plus the same name. Both are built from the same fields, so they agree
// on method, time and name length. The offset is where the script puts the local header.
int ZipDirectoryEntryCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "name mtime offset");
        return TCL_ERROR;
    }
    const std::string name = Utf8Of(objv[1]);
    if (name.size() > zip::kMax16) return StowageFail(interp, "the name is too long for a ZIP archive");
    Tcl_WideInt mtime = 0, offset = 0;
    // Any integer time is accepted here, and DosDateTimeFromEpoch turns it into the packed DOS
    // date and time that both headers record.
    if (Tcl_GetWideIntFromObj(interp, objv[2], &mtime) != TCL_OK) return TCL_ERROR;
    if (GetBounded(interp, objv[3], "offset", kLargest32, offset) != TCL_OK) return TCL_ERROR;

    const DosDateTime when = DosDateTimeFromEpoch(mtime);
    zip::MemberFields fields;
    // A directory member has no data, so it uses the stored method, and its CRC and sizes are not
    // set here; the DOS directory bit marks it in the central header.
    fields.versionNeeded = zip::kVersionStored;
    fields.method = zip::kMethodStored;
    fields.dosTime = when.time;
    fields.dosDate = when.date;
    fields.nameLength = static_cast<std::uint16_t>(name.size());
    fields.externalAttributes = zip::kAttributeDirectory;
    fields.localHeaderOffset = static_cast<std::uint32_t>(offset);

    Tcl_Obj* both[2] = {BytesWithName(zip::BuildLocalHeader(fields), name),
                        BytesWithName(zip::BuildCentralHeader(fields), name)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, both));
    return TCL_OK;
}

}  // namespace quenlet::stowage
