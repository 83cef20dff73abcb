// The operating-system services behind the quenlet::Windows:: commands. The commands
// parse their arguments, keep the shell-version caches and format results; everything
// that talks to the operating system goes through this interface. src/windows/linux/
// implements it for Linux, src/windows/win32/ over COM and the shell for Windows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quenlet::windows {

// Text handed to a shell link: ANSI bytes for the ANSI interface, UTF-16 for the
// Unicode one. The command prepares the form that matches the link's interface.
using LinkText = std::variant<std::string, std::u16string>;

enum class LinkInterface { Ansi, Unicode };

// One shell-link object: six setters and a save. A setter returns false when the
// object refuses the value.
class ShellLink {
public:
    virtual ~ShellLink() = default;
    virtual bool SetArguments(const LinkText& text) = 0;
    virtual bool SetDescription(const LinkText& text) = 0;
    virtual bool SetIconLocation(const LinkText& path, int index) = 0;
    virtual bool SetPath(const LinkText& target) = 0;
    virtual bool SetShowCmd(int showCommand) = 0;
    virtual bool SetWorkingDirectory(const LinkText& directory) = 0;
    // Gets what saving needs (the shell's file interface); false when the object has none.
    virtual bool PrepareSave() = 0;
    // Writes the link file, after PrepareSave. Returns an empty text on success, else the reason
    // (for example "permission denied").
    virtual std::string Save(const std::u16string& path) = 0;
};

// Versions as DllGetVersion reports them.
struct DllVersionInfo {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// Figures of one volume, in bytes.
struct DiskSpace {
    std::uint64_t total = 0;
    std::uint64_t totalFree = 0;
    std::uint64_t availableToCaller = 0;
};

// A GUID in the field layout UuidToString prints.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};

// Drive types in the numbering of GetDriveType.
enum DriveType : int {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdrom = 5,
    kDriveRamdisk = 6,
};

namespace platform {

// The separator that ends a drive root ("\\" on Windows, "/" on Linux).
extern const char kRootSeparator;

// The shell's version, packed (major << 16 | minor); 0 when it cannot be read.
std::uint32_t ShellVersion();

// Converts bytes of the ANSI code page to UTF-16.
std::u16string AnsiToUtf16(std::string_view ansi);

// A new shell-link object speaking the given interface, or null when none can be made.
std::unique_ptr<ShellLink> CreateShellLink(LinkInterface which);

// The file-system path of a special folder (CSIDL number), or nothing when the folder
// has no file-system path or its path does not fit MAX_PATH (260 bytes with the NUL).
std::optional<std::string> SpecialFolderPath(int csidl);

// Texts that name files (drive roots, folder paths) are in Tcl's encoding; the layer
// converts them for the operating system.

// The root paths of all drives, in the system's order.
std::vector<std::string> DriveStrings();

// The type of the drive whose root path is given (ending with kRootSeparator).
DriveType GetDriveType(const std::string& root);

// Size and free space of the volume holding root; nothing when it cannot be queried.
std::optional<DiskSpace> GetDiskSpace(const std::string& root);

// What the DLL's own DllGetVersion reports; nothing when it has none.
std::optional<DllVersionInfo> CallDllGetVersion(const std::string& dllName);

// The "\StringFileInfo\040904E4\FileVersion" text of the DLL's version resource, as
// ANSI bytes; nothing when the file, the resource or the string is missing.
std::optional<std::string> FileVersionString(const std::string& dllName);

// A new random GUID; nothing when the system's random source fails.
std::optional<Guid> CreateGuid();

}  // namespace platform
}  // namespace quenlet::windows
