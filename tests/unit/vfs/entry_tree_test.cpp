#include "vfs/entry_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EntryTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }

    VfsMount* Mount(const char* archive, const char* point) {
        auto* mount = new VfsMount;
        mount->archivePath = archive;
        mount->mountPoint = point;
        tables.AddMount(std::string(archive) + ":" + point, mount);
        tables.AddMountPoint(mount);
        return mount;
    }

    static std::vector<std::string> ChildNames(const VfsEntry* dir) {
        std::vector<std::string> names;
        for (const VfsEntry* c = dir->firstChild; c; c = c->nextSibling)
            names.push_back(c->name);
        return names;
    }

    VfsTables tables;
};

TEST_F(EntryTree, MembersMakeTheirDirectories) {
    VfsMount* m = Mount("/a.bale", "/mnt");
    VfsEntry* file = tables.AddMember(m, {"Dir", "Sub", "F.txt"});
    EXPECT_EQ(tables.Find("/mnt/dir/sub/f.txt"), file);
    EXPECT_FALSE(file->isDirectory);
    VfsEntry* dir = tables.Find("/mnt/dir");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(dir->isDirectory);
    EXPECT_EQ(dir->parent, tables.Find("/mnt"));
    EXPECT_EQ(tables.Find("/mnt")->parent, nullptr);
    EXPECT_EQ(tables.Find(""), nullptr);  // nothing above the mount point is claimed
    EXPECT_EQ(VfsTables::FullPath(file), "/mnt/Dir/Sub/F.txt");
}

TEST_F(EntryTree, NamesDifferingInCaseShareOneEntryAndOrderIsKept) {
    VfsMount* m = Mount("/a.bale", "/mnt");
    VfsEntry* first = tables.AddMember(m, {"Read.me"});
    tables.AddMember(m, {"b"});
    EXPECT_EQ(tables.AddMember(m, {"READ.ME"}), first);
    EXPECT_EQ(ChildNames(tables.Find("/mnt")), (std::vector<std::string>{"Read.me", "b"}));
}

TEST_F(EntryTree, UnmountKeepsWhatAnotherMountStillUses) {
    VfsMount* a = Mount("/a.bale", "/mnt");
    VfsMount* b = Mount("/b.bale", "/mnt");
    tables.AddMember(a, {"shared", "from-a"});
    VfsEntry* fromB = tables.AddMember(b, {"shared", "from-b"});
    tables.AddMember(a, {"only-a", "x"});
    tables.RemoveMount(a);
    EXPECT_EQ(tables.Find("/mnt/shared/from-a"), nullptr);
    EXPECT_EQ(tables.Find("/mnt/only-a"), nullptr);
    EXPECT_EQ(tables.Find("/mnt/shared/from-b"), fromB);
    ASSERT_NE(tables.Find("/mnt"), nullptr);
    EXPECT_EQ(tables.Find("/mnt")->mount, b);
    EXPECT_EQ(ChildNames(tables.Find("/mnt")), (std::vector<std::string>{"shared"}));
    EXPECT_EQ(ChildNames(tables.Find("/mnt/shared")), (std::vector<std::string>{"from-b"}));
    EXPECT_EQ(tables.Mounts(), (std::vector<VfsMount*>{b}));
}

TEST_F(EntryTree, HeldEntriesOutliveTheirMountAsStale) {
    VfsMount* m = Mount("/a.bale", "/mnt");
    VfsEntry* file = tables.AddMember(m, {"d", "f"});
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
    VfsTables::SetMount(tables.AddMember(b, {"F"}), b);
    EXPECT_EQ(file->mount, b);
    tables.RemoveMount(b);
    EXPECT_EQ(tables.Find("/mnt/f"), nullptr);
    EXPECT_NE(tables.Find("/mnt"), nullptr);  // still a's mount point
}

}  // namespace
