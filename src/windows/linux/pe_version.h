// Reads strings of the version resource of a PE (Portable Executable) image: PE/COFF
// headers, the section table, the resource directory's RT_VERSION entry and the
// VS_VERSIONINFO block tree. Every read is bounds-checked; malformed input gives
// nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenlet::windows::linux_layer {

// The bytes of the first RT_VERSION resource (first name, first language), or nothing.
std::optional<std::span<const std::byte>> FindVersionResource(std::span<const std::byte> image);

// The text of \StringFileInfo\<table>\<key> in a VS_VERSIONINFO block, up to its NUL.
// Keys compare without regard to ASCII case. Nothing when a level is missing.
std::optional<std::u16string> FindVersionString(std::span<const std::byte> versionInfo,
                                                std::u16string_view table, std::u16string_view key);

// "\StringFileInfo\040904E4\FileVersion" of a PE image.
std::optional<std::u16string> PeFileVersion(std::span<const std::byte> image);

}  // namespace quenlet::windows::linux_layer
