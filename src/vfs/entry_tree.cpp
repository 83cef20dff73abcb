#include "vfs/entry_tree.h"

#include <algorithm>
#include <utility>

#include "vfs/path.h"

namespace quenlet::vfs {

VfsTables::VfsTables() {
    Tcl_InitHashTable(&files_, TCL_STRING_KEYS);
    Tcl_InitHashTable(&mounts_, TCL_STRING_KEYS);
}

VfsTables::~VfsTables() {
    const auto lock = WriteLock();
    for (VfsMount* mount : Mounts()) RemoveMount(mount);
    Tcl_DeleteHashTable(&files_);
    Tcl_DeleteHashTable(&mounts_);
}

VfsEntry* VfsTables::Find(std::string_view canonicalKey) const {
    const std::string key(canonicalKey);
    Tcl_HashEntry* slot = Tcl_FindHashEntry(const_cast<Tcl_HashTable*>(&files_), key.c_str());
    return slot ? static_cast<VfsEntry*>(Tcl_GetHashValue(slot)) : nullptr;
}

VfsEntry* VfsTables::NewEntry(std::string_view name, VfsMount* mount, bool isDirectory, VfsEntry* parent,
                              const std::string& key) {
    auto* entry = new VfsEntry;
    entry->name = name;
    entry->isDirectory = isDirectory;
    SetMount(entry, mount);
    int isNew = 0;
    entry->slot = Tcl_CreateHashEntry(&files_, key.c_str(), &isNew);
    Tcl_SetHashValue(entry->slot, entry);
    fileCount_.fetch_add(1, std::memory_order_relaxed);
    if (parent) {
        Retain(parent);
        entry->parent = parent;
        entry->prevSibling = parent->lastChild;
        if (parent->lastChild) {
            parent->lastChild->nextSibling = entry;
        } else {
            parent->firstChild = entry;
        }
        parent->lastChild = entry;
    }
    return entry;
}

VfsEntry* VfsTables::AddMountPoint(VfsMount* mount) {
    const std::string& point = mount->mountPoint;
    if (VfsEntry* existing = Find(point)) return existing;
    return NewEntry(point, mount, true, nullptr, point);
}

VfsEntry* VfsTables::AddMember(VfsMount* mount, const std::vector<std::string>& components) {
    VfsEntry* parent = AddMountPoint(mount);
    std::string key = mount->mountPoint;
    for (std::size_t i = 0; i < components.size(); ++i) {
        key.push_back('/');
        key += VfsLowerAscii(components[i]);
        VfsEntry* entry = Find(key);
        if (!entry) entry = NewEntry(components[i], mount, i + 1 < components.size(), parent, key);
        parent = entry;
    }
    return parent;
}

void VfsTables::SetMount(VfsEntry* entry, VfsMount* mount) {
    if (entry->mount == mount) return;
    if (mount) mount->refs.fetch_add(1, std::memory_order_relaxed);
    if (VfsMount* old = std::exchange(entry->mount, mount)) ReleaseMountRef(old);
}

void VfsTables::ReleaseMountRef(VfsMount* mount) {
    if (mount->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mount;
}

void VfsTables::Release(VfsEntry* entry) {
    // The last reference goes only once the entry has left the file table and its
    // parent's children, so freeing it touches nothing that others can reach.
    while (entry && entry->refCount.value.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VfsEntry* parent = entry->parent;
        SetMount(entry, nullptr);
        delete entry;
        entry = parent;  // the freed entry's reference on its parent goes too
    }
}

std::string VfsTables::FullPath(const VfsEntry* entry) {
    std::vector<const VfsEntry*> chain;
    for (const VfsEntry* e = entry; e; e = e->parent) chain.push_back(e);
    std::string path = chain.back()->name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        if (path.empty() || path.back() != '/') path.push_back('/');
        path += (*it)->name;
    }
    return path;
}

std::string VfsTables::MemberPath(const VfsEntry* entry) {
    std::vector<const VfsEntry*> chain;
    for (const VfsEntry* e = entry; e && e->parent; e = e->parent) chain.push_back(e);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path.push_back('/');
        path += (*it)->name;
    }
    return path;
}

void VfsTables::RemoveFromFileTable(VfsEntry* entry) {
    Tcl_DeleteHashEntry(entry->slot);
    entry->slot = nullptr;
    fileCount_.fetch_sub(1, std::memory_order_relaxed);
    if (VfsEntry* parent = entry->parent) {
        (entry->prevSibling ? entry->prevSibling->nextSibling : parent->firstChild) = entry->nextSibling;
        (entry->nextSibling ? entry->nextSibling->prevSibling : parent->lastChild) = entry->prevSibling;
        entry->prevSibling = entry->nextSibling = nullptr;
    }
    Release(entry);
}

VfsMount* VfsTables::FindMount(std::string_view key) const {
    const std::string text(key);
    Tcl_HashEntry* slot = Tcl_FindHashEntry(const_cast<Tcl_HashTable*>(&mounts_), text.c_str());
    return slot ? static_cast<VfsMount*>(Tcl_GetHashValue(slot)) : nullptr;
}

void VfsTables::AddMount(std::string_view key, VfsMount* mount) {
    const std::string text(key);
    int isNew = 0;
    mount->slot = Tcl_CreateHashEntry(&mounts_, text.c_str(), &isNew);
    Tcl_SetHashValue(mount->slot, mount);
    mount->refs.fetch_add(1, std::memory_order_relaxed);  // the table's
    generation_.fetch_add(1, std::memory_order_release);
}

std::vector<VfsMount*> VfsTables::Mounts() const {
    std::vector<VfsMount*> out;
    Tcl_HashSearch search;
    for (Tcl_HashEntry* slot = Tcl_FirstHashEntry(const_cast<Tcl_HashTable*>(&mounts_), &search); slot;
         slot = Tcl_NextHashEntry(&search)) {
        out.push_back(static_cast<VfsMount*>(Tcl_GetHashValue(slot)));
    }
    return out;
}

void VfsTables::RemoveMount(VfsMount* mount) {
    // The mount's entries, deepest first, so that a directory is looked at after its children.
    std::vector<std::pair<int, VfsEntry*>> mine;
    Tcl_HashSearch search;
    for (Tcl_HashEntry* slot = Tcl_FirstHashEntry(&files_, &search); slot;
         slot = Tcl_NextHashEntry(&search)) {
        auto* entry = static_cast<VfsEntry*>(Tcl_GetHashValue(slot));
        if (entry->mount != mount) continue;
        int depth = 0;
        for (VfsEntry* e = entry->parent; e; e = e->parent) ++depth;
        mine.emplace_back(depth, entry);
    }
    std::stable_sort(mine.begin(), mine.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [depth, entry] : mine) {
        if (entry->firstChild) {
            // Still holds entries of another mount: it stays, on behalf of that mount.
            SetMount(entry, entry->firstChild->mount);
        } else {
            RemoveFromFileTable(entry);
        }
    }
    mount->live = false;
    if (mount->slot) {
        Tcl_DeleteHashEntry(std::exchange(mount->slot, nullptr));
        generation_.fetch_add(1, std::memory_order_release);
        ReleaseMountRef(mount);  // the table's
    } else if (mount->refs.load(std::memory_order_acquire) == 0) {
        delete mount;  // never added
    }
}

std::vector<std::string> VfsTables::ArchivePaths() const {
    const auto lock = ReadLock();
    std::vector<std::string> paths;
    for (const VfsMount* mount : Mounts()) paths.push_back(mount->archivePath);
    return paths;
}

std::optional<std::string> VfsTables::MountPointOf(std::string_view archivePath) const {
    const auto lock = ReadLock();
    for (const VfsMount* mount : Mounts()) {
        if (mount->archivePath == archivePath) return mount->mountPoint;
    }
    return std::nullopt;
}

std::size_t VfsTables::RemoveMatching(const char* text) {
    const auto lock = WriteLock();
    std::size_t removed = 0;
    for (VfsMount* mount : Mounts()) {
        const char* pattern = mount->mountPoint.empty() ? "/" : mount->mountPoint.c_str();
        if (Tcl_StringCaseMatch(text, pattern, TCL_MATCH_NOCASE) ||
            Tcl_StringCaseMatch(text, mount->mountPoint.c_str(), TCL_MATCH_NOCASE)) {
            RemoveMount(mount);
            ++removed;
        }
    }
    return removed;
}

VfsEntrySnapshot::VfsEntrySnapshot(const VfsEntry& entry) : copy_(entry) {
    copy_.mount = nullptr;
    VfsTables::SetMount(&copy_, entry.mount);
    copy_.firstChild = copy_.lastChild = copy_.prevSibling = copy_.nextSibling = nullptr;
    copy_.slot = nullptr;
}

VfsEntrySnapshot::~VfsEntrySnapshot() {
    VfsTables::SetMount(&copy_, nullptr);
}

}  // namespace quenlet::vfs
