/*
 * Keeps the process-wide list of formats whose file systems Tcl has accepted, under one mutex; a
 * format is listed only after Tcl_FSRegister succeeds, so a failed registration can be tried
 * again.
 */
#include "vfs/format_registry.h"

#include <algorithm>
#include <mutex>

namespace quenlet::vfs {

namespace {

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<const VfsFormat*>& Registry() {
    static auto* formats = new std::vector<const VfsFormat*>;  // kept until the process ends
    return *formats;
}

}  // namespace

int VfsRegisterFilesystem(const VfsFormat& format, const Tcl_Filesystem* record) {
    const std::lock_guard lock(RegistryMutex());
    std::vector<const VfsFormat*>& formats = Registry();
    if (std::find(formats.begin(), formats.end(), &format) != formats.end()) return TCL_OK;
    if (Tcl_FSRegister(nullptr, const_cast<Tcl_Filesystem*>(record)) != TCL_OK) return TCL_ERROR;
    formats.push_back(&format);
    return TCL_OK;
}

std::vector<const VfsFormat*> VfsRegisteredFormats() {
    const std::lock_guard lock(RegistryMutex());
    // Returns a copy, so callers walk it without holding the lock.
    return Registry();
}

}  // namespace quenlet::vfs
