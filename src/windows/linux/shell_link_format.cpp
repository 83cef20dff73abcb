/*
 * Turns ShellLinkFields into the bytes of a .lnk file. ByteWriter appends little-endian values to
 * one growing buffer. BuildShellLink writes the fixed header, a LinkInfo when there is a target,
 * one StringData entry per non-empty string and the terminal block. The header's flags and the
 * presence of each part are both decided by whether the same fields are empty, which keeps them in
 * agreement.
 */
#include "windows/linux/shell_link_format.h"

#include "windows/linux/ansi_text.h"

namespace quenlet::windows::linux_layer {
namespace {

// LinkInfoFlags: the link carries a VolumeID and a LocalBasePath.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
// Seven 32-bit header fields give 28 bytes (0x1C); the Unicode header's two extra offsets make
// nine, 36 bytes (0x24).
constexpr std::uint32_t kLinkInfoHeaderAnsi = 0x1C;
constexpr std::uint32_t kLinkInfoHeaderUnicode = 0x24;  // adds the two Unicode offsets
constexpr std::uint32_t kDriveFixed = 3;
// Four 32-bit fields: size, drive type, serial number and label offset.
constexpr std::uint32_t kVolumeIdHeader = 0x10;

class ByteWriter {
public:
    std::size_t size() const { return bytes_.size(); }
    void U8(std::uint8_t v) { bytes_.push_back(static_cast<std::byte>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, std::byte{0}); }
    void Bytes(const std::string& s) {
        for (char c : s) U8(static_cast<std::uint8_t>(c));
    }
    void Units(const std::u16string& s) {
        for (char16_t c : s) U16(c);
    }
    void Append(const std::vector<std::byte>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    // Overwrites four bytes already written; offset + 3 must lie inside the buffer.
    void PutU32At(std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::byte>(v >> (8 * i));
    }
    // Hands the buffer to the caller by moving it out.
    std::vector<std::byte> Take() { return std::move(bytes_); }

private:
    std::vector<std::byte> bytes_;
};

// Each bit is set exactly when its field is non-empty, matching the parts BuildShellLink and
// WriteString write.
std::uint32_t Flags(const ShellLinkFields& f) {
    std::uint32_t flags = 0;
    if (!f.target.empty()) flags |= kHasLinkInfo;
    if (!f.description.empty()) flags |= kHasName;
    if (!f.workingDirectory.empty()) flags |= kHasWorkingDir;
    if (!f.arguments.empty()) flags |= kHasArguments;
    if (!f.iconLocation.empty()) flags |= kHasIconLocation;
    if (f.unicode) flags |= kIsUnicode;
    return flags;
}

// Writes 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10 = 76 bytes, which equals kHeaderSize.
void WriteHeader(ByteWriter& out, const ShellLinkFields& f) {
    out.U32(kHeaderSize);
    for (std::uint8_t b : kLinkClsid) out.U8(b);
    out.U32(Flags(f));
    out.U32(0);     // FileAttributes
    out.Zeros(24);  // CreationTime, AccessTime, WriteTime
    out.U32(0);     // FileSize
    out.U32(static_cast<std::uint32_t>(f.iconIndex));
    out.U32(f.showCommand);
    out.U16(0);     // HotKey
    out.Zeros(10);  // Reserved1, Reserved2, Reserved3
}

// VolumeID of a fixed drive without serial number or label.
std::vector<std::byte> VolumeId() {
    ByteWriter v;
    // The size is 17: the 16-byte header plus the label's single NUL byte.
    v.U32(kVolumeIdHeader + 1);
    v.U32(kDriveFixed);
    v.U32(0);                // DriveSerialNumber
    v.U32(kVolumeIdHeader);  // VolumeLabelOffset: the empty label right after
    v.U8(0);
    return v.Take();
}

// Offsets are relative to the start of the LinkInfo. For a Unicode link to u"C:\a": header 36,
// volume at 36, base path at 53 (after 17 bytes), suffix at 58, Unicode path at 59, Unicode suffix
// at 69, total 71.
void WriteLinkInfo(ByteWriter& out, const ShellLinkFields& f) {
    const std::size_t start = out.size();
    const std::uint32_t headerSize = f.unicode ? kLinkInfoHeaderUnicode : kLinkInfoHeaderAnsi;
    const std::vector<std::byte> volume = VolumeId();
    const std::string ansiPath = Utf16ToCp1252(f.target);

    const std::uint32_t volumeOffset = headerSize;
    const std::uint32_t basePathOffset = volumeOffset + static_cast<std::uint32_t>(volume.size());
    // Uses the size of the converted ANSI path rather than the UTF-16 length, so the offsets match
    // the bytes written by Bytes.
    const std::uint32_t suffixOffset = basePathOffset + static_cast<std::uint32_t>(ansiPath.size() + 1);
    const std::uint32_t basePathUnicodeOffset = suffixOffset + 1;
    const std::uint32_t suffixUnicodeOffset =
        basePathUnicodeOffset + static_cast<std::uint32_t>(2 * (f.target.size() + 1));

    out.U32(0);  // LinkInfoSize, filled in below
    out.U32(headerSize);
    out.U32(kVolumeIdAndLocalBasePath);
    out.U32(volumeOffset);
    out.U32(basePathOffset);
    out.U32(0);  // CommonNetworkRelativeLinkOffset
    out.U32(suffixOffset);
    if (f.unicode) {
        out.U32(basePathUnicodeOffset);
        out.U32(suffixUnicodeOffset);
    }
    out.Append(volume);
    out.Bytes(ansiPath);
    out.U8(0);
    out.U8(0);  // CommonPathSuffix: empty
    if (f.unicode) {
        out.Units(f.target);
        out.U16(0);
        out.U16(0);  // CommonPathSuffixUnicode: empty
    }
    // Back-patches LinkInfoSize now that everything after start has been appended.
    out.PutU32At(start, static_cast<std::uint32_t>(out.size() - start));
}

// One StringData entry: a character count and the characters, without terminator.
void WriteString(ByteWriter& out, const ShellLinkFields& f, const std::u16string& text) {
    // Empty strings are skipped, matching the flags that Flags leaves clear.
    if (text.empty()) return;
    if (f.unicode) {
        // The count is in UTF-16 units for a Unicode link and in converted bytes for an ANSI one.
        out.U16(static_cast<std::uint16_t>(text.size()));
        out.Units(text);
    } else {
        const std::string bytes = Utf16ToCp1252(text);
        out.U16(static_cast<std::uint16_t>(bytes.size()));
        out.Bytes(bytes);
    }
}

}  // namespace

std::vector<std::byte> BuildShellLink(const ShellLinkFields& f) {
    ByteWriter out;
    WriteHeader(out, f);
    // LinkInfo is written only with a target, in step with kHasLinkInfo.
    if (!f.target.empty()) WriteLinkInfo(out, f);
    // StringData in the format's order: name, relative path (not written), working
    // directory, arguments, icon location.
    WriteString(out, f, f.description);
    WriteString(out, f, f.workingDirectory);
    WriteString(out, f, f.arguments);
    WriteString(out, f, f.iconLocation);
    // A lone zero 32-bit value, so the file carries no extra data blocks.
    out.U32(0);  // TerminalBlock of the ExtraData
    return out.Take();
}

}  // namespace quenlet::windows::linux_layer
