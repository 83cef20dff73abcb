// The tree of entries that an archive file system shows, and the process-wide tables
// that hold it: the file table (lower-case full path -> entry) and the mount table
// (canonical archive ":" canonical mount point -> mount). Each format owns one VfsTables.
//
// Threads: interpreters in several threads use one VfsTables. Everything that a mount or
// an unmount can change (the two tables, the tree's links, an entry's fields, a mount's
// live flag) is read under ReadLock() and changed under WriteLock(); neither lock is held
// while calling into Tcl's file system or doing I/O. What never changes once made (an
// entry's name and parent, a mount's paths) may be read by anyone who holds a reference.
// Reference counts are atomic, and the tables hold plain C++ data only: Tcl values belong
// to one thread, so callers make values of their own from these texts.
#pragma once

#include <tcl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlet::vfs {

// One archive mounted at one mount point. Formats derive from it to add their own fields.
// The mount table holds one reference to a mount while it is live, and every entry that
// names it holds one: after an unmount it stays in memory (not live) until the last of
// them goes.
struct VfsMount {
    virtual ~VfsMount() = default;

    bool live = true;         // under the tables' lock
    std::string archivePath;  // canonical archive path (table key form)
    std::string mountPoint;   // canonical mount point
    std::string hostPath;     // the archive path as mounted, made absolute: reopened for reading

    // Bookkeeping of VfsTables.
    std::atomic<int> refs{0};
    Tcl_HashEntry* slot = nullptr;
};

// Compression of a member's stored bytes.
enum class VfsMethod : int { Stored = 0, Deflate = 1, Lzma = 2 };

// An entry's reference count. A copy of an entry (a snapshot) starts a count of its own.
struct VfsRefCount {
    std::atomic<int> value{1};
    VfsRefCount() = default;
    VfsRefCount(const VfsRefCount&) {}
    VfsRefCount& operator=(const VfsRefCount&) { return *this; }
};

// One member or directory. Reference counted: the file table holds one reference, every
// child holds one on its parent, and every Tcl path value that caches the entry as its
// internal representation holds one.
//
// Kept small, as an archive may hold hundreds of thousands of them: the name is stored in
// the same allocation, right behind the fields (entries are made by Create), and the
// children form a ring through nextSibling that the parent enters at its last child.
struct VfsEntry {
    VfsRefCount refCount;
    std::uint32_t hash = 0;     // hash of the lower-case full path, the file table's key
    VfsMount* mount = nullptr;  // the mount whose record last defined the entry (holds a reference)
    VfsEntry* parent = nullptr;  // holds a reference on the parent
    // Children in the order they were added; only entries that are in the file table.
    // lastChild->nextSibling is the first child.
    VfsEntry* lastChild = nullptr;
    VfsEntry* nextSibling = nullptr;

    // Member data, filled in by the format; zero for directories made implicitly. Sizes and
    // offsets keep 64 bits (ZIP64, large bale archives).
    Tcl_WideInt time = 0;    // seconds since 1970 UTC
    Tcl_WideInt offset = 0;  // host-file position the format reads the member from
    Tcl_WideInt uncompressedSize = 0;
    Tcl_WideInt storedSize = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;  // VfsMethod value for the formats that use it, else the format's own code
    bool isDirectory : 1 = false;
    bool encrypted : 1 = false;
    bool inTable : 1 = false;  // in the file table (under the tables' lock)
    // Set once by Create; a byte of its own, as names are read without the lock while the
    // bit-fields above may change under it.
    bool namedInline = false;

    VfsEntry() = default;
    VfsEntry(const VfsEntry&) = delete;
    VfsEntry& operator=(const VfsEntry&) = delete;

    // A new entry named `name` (count 1, no mount, no links); freed by Destroy.
    static VfsEntry* Create(std::string_view name);
    static void Destroy(VfsEntry* entry);
    // The same with room for a name of `nameLength` bytes, left for the caller to write
    // (the terminating NUL is in place).
    static VfsEntry* Allocate(std::size_t nameLength);

    // The last component as in the archive; a mount point's entry: the whole mount point.
    // NUL-terminated. An entry made otherwise than by Create has an empty name.
    const char* NameText() const { return namedInline ? reinterpret_cast<const char*>(this + 1) : ""; }
    std::string_view name() const { return NameText(); }

    // The first child, and the one after `child`; null at the end.
    VfsEntry* FirstChild() const { return lastChild ? lastChild->nextSibling : nullptr; }
    VfsEntry* NextChild(const VfsEntry* child) const {
        return child == lastChild ? nullptr : child->nextSibling;
    }
};

// A copy of an entry's fields, taken under the read lock, for work that must not hold it
// (opening a member reads the host file). It holds a reference on the entry's mount; its
// parent is the original's (valid while the original is held) and it has no children.
class VfsEntrySnapshot {
public:
    explicit VfsEntrySnapshot(const VfsEntry& entry);
    ~VfsEntrySnapshot();
    VfsEntrySnapshot(const VfsEntrySnapshot&) = delete;
    VfsEntrySnapshot& operator=(const VfsEntrySnapshot&) = delete;

    VfsEntry& entry() { return *copy_; }

private:
    VfsEntry* copy_;
};

// The file table: entries by the hash of their lower-case full path, in one array with
// open addressing (linear probing) and a tag byte a slot. An entry keeps its own hash,
// and its full path is compared through its parents, so the table stores no keys. Not
// locked itself.
class VfsFileTable {
public:
    // Hash of lower-case text: `seed` continues the hash of the text in front of it.
    static constexpr std::uint32_t kSeed = 2166136261u;
    static std::uint32_t Hash(std::string_view text, std::uint32_t seed = kSeed);

    VfsEntry* Find(std::string_view key, std::uint32_t hash) const;
    // The entry under `parent`'s path, "/" and `name` (either letter case), whose hash is
    // `hash`; null when there is none.
    VfsEntry* FindChild(const VfsEntry* parent, std::string_view name, std::uint32_t hash) const;
    void Reserve(std::size_t count);  // room for `count` entries in all
    void Insert(VfsEntry* entry);     // not in the table yet, hash set
    void Erase(VfsEntry* entry);      // in the table
    std::size_t Size() const { return count_; }
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (VfsEntry* entry : slots_) {
            if (entry) visit(entry);
        }
    }

    // Whether the entry's lower-case full path is `key`.
    static bool HasKey(const VfsEntry* entry, std::string_view key);

private:
    // The first entry on `hash`'s probe sequence that has that hash and that `match` accepts.
    template <class Match>
    VfsEntry* FirstMatch(std::uint32_t hash, Match&& match) const;

    std::size_t Home(std::uint32_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B1u) >> shift_);
    }
    // A byte of the hash beside each slot, so that a probe looks at an entry only when its
    // tag agrees; 0 marks an empty slot.
    static std::uint8_t Tag(std::uint32_t hash) { return static_cast<std::uint8_t>(hash >> 25 | 0x80); }
    void Place(VfsEntry* entry);
    void Grow();

    std::vector<VfsEntry*> slots_;
    std::vector<std::uint8_t> tags_;
    std::size_t count_ = 0;
    unsigned shift_ = 32;
};

class VfsTables {
public:
    VfsTables();
    ~VfsTables();
    VfsTables(const VfsTables&) = delete;
    VfsTables& operator=(const VfsTables&) = delete;

    // --- locking (see the top of this file)
    std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock(mutex_); }
    std::unique_lock<std::shared_mutex> WriteLock() { return std::unique_lock(mutex_); }
    // Serialises this format's mount and unmount operations, which hold it across the
    // reading of an archive and take WriteLock() only for their changes. Recursive: a
    // variable trace run while mounting may mount again.
    std::unique_lock<std::recursive_mutex> MountOperation() { return std::unique_lock(mountOperations_); }

    // --- file table (the caller holds a lock)
    // The entry stored under a canonical key, or null. Liveness is not checked.
    VfsEntry* Find(std::string_view canonicalKey) const;
    // Whether the file table is empty; needs no lock.
    bool Empty() const { return fileCount_.load(std::memory_order_relaxed) == 0; }

    // The entry of a mount point: the existing one, or a new directory entry without
    // parent, named by the whole mount point and made by this mount. Write lock.
    VfsEntry* AddMountPoint(VfsMount* mount);

    // The entry for a member below the mount point, given by the safe components of its
    // name (at least one). Missing directories on the way are made by this mount; an
    // existing entry is returned as it is (the caller then updates its fields, and its
    // mount with SetMount). Write lock.
    VfsEntry* AddMember(VfsMount* mount, const std::vector<std::string>& components);
    VfsEntry* AddMember(VfsMount* mount, std::span<const std::string_view> components);

    // Members made in two steps, so that the work of reading an archive is done outside
    // the lock and a failed mount leaves no trace: StageMember makes an entry that is in no
    // table, named by the member's whole safe path (the components of VfsMemberComponents
    // joined by '/'), or null when the name comes to nothing; the caller fills in its
    // fields. AddStaged (write lock) then puts it in place below the mount point, as
    // AddMember would, and returns the entry in the table: the staged one itself, or the
    // existing entry of that path with the staged one's fields (the staged one is freed).
    // Either way it takes over the staged entry and makes `mount` the entry's mount. A
    // staged entry that is never added is freed with DiscardStaged.
    static VfsEntry* StageMember(std::string_view name);
    VfsEntry* AddStaged(VfsMount* mount, VfsEntry* staged);
    static void DiscardStaged(VfsEntry* staged) { VfsEntry::Destroy(staged); }
    // Room in the file table for `count` more entries, so that adding them does not grow
    // it step by step. Write lock.
    void ReserveEntries(std::size_t count);

    // Makes `mount` the entry's mount, keeping the mounts' counts right. Write lock.
    static void SetMount(VfsEntry* entry, VfsMount* mount);

    // Adds and drops references; need no lock. Release frees the entry at zero.
    static void Retain(VfsEntry* entry) { entry->refCount.value.fetch_add(1, std::memory_order_relaxed); }
    static void Release(VfsEntry* entry);

    // The entry's full path: the parent's path joined with its name; an entry without
    // parent has its name as full path. Needs no lock (names and parents never change).
    static std::string FullPath(const VfsEntry* entry);
    // The entry's path below its mount point ("d/f.txt"), as messages name a member; ""
    // for a mount point. Needs no lock.
    static std::string MemberPath(const VfsEntry* entry);

    // --- mount table (the caller holds a lock)
    VfsMount* FindMount(std::string_view key) const;
    // Stores a new mount under its key (the caller has checked that the key is free) and
    // takes the table's reference on it. Write lock.
    void AddMount(std::string_view key, VfsMount* mount);
    // Every mount, in table order.
    std::vector<VfsMount*> Mounts() const;
    // Removes a mount: its entries leave the file table (a directory that still holds
    // entries of other mounts stays, handed to one of them), the mount leaves the mount
    // table and is no longer live. Write lock.
    void RemoveMount(VfsMount* mount);

    // The canonical archive paths of every mount, in table order; the canonical mount
    // point of the first mount of an archive (by its canonical path), if any. Take the
    // read lock.
    std::vector<std::string> ArchivePaths() const;
    std::optional<std::string> MountPointOf(std::string_view archivePath) const;

    // Removes every mount whose mount point, used as a glob pattern, matches `text`
    // without regard to case; the mount at the root (whose canonical form is empty) is
    // also named by "/". Returns how many were removed. Takes the write lock.
    std::size_t RemoveMatching(const char* text);

    // Grows whenever a mount is added or removed; needs no lock.
    unsigned Generation() const { return generation_.load(std::memory_order_acquire); }

    // The mount points as Tcl's volume list ("/mnt/" for "/mnt"), with one reference for
    // the caller. Each thread keeps its own list until a mount changes. Takes the read lock.
    Tcl_Obj* VolumeList();

    // The process-wide counter that numbers member channels (starts at 1); needs no lock.
    unsigned NextChannelNumber() { return channelCounter_.fetch_add(1, std::memory_order_relaxed); }

private:
    VfsEntry* NewEntry(std::string_view name, VfsMount* mount, bool isDirectory, VfsEntry* parent,
                       std::uint32_t hash);
    // Puts a new entry, whose name and hash are set, in the file table and in the parent's children.
    void Link(VfsEntry* entry, VfsEntry* parent);
    // Drops the children that have left the file table from a directory's ring.
    static void PruneChildren(VfsEntry* directory);
    static void ReleaseMountRef(VfsMount* mount);

    mutable std::shared_mutex mutex_;
    std::recursive_mutex mountOperations_;
    VfsFileTable files_;
    Tcl_HashTable mounts_;
    std::atomic<std::size_t> fileCount_{0};
    std::atomic<unsigned> generation_{0};
    std::atomic<unsigned> channelCounter_{1};
    Tcl_ThreadDataKey volumeKey_ = nullptr;  // each thread's volume list (volume_list.cpp)
};

}  // namespace quenlet::vfs
