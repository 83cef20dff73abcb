/*
 * Reads /proc/self/mountinfo into MountEntry records and sorts mounts into drive types.
 * ReadMountTable passes each line to ParseMountInfoLine. That function splits the line's
 * space-separated fields with NextField, reads the device numbers with ParseDevice, and undoes
 * octal escapes with Unescape. IsPseudoMount filters out kernel and virtual file systems, by type
 * or by place under /proc, /sys or /dev. ClassifyMount picks a DriveType from the file-system
 * type, the source, and device facts that the caller supplies.
 */
#include "windows/linux/mounts.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace quenlet::windows::linux_layer {
namespace {

constexpr std::array<std::string_view, 22> kPseudoTypes = {
    "proc",    "sysfs",  "devtmpfs",   "devpts",   "cgroup",    "cgroup2",    "securityfs", "debugfs",
    "tracefs", "mqueue", "hugetlbfs",  "pstore",   "bpf",       "configfs",   "fusectl",    "binfmt_misc",
    "autofs",  "nsfs",   "rpc_pipefs", "efivarfs", "selinuxfs", "fuse.portal"};

constexpr std::array<std::string_view, 18> kRemoteTypes = {
    "nfs",        "nfs4",  "cifs",        "smb3",           "smbfs",     "ncpfs",
    "afs",        "ceph",  "9p",          "glusterfs",      "lustre",    "davfs",
    "fuse.sshfs", "sshfs", "fuse.davfs2", "fuse.glusterfs", "fuse.s3fs", "fuse.rclone"};

constexpr std::array<std::string_view, 16> kLocalDiskTypes = {
    "ext2",  "ext3", "ext4",  "xfs", "btrfs",    "zfs",     "f2fs",    "vfat",
    "exfat", "ntfs", "ntfs3", "jfs", "reiserfs", "overlay", "fuseblk", "hfsplus"};

// The block major number of SCSI CD-ROM (sr) devices. It is checked when the type alone does not
// reveal a CD.
constexpr unsigned kScsiCdromMajor = 11;

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The next space-separated field of line, from pos on.
std::optional<std::string_view> NextField(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) return std::nullopt;
    std::size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    std::string_view field = line.substr(pos, end - pos);
    pos = end;
    return field;
}

// Undoes the kernel's \ooo escapes (space, tab, newline, backslash).
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The check i + 3 < size requires all three digits to be present, so a "\04" at the very
        // end is copied unchanged. "\040" becomes 4*8 = 32, a space.
        if (text[i] == '\\' && i + 3 < text.size()) {
            auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
                out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                                (text[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool ParseDevice(std::string_view field, unsigned& major, unsigned& minor) {
    std::size_t colon = field.find(':');
    // Both halves must be non-empty, so ":5", "8:" and "8" are rejected.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= field.size()) return false;
    auto number = [](std::string_view digits, unsigned& value) {
        value = 0;
        for (char c : digits) {
            // Stops before value * 10 can overflow 32 bits. Any non-digit fails the whole field.
            if (c < '0' || c > '9' || value > 0xFFFFFFF) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return true;
    };
    return number(field.substr(0, colon), major) && number(field.substr(colon + 1), minor);
}

bool Below(const std::string& path, std::string_view dir) {
    // Strictly below: "/sys" itself and "/system" are not below "/sys", but "/sys/fs" is.
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

}  // namespace

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
    // ID parentID major:minor root mountPoint options [optional fields...] - fsType source superOptions
    std::size_t pos = 0;
    MountEntry entry;
    auto id = NextField(line, pos), parent = NextField(line, pos), device = NextField(line, pos);
    auto root = NextField(line, pos), mountPoint = NextField(line, pos), options = NextField(line, pos);
    // All six leading fields must exist. Of them, only the device and the mount point are kept.
    if (!id || !parent || !device || !root || !mountPoint || !options) return std::nullopt;
    if (!ParseDevice(*device, entry.major, entry.minor)) return std::nullopt;
    entry.mountPoint = Unescape(*mountPoint);
    for (;;) {
        auto field = NextField(line, pos);
        // Optional fields run until a lone "-". A line without one is dropped.
        if (!field) return std::nullopt;
        if (*field == "-") break;
    }
    auto fsType = NextField(line, pos), source = NextField(line, pos);
    if (!fsType || !source) return std::nullopt;
    entry.fsType = Unescape(*fsType);
    entry.source = Unescape(*source);
    return entry;
}

bool IsPseudoMount(const MountEntry& entry) {
    if (Contains(kPseudoTypes, entry.fsType)) return true;
    return Below(entry.mountPoint, "/proc") || Below(entry.mountPoint, "/sys") ||
           Below(entry.mountPoint, "/dev");
}

DriveType ClassifyMount(const MountEntry& entry, DeviceFacts device) {
    const std::string_view type = entry.fsType;
    // The order matters. RAM and remote types win before any device test, and the CD tests come
    // before the block-device test, which would otherwise call the drive fixed or removable.
    if (type == "tmpfs" || type == "ramfs") return kDriveRamdisk;
    if (Contains(kRemoteTypes, type)) return kDriveRemote;
    if (type == "iso9660" || type == "udf" || entry.source.compare(0, 7, "/dev/sr") == 0 ||
        (device.blockDevice && entry.major == kScsiCdromMajor)) {
        return kDriveCdrom;
    }
    if (device.blockDevice) return device.removable ? kDriveRemovable : kDriveFixed;
    // With no block device in sysfs, a known disk type such as overlay still counts as fixed.
    if (Contains(kLocalDiskTypes, type)) return kDriveFixed;
    return kDriveUnknown;
}

std::vector<MountEntry> ReadMountTable() {
    std::vector<MountEntry> table;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        // Lines that do not parse are skipped, and an unreadable file yields an empty table.
        if (auto entry = ParseMountInfoLine(line)) table.push_back(std::move(*entry));
    }
    return table;
}

}  // namespace quenlet::windows::linux_layer
