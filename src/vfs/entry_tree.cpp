/*
 * Keeps the tree of archive entries for every mount. Each entry is one allocation with its name
 * stored right after it. It sits in an open-addressing hash table keyed by the lowered full path,
 * points to its parent, and is linked into its parent's circular ring of children, where
 * lastChild's nextSibling is the first child. Mounts live in a Tcl hash table and are
 * reference-counted by that table and by each entry on them. AddMember, or StageMember followed by
 * AddStaged, adds entries along with the directories on the way. RemoveMount takes a mount's
 * entries out of the table and rings before releasing them, and each freed entry releases its
 * parent in turn.
 */
#include "vfs/entry_tree.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "vfs/path.h"

namespace quenlet::vfs {

// An archive may hold hundreds of thousands of entries: keep them at 80 bytes before
// their names on 64-bit hosts.
static_assert(sizeof(void*) != 8 || sizeof(VfsEntry) <= 80);

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name`, lowered, is `lower`.
bool EqualsLowered(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (LowerAscii(name[i]) != lower[i]) return false;
    }
    return true;
}

// Whether two names are the same but for ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// The member data of an entry (not its name, links or mount).
void CopyMemberFields(const VfsEntry& from, VfsEntry& to) {
    to.isDirectory = from.isDirectory;
    to.method = from.method;
    to.time = from.time;
    to.offset = from.offset;
    to.uncompressedSize = from.uncompressedSize;
    to.storedSize = from.storedSize;
    to.crc = from.crc;
    to.encrypted = from.encrypted;
}

// A staged entry keeps its allocation, with its name shortened to the last component,
// when the directories in front take at most this many bytes: the allocator's granules
// would give little back.
constexpr std::size_t kShortPrefix = 16;

}  // namespace

VfsEntry* VfsEntry::Create(std::string_view name) {
    // Create is Allocate plus the name bytes; Allocate has already written the terminating null
    // after them.
    VfsEntry* entry = Allocate(name.size());
    std::memcpy(reinterpret_cast<char*>(entry + 1), name.data(), name.size());
    return entry;
}

VfsEntry* VfsEntry::Allocate(std::size_t nameLength) {
    // The name follows the struct in the same block of sizeof(VfsEntry) + length + 1 bytes, the
    // last byte for the null, so Destroy frees both with one operator delete.
    void* storage = ::operator new(sizeof(VfsEntry) + nameLength + 1);
    auto* entry = new (storage) VfsEntry;
    reinterpret_cast<char*>(entry + 1)[nameLength] = '\0';
    entry->namedInline = true;
    return entry;
}

void VfsEntry::Destroy(VfsEntry* entry) {
    entry->~VfsEntry();
    ::operator delete(static_cast<void*>(entry));
}

// FNV-1a style over ASCII-lowered bytes, so names that differ only in letter case hash alike.
// Because it continues from a seed, a child's hash Hash(name, Hash("/", parent hash)) equals the
// hash of the parent's key followed by "/name". That lets Find look up a whole path at once.
std::uint32_t VfsFileTable::Hash(std::string_view text, std::uint32_t seed) {
    std::uint32_t hash = seed;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(LowerAscii(c));
        hash *= 16777619u;
    }
    return hash;
}

// Checks that the lowered key spells the entry's path by peeling names off the key's end, from the
// entry up to the root. For "b" under "a" under root "/m", the key "/m/a/b" loses "b", "/", "a"
// and "/", leaving "/m" to match the root's name. The key must already be lowered, and the size
// test keeps key.back() in range.
bool VfsFileTable::HasKey(const VfsEntry* entry, std::string_view key) {
    for (; entry->parent; entry = entry->parent) {
        const std::string_view name = entry->name();
        if (key.size() < name.size() + 1) return false;
        if (!EqualsLowered(name, key.substr(key.size() - name.size()))) return false;
        key.remove_suffix(name.size());
        if (key.back() != '/') return false;
        key.remove_suffix(1);
    }
    return EqualsLowered(entry->name(), key);
}

template <class Match>
VfsEntry* VfsFileTable::FirstMatch(std::uint32_t hash, Match&& match) const {
    // Linear probing. A tag of 0 marks an empty slot and ends the search, and a different tag
    // skips the slot without reading the entry; only then are the full hash and the match
    // compared. The table is never more than three quarters full, so an empty slot always ends the
    // loop.
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    const std::uint8_t tag = Tag(hash);
    for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
        if (tags_[i] == 0) return nullptr;
        if (tags_[i] != tag) continue;
        VfsEntry* entry = slots_[i];
        if (entry->hash == hash && match(entry)) return entry;
    }
}

VfsEntry* VfsFileTable::Find(std::string_view key, std::uint32_t hash) const {
    return FirstMatch(hash, [&](const VfsEntry* entry) { return HasKey(entry, key); });
}

VfsEntry* VfsFileTable::FindChild(const VfsEntry* parent, std::string_view name, std::uint32_t hash) const {
    return FirstMatch(hash, [&](const VfsEntry* entry) {
        // The common case compares only the name; the full lowered key is built only for an entry
        // whose parent differs.
        if (entry->parent == parent) return EqualsIgnoringCase(entry->name(), name);
        // The same path reached otherwise: another mount's mount point inside this one.
        std::string key = VfsLowerAscii(VfsTables::FullPath(parent));
        key.push_back('/');
        key += VfsLowerAscii(name);
        return HasKey(entry, key);
    });
}

void VfsFileTable::Place(VfsEntry* entry) {
    const std::size_t mask = slots_.size() - 1;
    // Place needs a free slot, and Insert and Grow make sure there is one.
    std::size_t i = Home(entry->hash);
    while (tags_[i] != 0) i = (i + 1) & mask;
    slots_[i] = entry;
    tags_[i] = Tag(entry->hash);
}

// For 100 entries, 16, 32, 64 and 128 slots are all too few (400 > 384), so the table grows to
// 256.
void VfsFileTable::Reserve(std::size_t count) {
    while (count * 4 > slots_.size() * 3) Grow();
}

// With 16 slots and 12 entries, the 13th insert sees 52 > 48 and first grows the table to 32
// slots.
void VfsFileTable::Insert(VfsEntry* entry) {
    // At most three quarters full.
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    Place(entry);
    ++count_;
}

void VfsFileTable::Erase(VfsEntry* entry) {
    const std::size_t mask = slots_.size() - 1;
    // The entry must be in the table; the probe from its home reaches it before any empty slot.
    std::size_t i = Home(entry->hash);
    while (slots_[i] != entry) i = (i + 1) & mask;
    // Moves back the entries after the gap that may not stay behind it (linear probing
    // finds an entry only while no empty slot lies between its home and its place).
    for (std::size_t j = (i + 1) & mask; tags_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = Home(slots_[j]->hash);
        // An entry at j may stay only if its home lies cyclically in (i, j]. With 16 slots, a gap
        // at 14 and an entry at 1 whose home is 15, the entry stays. If its home were 14, it would
        // move into the gap and its old slot would become the new gap.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        tags_[i] = tags_[j];
        i = j;
    }
    slots_[i] = nullptr;
    tags_[i] = 0;
    --count_;
}

void VfsFileTable::Grow() {
    const std::vector<VfsEntry*> old = std::move(slots_);
    // Sizes stay powers of two starting at 16, so size - 1 serves as the probe mask. shift_ is 32
    // minus that power, which gives 28 for 16 slots.
    const std::size_t size = old.empty() ? 16 : old.size() * 2;
    slots_.assign(size, nullptr);
    tags_.assign(size, 0);
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(size));
    // Re-placing the entries rebuilds tags_ as well, and count_ does not change.
    for (VfsEntry* entry : old) {
        if (entry) Place(entry);
    }
}

VfsTables::VfsTables() {
    Tcl_InitHashTable(&mounts_, TCL_STRING_KEYS);
}

VfsTables::~VfsTables() {
    // Removes every mount under the write lock. Mounts() returns a copy, so hash entries can be
    // deleted while it is walked.
    const auto lock = WriteLock();
    for (VfsMount* mount : Mounts()) RemoveMount(mount);
    Tcl_DeleteHashTable(&mounts_);
}

VfsEntry* VfsTables::Find(std::string_view canonicalKey) const {
    return files_.Find(canonicalKey, VfsFileTable::Hash(canonicalKey));
}

VfsEntry* VfsTables::NewEntry(std::string_view name, VfsMount* mount, bool isDirectory, VfsEntry* parent,
                              std::uint32_t hash) {
    VfsEntry* entry = VfsEntry::Create(name);
    entry->isDirectory = isDirectory;
    entry->hash = hash;
    SetMount(entry, mount);
    Link(entry, parent);
    return entry;
}

// Every child holds one reference on its parent, which Release gives back. New children go at the
// end of the ring: with ring A (A after itself), adding B puts B after A and A after B, and
// lastChild becomes B, so A stays first.
void VfsTables::Link(VfsEntry* entry, VfsEntry* parent) {
    files_.Insert(entry);
    entry->inTable = true;
    fileCount_.fetch_add(1, std::memory_order_relaxed);
    if (parent) {
        Retain(parent);
        entry->parent = parent;
        if (VfsEntry* last = parent->lastChild) {
            entry->nextSibling = last->nextSibling;
            last->nextSibling = entry;
        } else {
            entry->nextSibling = entry;
        }
        parent->lastChild = entry;
    }
}

VfsEntry* VfsTables::AddMountPoint(VfsMount* mount) {
    const std::string& point = mount->mountPoint;
    const std::uint32_t hash = VfsFileTable::Hash(point);
    // A root already in the table for that point is reused, so mounts that share a mount point
    // share one root entry.
    if (VfsEntry* existing = files_.Find(point, hash)) return existing;
    return NewEntry(point, mount, true, nullptr, hash);
}

VfsEntry* VfsTables::AddMember(VfsMount* mount, std::span<const std::string_view> components) {
    VfsEntry* parent = AddMountPoint(mount);
    for (std::size_t i = 0; i < components.size(); ++i) {
        // Each component's hash continues the parent's, so it equals the hash of the full lowered
        // path.
        const std::uint32_t hash = VfsFileTable::Hash(components[i], VfsFileTable::Hash("/", parent->hash));
        VfsEntry* entry = files_.FindChild(parent, components[i], hash);
        // Components before the last are made directories and the last a file. An existing entry
        // is reused unchanged, and an empty component list returns the mount point.
        if (!entry) entry = NewEntry(components[i], mount, i + 1 < components.size(), parent, hash);
        parent = entry;
    }
    return parent;
}

void VfsTables::ReserveEntries(std::size_t count) {
    // Grows once for the current entries plus `count`, so the inserts that follow don't each
    // trigger a rehash.
    files_.Reserve(files_.Size() + count);
}

VfsEntry* VfsTables::AddMember(VfsMount* mount, const std::vector<std::string>& components) {
    const std::vector<std::string_view> views(components.begin(), components.end());
    return AddMember(mount, std::span<const std::string_view>(views));
}

VfsEntry* VfsTables::StageMember(std::string_view name) {
    // The vector is reused across calls on the same thread, so splitting a name stops allocating
    // once the vector has grown. VfsMemberComponents fills it before each use.
    thread_local std::vector<std::string_view> components;
    VfsMemberComponents(name, components);
    if (components.empty()) return nullptr;
    // The length of the components joined by '/': for "a/b/c.txt", 2 slashes plus 1 + 1 + 5
    // letters give 9. The entry is not yet in the table or any ring.
    std::size_t length = components.size() - 1;
    for (const std::string_view component : components) length += component.size();
    VfsEntry* entry = VfsEntry::Allocate(length);
    char* text = reinterpret_cast<char*>(entry + 1);
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) *text++ = '/';
        text = std::copy(components[i].begin(), components[i].end(), text);
    }
    return entry;
}

// Takes ownership of `staged`: it either becomes the returned entry or is destroyed, so afterwards
// the caller must use only the return value.
VfsEntry* VfsTables::AddStaged(VfsMount* mount, VfsEntry* staged) {
    // The directories on the way, as AddMember makes them.
    VfsEntry* parent = AddMountPoint(mount);
    std::string_view path = staged->name();
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/')) {
        const std::string_view component = path.substr(0, slash);
        const std::uint32_t hash = VfsFileTable::Hash(component, VfsFileTable::Hash("/", parent->hash));
        VfsEntry* entry = files_.FindChild(parent, component, hash);
        if (!entry) entry = NewEntry(component, mount, true, parent, hash);
        parent = entry;
        path.remove_prefix(slash + 1);
    }
    const std::uint32_t hash = VfsFileTable::Hash(path, VfsFileTable::Hash("/", parent->hash));
    VfsEntry* entry = files_.FindChild(parent, path, hash);
    if (entry) {
        // An entry of that path exists: it keeps its name, count, parent and children.
        CopyMemberFields(*staged, *entry);
        VfsEntry::Destroy(staged);
    } else if (staged->name().size() - path.size() <= kShortPrefix) {
        // Keeps only the last component as the name, in place.
        char* text = const_cast<char*>(staged->NameText());
        // The prefix is the name's length less the last component's. For "docs/readme" it is 5,
        // which is at most 16, so the entry keeps its 12 bytes of name room and its name becomes
        // "readme".
        std::memmove(text, path.data(), path.size());
        text[path.size()] = '\0';
        entry = staged;
    } else {
        // A long path: the fields move into an entry of the name's size.
        entry = VfsEntry::Create(path);
        CopyMemberFields(*staged, *entry);
        VfsEntry::Destroy(staged);
    }
    // An existing entry is already linked. A staged one gets the hash of its full path and joins
    // the table and its parent's ring.
    if (!entry->inTable) {
        entry->hash = hash;
        Link(entry, parent);
    }
    // This also runs for existing entries, so an entry found again moves to the newest mount.
    SetMount(entry, mount);
    return entry;
}

void VfsTables::SetMount(VfsEntry* entry, VfsMount* mount) {
    // Passing null drops the entry's reference, and giving up the old mount's last reference
    // deletes it.
    if (entry->mount == mount) return;
    if (mount) mount->refs.fetch_add(1, std::memory_order_relaxed);
    if (VfsMount* old = std::exchange(entry->mount, mount)) ReleaseMountRef(old);
}

void VfsTables::ReleaseMountRef(VfsMount* mount) {
    // acq_rel on the decrement makes the other holders' writes visible to the thread that deletes
    // the mount.
    if (mount->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mount;
}

void VfsTables::Release(VfsEntry* entry) {
    // The last reference goes only once the entry has left the file table and its
    // parent's children, so freeing it touches nothing that others can reach.
    while (entry && entry->refCount.value.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VfsEntry* parent = entry->parent;
        SetMount(entry, nullptr);
        VfsEntry::Destroy(entry);
        entry = parent;  // the freed entry's reference on its parent goes too
    }
}

// Joins names from the root down, and the root's name is the mount point. The slash test avoids a
// doubled slash: root "/" and child "a" give "/a", not "//a".
std::string VfsTables::FullPath(const VfsEntry* entry) {
    std::vector<const VfsEntry*> chain;
    for (const VfsEntry* e = entry; e; e = e->parent) chain.push_back(e);
    std::string path(chain.back()->name());
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        if (path.empty() || path.back() != '/') path.push_back('/');
        path += (*it)->name();
    }
    return path;
}

// Like FullPath but without the root, so the result is the path inside the archive: "a/b" for b
// under a under the mount point, and empty for the root itself.
std::string VfsTables::MemberPath(const VfsEntry* entry) {
    std::vector<const VfsEntry*> chain;
    for (const VfsEntry* e = entry; e && e->parent; e = e->parent) chain.push_back(e);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path.push_back('/');
        path += (*it)->name();
    }
    return path;
}

// Rebuilds the ring with only the children still in the table, keeping their order. With ring A,
// B, C (C last) and B gone, it becomes A, C, A with C last; with no children left, lastChild
// becomes null. Children that left the ring are not touched.
void VfsTables::PruneChildren(VfsEntry* directory) {
    VfsEntry* const last = directory->lastChild;
    if (!last) return;
    VfsEntry* first = nullptr;
    VfsEntry* kept = nullptr;
    VfsEntry* child = last->nextSibling;
    for (;;) {
        VfsEntry* const next = child->nextSibling;
        // The first kept child is remembered so it can close the ring, and each later one is
        // chained after the previous.
        if (child->inTable) {
            (kept ? kept->nextSibling : first) = child;
            kept = child;
        }
        if (child == last) break;
        child = next;
    }
    if (kept) kept->nextSibling = first;
    directory->lastChild = kept;
}

VfsMount* VfsTables::FindMount(std::string_view key) const {
    // Tcl string keys need a null-terminated copy of the view.
    const std::string text(key);
    Tcl_HashEntry* slot = Tcl_FindHashEntry(const_cast<Tcl_HashTable*>(&mounts_), text.c_str());
    return slot ? static_cast<VfsMount*>(Tcl_GetHashValue(slot)) : nullptr;
}

void VfsTables::AddMount(std::string_view key, VfsMount* mount) {
    const std::string text(key);
    int isNew = 0;
    // The mount records its hash slot so that RemoveMount can delete that slot directly.
    mount->slot = Tcl_CreateHashEntry(&mounts_, text.c_str(), &isNew);
    Tcl_SetHashValue(mount->slot, mount);
    mount->refs.fetch_add(1, std::memory_order_relaxed);  // the table's
    // generation_ counts changes to the mount table, published with release ordering.
    generation_.fetch_add(1, std::memory_order_release);
}

std::vector<VfsMount*> VfsTables::Mounts() const {
    // Returns a copy of the mount pointers, so callers may remove mounts while walking it.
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
    // Collects each entry whose mount is this one, with its depth counted by walking up its
    // parents.
    files_.ForEach([&](VfsEntry* entry) {
        if (entry->mount != mount) return;
        int depth = 0;
        for (VfsEntry* e = entry->parent; e; e = e->parent) ++depth;
        mine.emplace_back(depth, entry);
    });
    std::stable_sort(mine.begin(), mine.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Entries leave the table first and are released only once every ring they were in
    // has been pruned: releasing may free them.
    std::vector<VfsEntry*> removed;
    std::vector<VfsEntry*> parents;
    for (auto& [depth, entry] : mine) {
        // Children already removed have left the table, so pruning here leaves only the children
        // of other mounts.
        PruneChildren(entry);
        if (VfsEntry* first = entry->FirstChild()) {
            // Still holds entries of another mount: it stays, on behalf of that mount.
            SetMount(entry, first->mount);
            continue;
        }
        files_.Erase(entry);
        entry->inTable = false;
        fileCount_.fetch_sub(1, std::memory_order_relaxed);
        removed.push_back(entry);
        if (entry->parent) parents.push_back(entry->parent);
    }
    // Each parent is pruned once, after every removal, so no ring still reaches a removed entry
    // when releasing starts.
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (VfsEntry* parent : parents) PruneChildren(parent);
    for (VfsEntry* entry : removed) {
        entry->nextSibling = nullptr;
        Release(entry);
    }
    // live is cleared before the table's reference is given back, which may free the mount.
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
    // Reads under the read lock, giving one archive path per mount in hash-table order.
    for (const VfsMount* mount : Mounts()) paths.push_back(mount->archivePath);
    return paths;
}

std::optional<std::string> VfsTables::MountPointOf(std::string_view archivePath) const {
    const auto lock = ReadLock();
    for (const VfsMount* mount : Mounts()) {
        // The first mount in hash-table order whose archive path matches exactly wins.
        if (mount->archivePath == archivePath) return mount->mountPoint;
    }
    return std::nullopt;
}

std::size_t VfsTables::RemoveMatching(const char* text) {
    const auto lock = WriteLock();
    std::size_t removed = 0;
    for (VfsMount* mount : Mounts()) {
        // Each mount point serves as a case-insensitive glob pattern matched against `text`, and
        // an empty mount point is also tried as "/".
        const char* pattern = mount->mountPoint.empty() ? "/" : mount->mountPoint.c_str();
        if (Tcl_StringCaseMatch(text, pattern, TCL_MATCH_NOCASE) ||
            Tcl_StringCaseMatch(text, mount->mountPoint.c_str(), TCL_MATCH_NOCASE)) {
            RemoveMount(mount);
            ++removed;
        }
    }
    return removed;
}

// A detached copy of one entry, with its own allocation and name and the same hash, parent pointer
// and member fields. It holds a reference on the mount, so the mount outlives the snapshot, and it
// is never put in the table or a ring.
VfsEntrySnapshot::VfsEntrySnapshot(const VfsEntry& entry) : copy_(VfsEntry::Create(entry.name())) {
    VfsTables::SetMount(copy_, entry.mount);
    copy_->hash = entry.hash;
    copy_->parent = entry.parent;
    CopyMemberFields(entry, *copy_);
}

VfsEntrySnapshot::~VfsEntrySnapshot() {
    // Gives back the mount reference first, which may delete the mount if the snapshot held the
    // last one.
    VfsTables::SetMount(copy_, nullptr);
    VfsEntry::Destroy(copy_);
}

}  // namespace quenlet::vfs
