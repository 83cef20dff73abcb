/*
 * Serves Tcl's file attribute callbacks from a format's attribute table: the table's names as a
 * null-terminated array, and the value of one numbered attribute for an entry.
 */
#include "vfs/attributes.h"

#include <string>

namespace quenlet::vfs {

namespace {

Tcl_Obj* Text(const std::string& text) {
    return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

}  // namespace

std::vector<const char*> VfsAttributeNames(const VfsAttribute* table) {
    std::vector<const char*> names;
    // Stops at the null-named terminator and then appends a null, so names.data() can be handed to
    // Tcl as a terminated array for as long as the vector lives.
    for (const VfsAttribute* a = table; a->name; ++a) names.push_back(a->name);
    names.push_back(nullptr);
    return names;
}

int VfsGetAttribute(const VfsAttribute* table, int index, const VfsEntry& entry, Tcl_Obj** result) {
    if (index < 0) return TCL_ERROR;
    // Walks the table up to `index`, so an index past the terminator fails there without reading
    // beyond the table. With three attributes, index 5 stops at 3.
    for (int i = 0; i < index; ++i) {
        if (!table[i].name) return TCL_ERROR;
    }
    if (!table[index].name) return TCL_ERROR;
    *result = table[index].get(entry);
    return TCL_OK;
}

Tcl_Obj* VfsArchiveAttribute(const VfsEntry& entry) {
    return Text(entry.mount->archivePath);
}

Tcl_Obj* VfsMountAttribute(const VfsEntry& entry) {
    return Text(entry.mount->mountPoint);
}

Tcl_Obj* VfsStoredSizeAttribute(const VfsEntry& entry) {
    return Tcl_NewWideIntObj(entry.storedSize);
}

Tcl_Obj* VfsOffsetAttribute(const VfsEntry& entry) {
    return Tcl_NewWideIntObj(entry.offset);
}

Tcl_Obj* VfsUncompressedSizeAttribute(const VfsEntry& entry) {
    return Tcl_NewWideIntObj(entry.uncompressedSize);
}

}  // namespace quenlet::vfs
