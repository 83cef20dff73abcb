// The tree of entries that an archive file system shows, and the process-wide tables
// that hold it: the file table (lower-case full path -> entry) and the mount table
// (canonical archive ":" canonical mount point -> mount). Each format owns one VfsTables.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/tcl_ref.h"

// One archive mounted at one mount point. Formats derive from it to add their own fields.
// The mount table owns a mount while it is live; entries that still name it after an
// unmount keep it in memory (not live) until the last of them goes.
struct VfsMount {
    virtual ~VfsMount() = default;

    bool live = true;
    quenlet::ObjRef archivePath;  // canonical archive path (table key form)
    quenlet::ObjRef mountPoint;   // canonical mount point
    std::string hostPath;         // the archive path as mounted, made absolute: reopened for reading

    // Bookkeeping of VfsTables.
    int entryRefs = 0;
    Tcl_HashEntry* slot = nullptr;
};

// Compression of a member's stored bytes.
enum class VfsMethod : int { Stored = 0, Deflate = 1, Lzma = 2 };

// One member or directory. Reference counted: the file table holds one reference, and
// every Tcl path value that caches the entry as its internal representation holds one.
struct VfsEntry {
    int refCount = 1;
    quenlet::ObjRef name;  // last component as in the archive; a mount point's entry: the whole mount point
    VfsMount* mount = nullptr;  // the mount whose record last defined the entry (counted in entryRefs)
    bool isDirectory = false;

    // Member data, filled in by the format; zero for directories made implicitly.
    int method = 0;          // VfsMethod value for the formats that use it, else the format's own code
    Tcl_WideInt time = 0;    // seconds since 1970 UTC
    Tcl_WideInt offset = 0;  // host-file position the format reads the member from
    Tcl_WideInt uncompressedSize = 0;
    Tcl_WideInt storedSize = 0;
    bool encrypted = false;
    std::uint32_t crc = 0;

    VfsEntry* parent = nullptr;  // holds a reference on the parent
    // Children in the order they were added; only entries that are in the file table.
    VfsEntry* firstChild = nullptr;
    VfsEntry* lastChild = nullptr;
    VfsEntry* prevSibling = nullptr;
    VfsEntry* nextSibling = nullptr;
    Tcl_HashEntry* slot = nullptr;  // the file-table slot, null once removed
};

class VfsTables {
public:
    VfsTables();
    ~VfsTables();
    VfsTables(const VfsTables&) = delete;
    VfsTables& operator=(const VfsTables&) = delete;

    // --- file table
    // The entry stored under a canonical key, or null. Liveness is not checked.
    VfsEntry* Find(std::string_view canonicalKey) const;
    bool Empty() const { return files_.numEntries == 0; }

    // The entry of a mount point: the existing one, or a new directory entry without
    // parent, named by the whole mount point and made by this mount.
    VfsEntry* AddMountPoint(VfsMount* mount);

    // The entry for a member below the mount point, given by the safe components of its
    // name (at least one). Missing directories on the way are made by this mount; an
    // existing entry is returned as it is (the caller then updates its fields, and its
    // mount with SetMount).
    VfsEntry* AddMember(VfsMount* mount, const std::vector<std::string>& components);

    // Makes `mount` the entry's mount, keeping the mounts' counts right.
    static void SetMount(VfsEntry* entry, VfsMount* mount);

    static void Retain(VfsEntry* entry) { ++entry->refCount; }
    // Drops one reference; frees the entry at zero.
    static void Release(VfsEntry* entry);

    // The entry's full path: the parent's path joined with its name; an entry without
    // parent has its name as full path.
    static std::string FullPath(const VfsEntry* entry);

    // --- mount table
    VfsMount* FindMount(std::string_view key) const;
    // Stores a new mount under its key (the caller has checked that the key is free).
    void AddMount(std::string_view key, VfsMount* mount);
    // Every mount, in table order.
    std::vector<VfsMount*> Mounts() const;
    // Removes a mount: its entries leave the file table (a directory that still holds
    // entries of other mounts stays, handed to one of them), the mount leaves the mount
    // table and is no longer live.
    void RemoveMount(VfsMount* mount);

    // The process-wide counter that numbers member channels (starts at 1).
    unsigned NextChannelNumber() { return channelCounter_++; }

private:
    VfsEntry* NewEntry(std::string_view name, VfsMount* mount, bool isDirectory, VfsEntry* parent,
                       const std::string& key);
    void RemoveFromFileTable(VfsEntry* entry);
    static void ReleaseMountRef(VfsMount* mount);

    Tcl_HashTable files_;
    Tcl_HashTable mounts_;
    unsigned channelCounter_ = 1;
};
