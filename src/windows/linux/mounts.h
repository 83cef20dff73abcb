// The mount table as the drive commands see it: parsing /proc/self/mountinfo, telling
// real file systems from pseudo ones, and deriving a drive type from a mount.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/platform.h"

namespace quenlet::windows::linux_layer {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;  // with the kernel's octal escapes decoded
    std::string fsType;
    std::string source;
};

// One line of /proc/self/mountinfo; nothing when it is malformed.
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);

// Kernel interfaces (proc, sysfs, cgroup, ...) rather than storage, and mounts
// inside /proc, /sys and /dev: never drives.
bool IsPseudoMount(const MountEntry& entry);

// What the sysfs entry of a mount's device says.
struct DeviceFacts {
    bool blockDevice = false;
    bool removable = false;
};

// The drive type of a mount: tmpfs and ramfs are RAM disks; network file systems are
// remote; iso9660, udf and SCSI CD-ROM devices (/dev/sr*, major 11) are CD-ROMs; block
// devices are removable or fixed by their removable flag; local disk file systems
// without a block device of their own (overlay, zfs, ...) are fixed; the rest unknown.
DriveType ClassifyMount(const MountEntry& entry, DeviceFacts device);

// The mount table of this process, in the kernel's order.
std::vector<MountEntry> ReadMountTable();

}  // namespace quenlet::windows::linux_layer
