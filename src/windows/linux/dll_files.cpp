// DLL versions on Linux: the DLL is looked for by name as given, then in the
// directories of PATH (for a bare name), and its PE version resource is read. Linux
// cannot run a DLL's own DllGetVersion, so the resource is the only source.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "windows/linux/ansi_text.h"
#include "windows/linux/native_text.h"
#include "windows/linux/pe_version.h"
#include "windows/platform.h"

namespace quenlet::windows::platform {
namespace {

// A DLL larger than this is not read.
constexpr std::uintmax_t kMaxImageBytes = 512u << 20;

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> FindDll(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (IsRegularFile(name)) return name;
    if (name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view dirs = path;
    while (true) {
        std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        std::string candidate = dir.empty() ? std::string(".") : std::string(dir);
        candidate.append("/").append(name);
        if (IsRegularFile(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

std::optional<std::vector<std::byte>> ReadImage(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxImageBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::byte> bytes(static_cast<std::size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

std::optional<DllVersionInfo> CallDllGetVersion(const std::string&) {
    return std::nullopt;
}

std::optional<std::string> FileVersionString(const std::string& dllName) {
    // The name is ANSI text; the file system wants the system encoding.
    auto path = FindDll(linux_layer::NativeFileName(linux_layer::Cp1252ToUtf16(dllName)));
    if (!path) return std::nullopt;
    auto image = ReadImage(*path);
    if (!image) return std::nullopt;
    auto version = linux_layer::PeFileVersion(*image);
    if (!version) return std::nullopt;
    return linux_layer::Utf16ToCp1252(*version);
}

}  // namespace quenlet::windows::platform
