/*
 * Checks the VfsTables entry tree built from archive mounts. Each test starts from the fixture's
 * own empty VfsTables. Mount registers a mount and its mount point, AddMember or AddStaged adds
 * members, and the parent directories are created on the way. Find looks paths up without regard
 * to case, while FullPath and the child lists keep the first spelling. Unmounting keeps entries
 * that another mount still owns. Retain/Release and VfsEntrySnapshot keep an entry or its mount
 * readable after unmounting. Further tests cover the colliding-hash file table, VolumeList
 * caching, pattern removal and readers racing a writer under ReadLock/WriteLock.
 */
#include "vfs/entry_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vfs/path.h"

using namespace quenlet::vfs;

namespace {

class EntryTree : public ::testing::Test {
protected:
    // Tcl_FindExecutable sets up Tcl's library state once for the whole suite, before VolumeList
    // creates any Tcl_Obj.
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }

    // The VfsMount is allocated here and never deleted by a test; the tables and the entries or
    // snapshots that still name it dispose of it, as the stale-entry and snapshot tests show.
    VfsMount* Mount(const char* archive, const char* point) {
        auto* mount = new VfsMount;
        mount->archivePath = archive;
        mount->mountPoint = point;
        // The mount is keyed by archive and point together, e.g. "/a.bale:/mnt", so two archives
        // at one point are two mounts.
        tables.AddMount(std::string(archive) + ":" + point, mount);
        // This makes the mount point itself findable right away, before any member is added (see
        // the nested mount test).
        tables.AddMountPoint(mount);
        return mount;
    }

    // Walks the children in list order and keeps their stored spelling, so tests can check both
    // insertion order and preserved case.
    static std::vector<std::string> ChildNames(const VfsEntry* dir) {
        std::vector<std::string> names;
        for (const VfsEntry* c = dir->FirstChild(); c; c = dir->NextChild(c)) names.emplace_back(c->name());
        return names;
    }

    VfsTables tables;
};

TEST_F(EntryTree, MembersMakeTheirDirectories) {
    VfsMount* m = Mount("/a.bale", "/mnt");
    // Three components: "Dir" and "Sub" become directory entries, and "F.txt" is the file under
    // them.
    VfsEntry* file = tables.AddMember(m, {"Dir", "Sub", "F.txt"});
    // The lookup key is lower case, yet it finds the entry added as "Dir/Sub/F.txt".
    EXPECT_EQ(tables.Find("/mnt/dir/sub/f.txt"), file);
    EXPECT_FALSE(file->isDirectory);
    VfsEntry* dir = tables.Find("/mnt/dir");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(dir->isDirectory);
    EXPECT_EQ(dir->parent, tables.Find("/mnt"));
    // The mount point entry is the top of this mount's tree, so its parent is null.
    EXPECT_EQ(tables.Find("/mnt")->parent, nullptr);
    EXPECT_EQ(tables.Find(""), nullptr);  // nothing above the mount point is claimed
    // FullPath rebuilds the path from the stored names, so the member's original case comes back.
    EXPECT_EQ(VfsTables::FullPath(file), "/mnt/Dir/Sub/F.txt");
}

TEST_F(EntryTree, NamesDifferingInCaseShareOneEntryAndOrderIsKept) {
    VfsMount* m = Mount("/a.bale", "/mnt");
    VfsEntry* first = tables.AddMember(m, {"Read.me"});
    tables.AddMember(m, {"b"});
    // The second spelling finds the first entry instead of adding a child, so "/mnt" still has two
    // children.
    EXPECT_EQ(tables.AddMember(m, {"READ.ME"}), first);
    EXPECT_EQ(ChildNames(tables.Find("/mnt")), (std::vector<std::string>{"Read.me", "b"}));
}

TEST_F(EntryTree, UnmountKeepsWhatAnotherMountStillUses) {
    VfsMount* a = Mount("/a.bale", "/mnt");
    VfsMount* b = Mount("/b.bale", "/mnt");
    tables.AddMember(a, {"shared", "from-a"});
    VfsEntry* fromB = tables.AddMember(b, {"shared", "from-b"});
    tables.AddMember(a, {"only-a", "x"});
    // Removing a takes "from-a" and the whole "only-a" branch. "shared" stays because b's "from-b"
    // is under it.
    tables.RemoveMount(a);
    EXPECT_EQ(tables.Find("/mnt/shared/from-a"), nullptr);
    EXPECT_EQ(tables.Find("/mnt/only-a"), nullptr);
    EXPECT_EQ(tables.Find("/mnt/shared/from-b"), fromB);
    ASSERT_NE(tables.Find("/mnt"), nullptr);
    // The mount point entry passes to the remaining mount once a is gone.
    EXPECT_EQ(tables.Find("/mnt")->mount, b);
    EXPECT_EQ(ChildNames(tables.Find("/mnt")), (std::vector<std::string>{"shared"}));
    EXPECT_EQ(ChildNames(tables.Find("/mnt/shared")), (std::vector<std::string>{"from-b"}));
    EXPECT_EQ(tables.Mounts(), (std::vector<VfsMount*>{b}));
}

TEST_F(EntryTree, HeldEntriesOutliveTheirMountAsStale) {
    VfsMount* m = Mount("/a.bale", "/mnt");
    VfsEntry* file = tables.AddMember(m, {"d", "f"});
    // This extra reference is what keeps the entry and its parent chain allocated after the tables
    // drop it.
    VfsTables::Retain(file);  // as a path value would
    tables.RemoveMount(m);
    EXPECT_TRUE(tables.Empty());
    ASSERT_NE(file->mount, nullptr);
    EXPECT_FALSE(file->mount->live);
    EXPECT_EQ(VfsTables::FullPath(file), "/mnt/d/f");  // its parents are still there
    VfsTables::Release(file);                          // frees the entry, its parents and the mount
}

TEST_F(EntryTree, SetMountMovesAnEntryToALaterArchive) {
    VfsMount* a = Mount("/a.bale", "/mnt");
    VfsMount* b = Mount("/b.bale", "/mnt");
    VfsEntry* file = tables.AddMember(a, {"f"});
    // "F" resolves to the existing "f" entry made by a, and SetMount hands it to b. Removing b
    // then removes "/mnt/f", even though a added it first.
    VfsTables::SetMount(tables.AddMember(b, {"F"}), b);
    EXPECT_EQ(file->mount, b);
    tables.RemoveMount(b);
    EXPECT_EQ(tables.Find("/mnt/f"), nullptr);
    EXPECT_NE(tables.Find("/mnt"), nullptr);  // still a's mount point
}

TEST_F(EntryTree, SnapshotKeepsTheMountOfAnEntryAfterItsUnmount) {
    VfsMount* m = Mount("/a.zip", "/mnt");
    m->hostPath = "/somewhere/a.zip";
    VfsEntry* file = tables.AddMember(m, {"d", "f"});
    file->offset = 42;
    file->storedSize = 7;
    {
        // The snapshot's entry stays readable after RemoveMount frees the real one. It has no
        // children, and it keeps its mount object alive with live set to false.
        VfsEntrySnapshot snapshot(*file);
        tables.RemoveMount(m);  // frees the entries; the snapshot still names the mount
        EXPECT_EQ(snapshot.entry().mount, m);
        EXPECT_FALSE(snapshot.entry().mount->live);
        EXPECT_EQ(snapshot.entry().mount->hostPath, "/somewhere/a.zip");
        EXPECT_EQ(snapshot.entry().offset, 42);
        EXPECT_EQ(snapshot.entry().storedSize, 7);
        EXPECT_EQ(snapshot.entry().name(), "f");
        EXPECT_EQ(snapshot.entry().FirstChild(), nullptr);
    }  // the mount goes with the snapshot (the sanitizer build sees a leak or a double free)
    EXPECT_TRUE(tables.Empty());
}

// Cases are {mount point, text given to RemoveMatching, mounts expected to go}. The text matches
// without regard to case and may be a glob ("/m*" takes "/mine"). The root mount point "" is named
// by "/" or "". A trailing slash, a relative name, "/" for "/mnt" and a parent path "/a" for
// "/a/b" all match nothing.
TEST_F(EntryTree, RemoveMatchingTakesPatternsAndNamesTheRootBySlash) {
    struct Case {
        const char* point;
        const char* text;
        std::size_t removed;
    };
    const Case cases[] = {
        {"", "/", 1},          {"", "", 1},         {"/mnt", "/MNT", 1}, {"/mnt", "/mnt/", 0},
        {"/mnt", "mnt", 0},    {"/m*", "/mine", 1}, {"/mnt", "/", 0},    {"/a/b", "/a", 0},
    };
    for (const Case& c : cases) {
        VfsMount* m = Mount("/a.zip", c.point);
        tables.AddMember(m, {"f"});
        const unsigned before = tables.Generation();
        EXPECT_EQ(tables.RemoveMatching(c.text), c.removed) << c.point << " by " << c.text;
        // The generation counter moves exactly when at least one mount was removed.
        EXPECT_EQ(tables.Generation() != before, c.removed > 0) << c.point << " by " << c.text;
        // A case that removed nothing cleans up by hand, so every case starts from empty tables.
        if (c.removed == 0) tables.RemoveMount(m);
        EXPECT_TRUE(tables.Empty());
        EXPECT_TRUE(tables.Mounts().empty());
    }
}

TEST_F(EntryTree, VolumeListFollowsTheMounts) {
    using Names = std::vector<std::string>;
    auto volumes = [&] {
        // Each call hands the caller a reference, which is why every list obtained here is matched
        // by Tcl_DecrRefCount.
        Tcl_Obj* list = tables.VolumeList();
        Tcl_Obj** elements = nullptr;
        int count = 0;
        Tcl_ListObjGetElements(nullptr, list, &count, &elements);
        Names names;
        for (int i = 0; i < count; ++i) names.push_back(Tcl_GetString(elements[i]));
        Tcl_DecrRefCount(list);
        // The test sorts the names and so checks the set of volumes, not their order.
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(volumes(), Names{});
    VfsMount* a = Mount("/a.zip", "/mnt");
    // A mount point is listed with a trailing slash: "/mnt" gives "/mnt/", and the root mount ""
    // gives "/".
    EXPECT_EQ(volumes(), Names{"/mnt/"});
    Mount("/b.zip", "");
    EXPECT_EQ(volumes(), (Names{"/", "/mnt/"}));
    Tcl_Obj* first = tables.VolumeList();
    Tcl_Obj* second = tables.VolumeList();
    EXPECT_EQ(first, second);  // kept while nothing changes
    Tcl_DecrRefCount(first);
    Tcl_DecrRefCount(second);
    // Removing a mount changes the list, so the next call builds a list with only "/".
    tables.RemoveMount(a);
    EXPECT_EQ(volumes(), Names{"/"});
}

// Entries whose hashes collide pile up in the table and may wrap around its end; taking
// some out (in any order) must leave every other one findable, and the gone ones gone.
TEST_F(EntryTree, FileTableFindsEveryEntryAfterCollidingErasures) {
    // The fixed seed makes the shuffle, and so the erase order, the same on every run.
    std::mt19937 random(11);
    // Each hash value gets a fresh table in which twenty entries all share that hash, so they
    // collide.
    for (std::uint32_t hash : {0u, 1u, 7u, 21u, 37u, 0x80000000u, 0xFFFFFFFFu, 12345u}) {
        VfsFileTable table;
        std::vector<VfsEntry*> entries;
        for (int i = 0; i < 20; ++i) {
            entries.push_back(VfsEntry::Create("/e" + std::to_string(i)));
            entries.back()->hash = hash;
            table.Insert(entries.back());
        }
        // A few with hashes of their own, mixed in.
        for (int i = 20; i < 30; ++i) {
            const std::string name = "/e" + std::to_string(i);
            entries.push_back(VfsEntry::Create(name));
            // These ten use the table's own hash, so ordinary placements sit among the collisions.
            entries.back()->hash = VfsFileTable::Hash(name);
            table.Insert(entries.back());
        }
        std::vector<VfsEntry*> order = entries;
        std::shuffle(order.begin(), order.end(), random);
        // The first fifteen of the shuffled order are erased, a mix of colliding and ordinary
        // entries.
        std::vector<VfsEntry*> gone(order.begin(), order.begin() + 15);
        for (VfsEntry* entry : gone) table.Erase(entry);
        EXPECT_EQ(table.Size(), entries.size() - gone.size());
        for (VfsEntry* entry : entries) {
            const bool erased = std::find(gone.begin(), gone.end(), entry) != gone.end();
            EXPECT_EQ(table.Find(entry->name(), entry->hash), erased ? nullptr : entry)
                << entry->name() << " hash " << hash;
        }
        // Erase does not free anything: every entry, erased or not, is destroyed here.
        for (VfsEntry* entry : entries) VfsEntry::Destroy(entry);
    }
}

// Two archives at one mount point: the one taken away leaves the other's entries where
// they were, findable and listed in their order.
TEST_F(EntryTree, UnmountOfInterleavedMembersKeepsTheOthersInOrder) {
    VfsMount* a = Mount("/a.zip", "/mnt");
    VfsMount* b = Mount("/b.zip", "/mnt");
    std::vector<std::string> fromB;
    // Every third index (0, 3, …, 498) goes to b, so 167 of the 500 members are b's and the rest
    // are a's. SetMount gives each member to the archive that added it.
    for (int i = 0; i < 500; ++i) {
        const std::string name = "f" + std::to_string(i);
        VfsMount* m = i % 3 == 0 ? b : a;
        VfsTables::SetMount(tables.AddMember(m, {"D", name}), m);
        if (m == b) fromB.push_back(name);
    }
    tables.RemoveMount(a);
    // After a's 333 members are unlinked, b's members must remain in the directory in the order
    // they were added.
    EXPECT_EQ(ChildNames(tables.Find("/mnt/d")), fromB);
    for (int i = 0; i < 500; ++i) {
        const std::string key = "/mnt/d/f" + std::to_string(i);
        EXPECT_EQ(tables.Find(key) != nullptr, i % 3 == 0) << key;
    }
    tables.RemoveMount(b);
    EXPECT_TRUE(tables.Empty());
}

// A mount point inside another mount is the same path as the outer archive's directory
// of that name: members below it go into the mount point's entry, never a second one.
TEST_F(EntryTree, AMountPointInsideAMountIsOneEntry) {
    // The inner archive is mounted first, so "/mnt/sub" exists before the outer mount or any of
    // its members.
    VfsMount* inner = Mount("/inner.zip", "/mnt/sub");
    VfsMount* outer = Mount("/outer.zip", "/mnt");
    VfsEntry* point = tables.Find("/mnt/sub");
    ASSERT_NE(point, nullptr);
    // The outer member's "Sub" resolves to the inner mount point entry. So x is attached there,
    // and FullPath shows the entry's spelling "sub".
    VfsEntry* x = tables.AddMember(outer, {"Sub", "x"});
    EXPECT_EQ(x->parent, point);
    EXPECT_EQ(tables.Find("/mnt/sub/x"), x);
    EXPECT_EQ(VfsTables::FullPath(x), "/mnt/sub/x");
    // Attaching the outer member leaves the mount point with the inner archive.
    EXPECT_EQ(point->mount, inner);
}

// Staged members: the name made safe and whole, then put in place with their fields; a
// path that is there already keeps its entry (name, case, place) and takes the new fields.
TEST_F(EntryTree, StagedMembersTakeTheirPlace) {
    // Every component of "/./.." drops out, leaving no name, so nothing is staged.
    EXPECT_EQ(VfsTables::StageMember("/./.."), nullptr);
    VfsMount* a = Mount("/a.bale", "/mnt");
    VfsMount* b = Mount("/b.bale", "/mnt");
    struct Case {
        const char* name;
        const char* key;
        const char* leaf;
    };
    // Cases are {member name, lookup key, leaf name}. "../" is dropped, and a backslash or doubled
    // slash separates like "/". The long case needs two new directories.
    const Case cases[] = {
        {"../Top.txt", "/mnt/top.txt", "Top.txt"},
        {"d\\e//F.txt", "/mnt/d/e/f.txt", "F.txt"},
        {"a-directory-name-of-some-length/and-another-one/leaf",
         "/mnt/a-directory-name-of-some-length/and-another-one/leaf", "leaf"},
    };
    for (const Case& c : cases) {
        VfsEntry* staged = VfsTables::StageMember(c.name);
        ASSERT_NE(staged, nullptr) << c.name;
        staged->offset = 42;
        // 5000000000 is above 2^32 (4294967296), so a 32-bit field would not hold it.
        staged->storedSize = 5000000000;  // past 32 bits
        VfsEntry* entry = tables.AddStaged(a, staged);
        EXPECT_EQ(tables.Find(c.key), entry) << c.name;
        EXPECT_EQ(entry->name(), c.leaf);
        EXPECT_EQ(entry->offset, 42);
        EXPECT_EQ(entry->storedSize, 5000000000);
        EXPECT_EQ(entry->mount, a);
    }
    VfsEntry* first = tables.Find("/mnt/top.txt");
    // "TOP.TXT" resolves to the existing entry. It takes the new offset and mount b, but keeps the
    // name "Top.txt" and its first place among /mnt's children.
    VfsEntry* again = VfsTables::StageMember("TOP.TXT");
    again->offset = 7;
    EXPECT_EQ(tables.AddStaged(b, again), first);
    EXPECT_EQ(first->offset, 7);
    EXPECT_EQ(first->mount, b);
    EXPECT_EQ(VfsTables::FullPath(first), "/mnt/Top.txt");
    EXPECT_EQ(ChildNames(tables.Find("/mnt")),
              (std::vector<std::string>{"Top.txt", "d", "a-directory-name-of-some-length"}));
    // A staged entry that is never added must be freed with DiscardStaged.
    VfsTables::DiscardStaged(VfsTables::StageMember("never/added"));  // the sanitizer build sees a leak
}

// Readers resolve, hold, inspect and release entries while a writer mounts and unmounts:
// run under the sanitizers, a use after free or a data race shows up here.
TEST_F(EntryTree, ReadersAndAWriterInSeveralThreads) {
    std::atomic<bool> stop{false};
    std::atomic<long> found{0};
    std::atomic<long> wrongPaths{0};
    // Each reader looks keys up and retains the entry under one read lock, so the entry cannot be
    // freed between Find and Retain. "/other/x" never exists, so it is always skipped.
    auto reader = [&] {
        std::vector<VfsEntry*> held;
        while (!stop.load()) {
            for (const char* key : {"/mnt", "/mnt/d", "/mnt/d/f1", "/mnt/d/f2", "/other/x"}) {
                VfsEntry* entry = nullptr;
                {
                    const auto lock = tables.ReadLock();
                    entry = tables.Find(key);
                    if (entry) VfsTables::Retain(entry);
                }
                if (!entry) continue;
                ++found;
                // FullPath runs outside the lock and relies on the held reference to keep the
                // parents allocated; lowered, it must equal the key.
                if (VfsLowerAscii(VfsTables::FullPath(entry)) != key) ++wrongPaths;
                {
                    const auto lock = tables.ReadLock();
                    int children = 0;
                    for (const VfsEntry* c = entry->FirstChild(); c; c = entry->NextChild(c)) ++children;
                    // A non-directory with children under a live mount would mean the tree was
                    // linked wrongly.
                    if (entry->mount && entry->mount->live && !entry->isDirectory && children) ++wrongPaths;
                    if (entry->mount && entry->mount->live) VfsEntrySnapshot snapshot(*entry);
                }
                // Up to eight references are held, releasing the oldest, so releases interleave
                // with the writer's unmounts.
                held.push_back(entry);  // released later, as path values are
                if (held.size() > 8) {
                    VfsTables::Release(held.front());
                    held.erase(held.begin());
                }
            }
        }
        for (VfsEntry* entry : held) VfsTables::Release(entry);
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int cycles = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Both archives are mounted at "/mnt" under the write lock. Each adds "D/F1" and "d/f2",
        // which resolve to the same entries without regard to case, and SetMount hands them to the
        // later archive.
        for (const char* archive : {"/a.zip", "/b.zip"}) {
            const auto lock = tables.WriteLock();
            VfsMount* m = Mount(archive, "/mnt");
            VfsTables::SetMount(tables.AddMember(m, {"D", "F1"}), m);
            VfsTables::SetMount(tables.AddMember(m, {"d", "f2"}), m);
        }
        std::this_thread::yield();
        // Both mounts share the point "/mnt", so this one call removes them both and the tables
        // are empty after the last cycle.
        tables.RemoveMatching("/mnt");
        ++cycles;
    }
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_GT(cycles, 0);
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(wrongPaths.load(), 0);
    EXPECT_TRUE(tables.Empty());
}

}  // namespace
