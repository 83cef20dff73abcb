// VfsTables::VolumeList: Tcl asks every file system for its volumes on each conversion of
// a path, so each thread keeps the list it made (a Tcl value of its own) until a mount
// changes. The list is released when the thread ends.
#include <string>
#include <vector>

#include "vfs/entry_tree.h"

namespace quenlet::vfs {

namespace {

struct ThreadVolumes {
    Tcl_Obj* list;  // with one reference of the cache's own, or null
    unsigned generation;
    int exitHandlerSet;
};

void ForgetVolumes(ClientData data) {
    auto* cache = static_cast<ThreadVolumes*>(data);
    if (cache->list) Tcl_DecrRefCount(cache->list);
    cache->list = nullptr;
}

}  // namespace

Tcl_Obj* VfsTables::VolumeList() {
    auto* cache = static_cast<ThreadVolumes*>(Tcl_GetThreadData(&volumeKey_, sizeof(ThreadVolumes)));
    if (!cache->list || cache->generation != Generation()) {
        std::vector<std::string> volumes;
        unsigned generation = 0;
        {
            const auto lock = ReadLock();
            generation = Generation();
            for (const VfsMount* mount : Mounts()) {
                // Tcl takes any path that begins with a volume's text to lie on that volume,
                // so the mount point is listed with its separator: "/mnt2/x" is not on "/mnt/".
                volumes.push_back(mount->mountPoint + "/");
            }
        }
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        for (const std::string& volume : volumes) {
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(volume.data(), static_cast<int>(volume.size())));
        }
        Tcl_IncrRefCount(list);
        if (cache->list) Tcl_DecrRefCount(cache->list);
        cache->list = list;
        cache->generation = generation;
        if (!cache->exitHandlerSet) {
            Tcl_CreateThreadExitHandler(ForgetVolumes, cache);
            cache->exitHandlerSet = 1;
        }
    }
    Tcl_IncrRefCount(cache->list);  // the caller's
    return cache->list;
}

}  // namespace quenlet::vfs
