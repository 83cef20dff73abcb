// stowage::listDirectory: one directory of a tree walk, listed by the operating system.
#include "stowage/directory_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/tcl_ref.h"
#include "stowage/native_path.h"
#include "stowage/os_handle.h"

namespace quenlet::stowage {

namespace {

// File-type bits of a status mode and the names `file type` gives them.
struct TypeName {
    unsigned bits;
    const char* name;
};
constexpr unsigned kTypeMask = 0xF000;
constexpr TypeName kTypeNames[] = {
    {0x8000, "file"},   {0x4000, "directory"},        {0xA000, "link"},
    {0x1000, "fifo"},   {0x2000, "characterSpecial"}, {0x6000, "blockSpecial"},
    {0xC000, "socket"},
};

const char* TypeOfMode(unsigned mode) {
    for (const TypeName& t : kTypeNames) {
        if ((mode & kTypeMask) == t.bits) return t.name;
    }
    return "unknown";
}

bool IsNative(Tcl_Obj* path) {
    const Tcl_Filesystem* fs = Tcl_FSGetFileSystemForPath(path);
    return fs != nullptr && fs->typeName != nullptr && std::string_view(fs->typeName) == "native";
}

// The directory's absolute text, when it has no "." or ".." component and no doubled separator
// (forms in which a plain comparison with the mount points could mislead).
bool PlainAbsoluteText(Tcl_Obj* dir, std::string& text) {
    text = Tcl_GetString(dir);
    if (Tcl_FSGetPathType(dir) != TCL_PATH_ABSOLUTE) {
        Tcl_Obj* cwd = Tcl_FSGetCwd(nullptr);
        if (cwd == nullptr) return false;
        ObjRef hold(cwd);
        Tcl_DecrRefCount(cwd);
        std::string base = Tcl_GetString(cwd);
        if (base.empty() || base.back() != '/') base += '/';
        text = base + text;
    }
    const std::string padded = text + "/";
    return padded.find("//", 1) == std::string::npos && padded.find("/./") == std::string::npos &&
           padded.find("/../") == std::string::npos;
}

// Whether a mounted file system lists a volume (a mount point) inside the directory: its entries
// then include the mount points, which only Tcl's listing shows. Compared without regard to case,
// which can only send more directories to Tcl.
bool MountBelow(Tcl_Obj* dir) {
    std::string text;
    if (!PlainAbsoluteText(dir, text)) return true;
    if (text.back() != '/') text += '/';
    ObjRef volumes(Tcl_FSListVolumes());
    int count = 0;
    Tcl_Obj** elements = nullptr;
    if (Tcl_ListObjGetElements(nullptr, volumes.get(), &count, &elements) != TCL_OK) return true;
    for (int i = 0; i < count; ++i) {
        int length = 0;
        const char* volume = Tcl_GetStringFromObj(elements[i], &length);
        if (static_cast<std::size_t>(length) > text.size() &&
            Tcl_UtfNcasecmp(volume, text.c_str(),
                            static_cast<unsigned long>(Tcl_NumUtfChars(text.c_str(), -1))) == 0) {
            return true;
        }
    }
    return false;
}

struct Listed {
    std::string entry;  // in Tcl's form
    const char* type;
};

Tcl_Obj* NewString(const std::string& text) {
    return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

int NotListed(Tcl_Interp* interp) {
    Tcl_Obj* pair[2] = {Tcl_NewBooleanObj(0), Tcl_NewListObj(0, nullptr)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

}  // namespace

int ListDirectoryCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "dir relative");
        return TCL_ERROR;
    }
    Tcl_Obj* dir = objv[1];
    std::string native;
    if (!StowageNativePath(dir, native) || MountBelow(dir)) return NotListed(interp);
    std::vector<platform::DirectoryEntry> found;
    if (!platform::ListDirectory(native.c_str(), found)) return NotListed(interp);

    std::vector<Listed> listed;
    listed.reserve(found.size());
    for (const platform::DirectoryEntry& e : found) {
        DString utf;
        Tcl_ExternalToUtfDString(nullptr, e.name.data(), static_cast<int>(e.name.size()), utf.get());
        listed.push_back({std::string(utf.value(), static_cast<std::size_t>(utf.length())), e.type});
    }
    // Tcl's string order, for names in its UTF-8 form, is their byte order.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.entry < b.entry; });
    listed.erase(std::unique(listed.begin(), listed.end(),
                             [](const Listed& a, const Listed& b) { return a.entry == b.entry; }),
                 listed.end());

    int dirLength = 0;
    const char* dirText = Tcl_GetStringFromObj(dir, &dirLength);
    const std::string prefix = std::string(dirText, static_cast<std::size_t>(dirLength)) +
                               (dirLength > 0 && dirText[dirLength - 1] == '/' ? "" : "/");
    int relativeLength = 0;
    const char* relativeText = Tcl_GetStringFromObj(objv[2], &relativeLength);
    const std::string relative(relativeText, static_cast<std::size_t>(relativeLength));

    ObjRef entries(Tcl_NewListObj(0, nullptr));
    for (const Listed& l : listed) {
        ObjRef path(NewString(prefix + l.entry));
        const char* type = l.type;
        if (!IsNative(path.get())) {
            // A mounted file system claims this entry: its type is the one that file system gives.
            Tcl_StatBuf status;
            if (Tcl_FSLstat(path.get(), &status) != 0) continue;
            type = TypeOfMode(static_cast<unsigned>(status.st_mode));
        }
        Tcl_Obj* quad[4] = {path.get(), NewString(l.entry),
                            NewString(relative.empty() ? l.entry : relative + "/" + l.entry),
                            Tcl_NewStringObj(type, -1)};
        for (Tcl_Obj* element : quad) Tcl_ListObjAppendElement(nullptr, entries.get(), element);
    }
    Tcl_Obj* pair[2] = {Tcl_NewBooleanObj(1), entries.get()};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

}  // namespace quenlet::stowage
