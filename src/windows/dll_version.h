// QueryDllVersion: a DLL's version as a packed integer (major in the upper 16 bits,
// minor in the lower 16), from its DllGetVersion or else its FileVersion string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlet::windows {

struct MajorMinor {
    int major = 0;
    int minor = 0;
};

// Reads "major.minor..." the way the version text is split: at '.', leading dots
// skipped, each of the first two pieces read as a leading decimal number (as atoi
// does). Only the first 111 bytes count (the text's work buffer). Nothing when there
// are fewer than two pieces.
std::optional<MajorMinor> ParseVersionText(std::string_view text);

// Packs a version: major << 16 | low 16 bits of minor.
std::uint32_t PackVersion(MajorMinor version);

// Returns the packed version of dllName, or 0 when none was found. When a version was
// found and versionText is given, it receives "major.minor"; otherwise versionText is
// left as it was.
std::uint32_t QueryDllVersion(const std::string& dllName, std::string* versionText = nullptr);

}  // namespace quenlet::windows
