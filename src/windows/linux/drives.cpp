// Drives on Linux: the mount points of real file systems, their types from the mount
// table and sysfs, and their sizes from statvfs.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "windows/linux/mounts.h"
#include "windows/linux/native_text.h"
#include "windows/platform.h"

namespace quenlet::windows::platform {
namespace {

using linux_layer::FromNative;
using linux_layer::MountEntry;
using linux_layer::ToNative;

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the first character of a one-line sysfs file.
std::optional<char> SysfsFlag(const std::string& path) {
    std::ifstream in(path);
    char c = 0;
    if (!(in >> c)) return std::nullopt;
    return c;
}

linux_layer::DeviceFacts DeviceFactsOf(const MountEntry& entry) {
    linux_layer::DeviceFacts facts;
    const std::string dir =
        "/sys/dev/block/" + std::to_string(entry.major) + ":" + std::to_string(entry.minor);
    if (!IsDirectory(dir)) return facts;
    facts.blockDevice = true;
    // A partition has no removable flag of its own; its disk has.
    auto flag = SysfsFlag(dir + "/removable");
    if (!flag) flag = SysfsFlag(dir + "/../removable");
    facts.removable = flag && *flag == '1';
    return facts;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::vector<std::string> DriveStrings() {
    std::vector<std::string> drives;
    for (const MountEntry& entry : linux_layer::ReadMountTable()) {
        if (linux_layer::IsPseudoMount(entry) || !IsDirectory(entry.mountPoint)) continue;
        std::string root = FromNative(entry.mountPoint);
        if (root.back() != '/') root.push_back('/');
        if (std::find(drives.begin(), drives.end(), root) == drives.end()) drives.push_back(root);
    }
    return drives;
}

DriveType GetDriveType(const std::string& root) {
    char resolved[PATH_MAX];
    if (!::realpath(WithoutTrailingSlashes(ToNative(root)).c_str(), resolved) || !IsDirectory(resolved)) {
        return kDriveNoRootDir;
    }
    // The last mount on a mount point is the one in sight.
    std::optional<MountEntry> visible;
    for (MountEntry& entry : linux_layer::ReadMountTable()) {
        if (entry.mountPoint == resolved) visible = std::move(entry);
    }
    if (!visible) return kDriveNoRootDir;
    return linux_layer::ClassifyMount(*visible, DeviceFactsOf(*visible));
}

std::optional<DiskSpace> GetDiskSpace(const std::string& root) {
    struct statvfs st;
    if (::statvfs(ToNative(root).c_str(), &st) != 0) return std::nullopt;
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    return DiskSpace{unit * st.f_blocks, unit * st.f_bfree, unit * st.f_bavail};
}

}  // namespace quenlet::windows::platform
