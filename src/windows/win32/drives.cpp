// Drives as Windows reports them: the logical drive strings, each drive's type and its
// volume's figures.
#include <windows.h>
// windows.h makes GetDriveType a macro for GetDriveTypeA; the name here is the layer's own.
#undef GetDriveType

#include <cstring>

#include "windows/platform.h"
#include "windows/win32/text.h"

namespace quenlet::windows::platform {

const char kRootSeparator = '\\';

std::vector<std::string> DriveStrings() {
    std::vector<std::string> drives;
    // The strings may grow between the two calls (a drive mapped meanwhile): ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD needed = GetLogicalDriveStringsA(0, nullptr);
        if (needed == 0) return drives;
        std::string buffer(static_cast<std::size_t>(needed) + 2, '\0');
        DWORD written = GetLogicalDriveStringsA(needed + 2, buffer.data());
        if (written == 0) return drives;
        if (written > needed + 2) continue;
        for (const char* drive = buffer.c_str(); *drive != '\0'; drive += std::strlen(drive) + 1) {
            drives.push_back(win32_layer::TclFromAnsi(drive));
        }
        return drives;
    }
    return drives;
}

DriveType GetDriveType(const std::string& root) {
    UINT type = GetDriveTypeA(win32_layer::AnsiFromTcl(root).c_str());
    return type <= kDriveRamdisk ? static_cast<DriveType>(type) : kDriveUnknown;
}

std::optional<DiskSpace> GetDiskSpace(const std::string& root) {
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExA(win32_layer::AnsiFromTcl(root).c_str(), &available, &total, &totalFree)) {
        return std::nullopt;
    }
    return DiskSpace{total.QuadPart, totalFree.QuadPart, available.QuadPart};
}

}  // namespace quenlet::windows::platform
