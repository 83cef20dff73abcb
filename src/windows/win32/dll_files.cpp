// DLL versions on Windows: what the DLL's own DllGetVersion says, and the FileVersion
// string of its version resource. Names are ANSI bytes, searched for as Windows searches.
#include <shlwapi.h>
#include <windows.h>

#include <vector>

#include "windows/platform.h"

namespace quenlet::windows::platform {
namespace {

// The record as DllGetVersion takes it: its size field says which form is meant.
constexpr DWORD kDllVersionInfoSize = 20;
static_assert(sizeof(DLLVERSIONINFO) == kDllVersionInfoSize);

// The one string table that is read: US English, code page 1252.
constexpr char kFileVersionKey[] = "\\StringFileInfo\\040904E4\\FileVersion";

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& name) : module_(LoadLibraryA(name.c_str())) {}
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

}  // namespace

std::optional<DllVersionInfo> CallDllGetVersion(const std::string& dllName) {
    LoadedLibrary library(dllName);
    if (!library.get()) return std::nullopt;
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "DllGetVersion")));
    if (!getVersion) return std::nullopt;
    DLLVERSIONINFO info{};
    info.cbSize = kDllVersionInfoSize;
    if (FAILED(getVersion(&info))) return std::nullopt;
    return DllVersionInfo{info.dwMajorVersion, info.dwMinorVersion};
}

std::optional<std::string> FileVersionString(const std::string& dllName) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dllName.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(dllName.c_str(), 0, size, block.data())) return std::nullopt;
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), kFileVersionKey, &text, &length) || text == nullptr) return std::nullopt;
    // The length counts characters and, mostly, the NUL; the text ends at its NUL either way.
    const char* chars = static_cast<const char*>(text);
    std::string version(chars, length);
    return version.substr(0, version.find('\0'));
}

}  // namespace quenlet::windows::platform
