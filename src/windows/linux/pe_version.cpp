/*
 * Finds the version resource of a PE image and reads one string from it. ReadLayout follows the MZ
 * header to the PE signature and the COFF and optional headers, yielding the section table and the
 * resource directory's RVA. BytesAtRva turns RVAs into file bytes, and DirectoryEntries walks the
 * type, name and language levels down to a data entry. ReadBlock and FindChild then descend the
 * VS_VERSIONINFO tree by key. Each read goes through Reader's checked accessors or follows a Has
 * check, so a malformed image fails with nullopt at the step that finds it.
 */
#include "windows/linux/pe_version.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quenlet::windows::linux_layer {
namespace {

// Optional-header magic numbers for PE32 and PE32+ images; they decide where the data directories
// start.
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
// Index of the resource entry in the optional header's data directory array, and RT_VERSION's
// numeric resource type.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
// Set in a directory entry's target when it points to a subdirectory; clear when it points to a
// data entry.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kSectionHeaderSize = 40;
// wType value of a VS_VERSIONINFO node whose value is text; its wValueLength then counts UTF-16
// units rather than bytes.
constexpr std::uint16_t kTextBlock = 1;

// Little-endian reads that fail instead of leaving the span.
struct Reader {
    std::span<const std::byte> bytes;

    // Written as size <= size - offset rather than offset + size <= size, so a huge offset cannot
    // wrap around and pass.
    bool Has(std::size_t offset, std::size_t size) const {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }
    // Byte at offset is the low half and the next byte the high half.
    std::optional<std::uint16_t> U16(std::size_t offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[offset]) |
                                          std::to_integer<unsigned>(bytes[offset + 1]) << 8);
    }
    // Built from two checked 16-bit reads, so it fails if any of the four bytes lies outside the
    // span.
    std::optional<std::uint32_t> U32(std::size_t offset) const {
        auto lo = U16(offset), hi = U16(offset + 2);
        if (!lo || !hi) return std::nullopt;
        return static_cast<std::uint32_t>(*lo) | static_cast<std::uint32_t>(*hi) << 16;
    }
};

// One section header: where the section sits in memory and where its data lies in the file.
struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// The file bytes of the section that holds rva, from rva to the end of its raw data.
std::optional<std::span<const std::byte>> BytesAtRva(const Reader& image,
                                                     const std::vector<Section>& sections,
                                                     std::uint32_t rva) {
    for (const Section& s : sections) {
        // The first section whose virtual start is at or below rva and whose raw data covers it
        // wins. For example, a section at VA 0x3000 with rawOffset 0x1000 and rawSize 0x200 maps
        // rva 0x3050 to file offset 0x1050, giving bytes up to 0x1200.
        if (rva < s.virtualAddress) continue;
        std::uint64_t delta = rva - s.virtualAddress;
        // Coverage is judged by the raw size, not the virtual size, so an rva in the zero-filled
        // tail of a section is not found.
        if (delta >= s.rawSize) continue;
        std::uint64_t start = s.rawOffset + delta;
        // Computed in 64 bits so rawOffset plus rawSize cannot overflow, then clamped to the file
        // for truncated images.
        std::uint64_t end = static_cast<std::uint64_t>(s.rawOffset) + s.rawSize;
        if (end > image.bytes.size()) end = image.bytes.size();
        // A matching section whose data starts past the end of the file gives nothing rather than
        // trying later sections.
        if (start >= end) return std::nullopt;
        return image.bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    return std::nullopt;
}

// One 8-byte directory entry: the name or ID, and the offset of a subdirectory (high bit set) or
// of a data entry.
struct ResourceEntry {
    std::uint32_t name;
    std::uint32_t target;
};

// The entries of the resource directory at offset (relative to the resource section).
std::optional<std::vector<ResourceEntry>> DirectoryEntries(const Reader& resources, std::uint32_t offset) {
    // Offsets 12 and 14 of the 16-byte directory header hold the counts of named and ID entries.
    // Both kinds of entry follow the header as one array of 8-byte entries.
    auto named = resources.U16(offset + 12);
    auto ids = resources.U16(offset + 14);
    if (!named || !ids) return std::nullopt;
    std::vector<ResourceEntry> entries;
    std::size_t count = std::size_t{*named} + *ids;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = offset + 16 + 8 * i;
        auto name = resources.U32(at);
        auto target = resources.U32(at + 4);
        if (!name || !target) return std::nullopt;
        entries.push_back({*name, *target});
    }
    return entries;
}

struct PeLayout {
    std::vector<Section> sections;
    std::uint32_t resourceRva = 0;
};

// Returns nothing unless the image has an MZ header, a PE signature, a known optional-header
// magic, a resource data directory with a non-zero RVA and a readable section table.
std::optional<PeLayout> ReadLayout(const Reader& image) {
    if (!image.Has(0, 0x40) || image.bytes[0] != std::byte{'M'} || image.bytes[1] != std::byte{'Z'}) {
        return std::nullopt;
    }
    // Offset 0x3C of the MZ header holds the file offset of the PE signature.
    auto peOffset = image.U32(0x3C);
    if (!peOffset || !image.Has(*peOffset, 4)) return std::nullopt;
    const std::byte signature[4] = {std::byte{'P'}, std::byte{'E'}, std::byte{0}, std::byte{0}};
    for (int i = 0; i < 4; ++i) {
        if (image.bytes[*peOffset + i] != signature[i]) return std::nullopt;
    }
    const std::size_t coff = std::size_t{*peOffset} + 4;
    auto sectionCount = image.U16(coff + 2);
    // The COFF header holds the section count at offset 2 and the optional header's size at offset
    // 16. The optional header starts right after the COFF header's 20 bytes.
    auto optionalSize = image.U16(coff + 16);
    const std::size_t optional = coff + 20;
    auto magic = image.U16(optional);
    if (!sectionCount || !optionalSize || !magic) return std::nullopt;
    std::size_t countOffset = 0;
    // The data-directory count sits at 92 in a PE32 optional header and at 108 in a PE32+ one. The
    // 8-byte directories follow it.
    if (*magic == kPe32Magic) {
        countOffset = 92;
    } else if (*magic == kPe32PlusMagic) {
        countOffset = 108;
    } else {
        return std::nullopt;
    }
    auto directoryCount = image.U32(optional + countOffset);
    // For PE32 the resource entry is at optional + 92 + 4 + 16 = optional + 112. The optional
    // header must then be at least 120 bytes and hold more than two directories.
    const std::size_t resourceDirectory = optional + countOffset + 4 + 8 * kResourceDirectoryIndex;
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex ||
        resourceDirectory + 8 > optional + *optionalSize) {
        return std::nullopt;
    }
    PeLayout layout;
    auto resourceRva = image.U32(resourceDirectory);
    // An RVA of 0 means the image has no resources.
    if (!resourceRva || *resourceRva == 0) return std::nullopt;
    layout.resourceRva = *resourceRva;
    // The section table follows the optional header, using its declared size rather than the size
    // the magic implies.
    const std::size_t table = optional + *optionalSize;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        const std::size_t at = table + kSectionHeaderSize * i;
        auto virtualSize = image.U32(at + 8), virtualAddress = image.U32(at + 12);
        auto rawSize = image.U32(at + 16), rawOffset = image.U32(at + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return std::nullopt;
        layout.sections.push_back({*virtualAddress, *virtualSize, *rawSize, *rawOffset});
    }
    return layout;
}

// One node of the VS_VERSIONINFO tree: wLength, wValueLength, wType, szKey, Value and
// Children, each part starting on a 32-bit boundary.
struct VersionBlock {
    std::u16string key;
    std::span<const std::byte> value;
    std::size_t childrenStart = 0;  // offsets within the tree's bytes
    std::size_t end = 0;
};

// Rounds up to a multiple of 4, e.g. 38 to 40. Offsets are aligned relative to the start of the
// tree's bytes.
std::size_t Align4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

// Reads one node at offset. For a root whose key is "VS_VERSION_INFO" (15 units plus NUL, 32
// bytes), the key ends at 38, so the value starts at 40. A 52-byte binary value then puts the
// children at Align4(92) = 92.
std::optional<VersionBlock> ReadBlock(const Reader& tree, std::size_t offset) {
    auto length = tree.U16(offset);
    auto valueLength = tree.U16(offset + 2);
    auto type = tree.U16(offset + 4);
    // The 6-byte minimum covers the three header words. It also guarantees that FindChild advances
    // past each child, since end is at least offset + 6.
    if (!length || !valueLength || !type || *length < 6 || !tree.Has(offset, *length)) return std::nullopt;
    VersionBlock block;
    block.end = offset + *length;
    std::size_t at = offset + 6;
    for (;;) {
        if (at + 2 > block.end) return std::nullopt;
        // Safe to dereference: the loop stops before at + 2 exceeds block.end, and Has has already
        // placed block.end inside the span.
        char16_t unit = static_cast<char16_t>(*tree.U16(at));
        at += 2;
        if (unit == 0) break;
        block.key.push_back(unit);
    }
    std::size_t valueStart = Align4(at);
    // A value longer than the block is cut at the block's end rather than rejected.
    std::size_t valueBytes = *type == kTextBlock ? std::size_t{*valueLength} * 2 : *valueLength;
    if (valueStart > block.end) valueStart = block.end;
    if (valueBytes > block.end - valueStart) valueBytes = block.end - valueStart;
    block.value = tree.bytes.subspan(valueStart, valueBytes);
    block.childrenStart = std::min(Align4(valueStart + valueBytes), block.end);
    return block;
}

// Folds only ASCII A-Z (adding 32 gives a-z); other characters must match exactly.
bool SameKey(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Returns the first child whose key matches. A malformed child, or one that overruns its parent,
// ends the search with nothing even if a later sibling would match.
std::optional<VersionBlock> FindChild(const Reader& tree, const VersionBlock& parent,
                                      std::u16string_view key) {
    std::size_t at = parent.childrenStart;
    while (at < parent.end) {
        auto child = ReadBlock(tree, at);
        if (!child || child->end > parent.end) return std::nullopt;
        if (SameKey(child->key, key)) return child;
        // Siblings start on 4-byte boundaries after the previous sibling's end.
        at = Align4(child->end);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::span<const std::byte>> FindVersionResource(std::span<const std::byte> bytes) {
    const Reader image{bytes};
    auto layout = ReadLayout(image);
    if (!layout) return std::nullopt;
    auto section = BytesAtRva(image, layout->sections, layout->resourceRva);
    if (!section) return std::nullopt;
    const Reader resources{*section};

    // Three levels: type, name, language. Take RT_VERSION, then the first name and the
    // first language.
    auto types = DirectoryEntries(resources, 0);
    if (!types) return std::nullopt;
    std::optional<std::uint32_t> nameDirectory;
    for (const ResourceEntry& e : *types) {
        // Only ID entries with a subdirectory count. If several match, the last one in the array
        // is kept.
        if (e.name == kRtVersion && (e.target & kHighBit)) nameDirectory = e.target & ~kHighBit;
    }
    if (!nameDirectory) return std::nullopt;
    auto names = DirectoryEntries(resources, *nameDirectory);
    // The first name entry must lead to a language directory, and that directory's first entry
    // must be a data entry.
    if (!names || names->empty() || !((*names)[0].target & kHighBit)) return std::nullopt;
    auto languages = DirectoryEntries(resources, (*names)[0].target & ~kHighBit);
    if (!languages || languages->empty() || ((*languages)[0].target & kHighBit)) return std::nullopt;

    // A data entry's first field is an RVA in the image, not an offset in the resource section, so
    // it is mapped through the section table again.
    const std::uint32_t dataEntry = (*languages)[0].target;
    auto dataRva = resources.U32(dataEntry);
    auto dataSize = resources.U32(dataEntry + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    auto data = BytesAtRva(image, layout->sections, *dataRva);
    // The declared size must fit inside the section's file data; a larger size gives nothing
    // rather than a shortened span.
    if (!data || data->size() < *dataSize) return std::nullopt;
    return data->first(*dataSize);
}

std::optional<std::u16string> FindVersionString(std::span<const std::byte> versionInfo,
                                                std::u16string_view table, std::u16string_view key) {
    const Reader tree{versionInfo};
    auto root = ReadBlock(tree, 0);
    // The root key is compared exactly, while lower levels go through SameKey's case folding.
    if (!root || root->key != u"VS_VERSION_INFO") return std::nullopt;
    auto fileInfo = FindChild(tree, *root, u"StringFileInfo");
    if (!fileInfo) return std::nullopt;
    auto strings = FindChild(tree, *fileInfo, table);
    if (!strings) return std::nullopt;
    auto entry = FindChild(tree, *strings, key);
    if (!entry) return std::nullopt;
    std::u16string text;
    const Reader value{entry->value};
    // Stops at the first NUL or at the end of the value; an odd trailing byte is ignored.
    for (std::size_t at = 0; value.Has(at, 2); at += 2) {
        char16_t unit = static_cast<char16_t>(*value.U16(at));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// Looks up FileVersion in the fixed string table "040904E4" only; images whose strings sit under
// another table give nothing.
std::optional<std::u16string> PeFileVersion(std::span<const std::byte> image) {
    auto resource = FindVersionResource(image);
    if (!resource) return std::nullopt;
    return FindVersionString(*resource, u"040904E4", u"FileVersion");
}

}  // namespace quenlet::windows::linux_layer
