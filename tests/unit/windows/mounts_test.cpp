/*
 * Checks the mount table layer. ParseMountInfoLine turns /proc/self/mountinfo lines into
 * MountEntry values, decoding octal escapes and rejecting malformed lines. IsPseudoMount and
 * ClassifyMount judge entries built by the Mount helper, and ReadMountTable is run against this
 * process's real table.
 */
#include "windows/linux/mounts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace quenlet::windows::linux_layer {
namespace {

TEST(Mounts, ParsesMountInfoLines) {
    // The fields are mount id, parent id, major:minor, root, mount point and options, then
    // optional fields up to "-", then type, source and super options. "\040" is the octal escape
    // for a space.
    auto e = ParseMountInfoLine(
        "36 35 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 shared:2 - ext3 /dev/root rw");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->major, 98u);
    EXPECT_EQ(e->minor, 0u);
    EXPECT_EQ(e->mountPoint, "/mnt/my disk");
    EXPECT_EQ(e->fsType, "ext3");
    EXPECT_EQ(e->source, "/dev/root");

    auto plain = ParseMountInfoLine("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->mountPoint, "/");
    EXPECT_EQ(plain->fsType, "ext4");

    // "\011" is a tab and "\134" a backslash. "\04" has only two digits and is kept as written.
    auto escapes = ParseMountInfoLine("1 2 0:5 / /a\\011b\\134c\\04 rw - tmpfs tmp rw");
    ASSERT_TRUE(escapes);
    EXPECT_EQ(escapes->mountPoint, "/a\tb\\c\\04");  // a short escape stays as written
}

TEST(Mounts, RejectsMalformedLines) {
    for (const char* line :
         {"", "36 35 98:0 /mnt1 /mnt rw", "36 35 98:0 /mnt1 /mnt rw - ext3",
          "36 35 980 / /mnt rw - ext3 /dev/x rw", "36 35 a:b / /mnt rw - ext3 /dev/x rw"}) {
        EXPECT_FALSE(ParseMountInfoLine(line)) << line;
    }
}

MountEntry Mount(const char* point, const char* type, const char* source = "none", unsigned major = 0) {
    MountEntry e;
    e.mountPoint = point;
    e.fsType = type;
    e.source = source;
    e.major = major;
    return e;
}

TEST(Mounts, PseudoMounts) {
    EXPECT_TRUE(IsPseudoMount(Mount("/proc", "proc")));
    // Place counts as well as type: tmpfs under /sys/fs/cgroup or /dev/shm is a pseudo mount, but
    // tmpfs at /run is not.
    EXPECT_TRUE(IsPseudoMount(Mount("/sys/fs/cgroup", "tmpfs")));
    EXPECT_TRUE(IsPseudoMount(Mount("/dev/shm", "tmpfs")));
    EXPECT_TRUE(IsPseudoMount(Mount("/x", "cgroup2")));
    EXPECT_FALSE(IsPseudoMount(Mount("/", "ext4")));
    EXPECT_FALSE(IsPseudoMount(Mount("/run", "tmpfs")));
    EXPECT_FALSE(IsPseudoMount(Mount("/device", "ext4")));  // only below /dev
}

TEST(Mounts, ClassifiesDriveTypes) {
    struct Case {
        MountEntry entry;
        DeviceFacts device;
        DriveType type;
    };
    // tmpfs and ramfs give ramdisk, and network types give remote whatever the source. An optical
    // type, or an sr device with major 11, gives CD-ROM, and vfat on sdb1 gives removable. overlay
    // with empty facts still gives fixed, but an unknown type gives unknown.
    const Case cases[] = {
        {Mount("/tmp", "tmpfs"), {}, kDriveRamdisk},
        {Mount("/r", "ramfs"), {}, kDriveRamdisk},
        {Mount("/n", "nfs4", "srv:/export"), {}, kDriveRemote},
        {Mount("/c", "cifs", "//srv/share"), {}, kDriveRemote},
        {Mount("/s", "fuse.sshfs", "me@host:"), {}, kDriveRemote},
        {Mount("/cd", "iso9660", "/dev/sr0", 11), {true, true}, kDriveCdrom},
        {Mount("/dvd", "udf", "/dev/loop0", 7), {true, false}, kDriveCdrom},
        {Mount("/sr", "auto", "/dev/sr1", 11), {true, true}, kDriveCdrom},
        {Mount("/usb", "vfat", "/dev/sdb1", 8), {true, true}, kDriveRemovable},
        {Mount("/", "ext4", "/dev/vda", 254), {true, false}, kDriveFixed},
        {Mount("/", "overlay", "overlay"), {}, kDriveFixed},
        {Mount("/weird", "somefs", "x"), {}, kDriveUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyMount(c.entry, c.device), c.type) << c.entry.mountPoint << " " << c.entry.fsType;
    }
}

// Whether this process's mount table has an entry for "/" at all (a chroot may have none),
// read here without the code under test.
bool MachineHasRootMount() {
    std::ifstream in("/proc/self/mountinfo");
    std::string id, parent, device, root, mountPoint, rest;
    // Reads the first five space-separated fields and skips the rest of the line; the fifth is the
    // mount point, whose escapes "/" never needs.
    while (in >> id >> parent >> device >> root >> mountPoint && std::getline(in, rest)) {
        if (mountPoint == "/") return true;
    }
    return false;
}

// Registered with ctest on its own (unit.windows_mount_table), reported as skipped where the
// machine has no root entry.
TEST(MountsOfThisMachine, ReadsThisProcessTable) {
    if (!MachineHasRootMount()) GTEST_SKIP() << "no entry for \"/\" in /proc/self/mountinfo";
    // The reader is compared only on whether it finds a non-empty table that contains "/".
    auto table = ReadMountTable();
    ASSERT_FALSE(table.empty());
    bool root = false;
    for (const auto& e : table) root = root || e.mountPoint == "/";
    EXPECT_TRUE(root);
}

}  // namespace
}  // namespace quenlet::windows::linux_layer
