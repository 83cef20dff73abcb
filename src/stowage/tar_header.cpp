// The ustar header block: see tar_header.h.
#include "stowage/tar_header.h"

#include <algorithm>
#include <cstring>

namespace quenlet::stowage {

namespace {

// Every caller passes an offset and width from tarfield, all of which lie inside the 512-byte
// block, so the span writes straight into the header.
std::span<std::byte> Field(TarBlock& block, std::size_t offset, std::size_t size) {
    return std::span<std::byte>(block).subspan(offset, size);
}

// Copies up to field.size() bytes of text; the rest of the field stays as it is.
void CopyText(std::span<std::byte> field, std::string_view text) {
    // Text longer than the field is cut to the field's width, and text exactly that wide gets no
    // NUL; shorter text ends on the zeros that StartTarHeader put there.
    const std::size_t n = std::min(field.size(), text.size());
    std::memcpy(field.data(), text.data(), n);
}

// Length of the NUL-terminated (or full) text in a field.
std::size_t TextLength(std::span<const std::byte> field) {
    // When the field holds no NUL, find returns end, so the result is the full field width.
    auto nul = std::find(field.begin(), field.end(), std::byte{0});
    return static_cast<std::size_t>(nul - field.begin());
}

// Places the name in the name field, or splits it into prefix and last component.
bool PlaceName(TarBlock& block, std::string_view name, std::size_t givenLength) {
    using namespace tarfield;
    // The check uses the length before normalisation, so a name over 255 bytes is refused even if
    // stripping would have shortened it.
    if (givenLength > kTarMaxNameLength) return false;
    if (givenLength <= kNameSize) {
        CopyText(Field(block, kName, kNameSize), name);
        return true;
    }
    // The last slash, not counting one in the first position.
    const std::size_t slash = name.size() > 1 ? name.rfind('/') : std::string_view::npos;
    if (slash == std::string_view::npos || slash == 0) return false;
    const std::string_view prefix = name.substr(0, slash);
    const std::string_view last = name.substr(slash + 1);
    // For example, a 100-byte directory path followed by a 120-byte file name fails here because
    // the last component exceeds 100 bytes.
    if (prefix.size() > kPrefixSize || last.size() > kNameSize) return false;
    CopyText(Field(block, kPrefix, kPrefixSize), prefix);
    CopyText(Field(block, kName, kNameSize), last);
    return true;
}

}  // namespace

const char* TarHeaderMessage(TarHeaderStatus status) {
    switch (status) {
        case TarHeaderStatus::Ok:
            return "";
        case TarHeaderStatus::NameTooLong:
            return "filename too long";
        case TarHeaderStatus::OctalTooLong:
            return "failed to store integer value: octal too long";
        case TarHeaderStatus::LinkTooLong:
            return "link target too long";
    }
    // This return is reached only for a value outside the enum.
    return "";
}

bool StowageStoreOctal(Tcl_Interp* interp, std::span<std::byte> field, std::int64_t value) {
    const std::size_t digits = field.size() - 1;
    // A field of w bytes holds w - 1 digits, i.e. values below 8^(w - 1).
    const bool fits =
        value >= 0 && (digits >= 21 || (static_cast<std::uint64_t>(value) >> (3 * digits)) == 0);
    if (!fits) {
        if (interp) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj(TarHeaderMessage(TarHeaderStatus::OctalTooLong), -1));
        }
        return false;
    }
    std::uint64_t v = static_cast<std::uint64_t>(value);
    // Digits are written from the last one backwards, so leading zeros fill the front. For
    // example, mode 420 in an 8-byte field becomes "0000644" followed by a NUL.
    for (std::size_t i = digits; i-- > 0;) {
        field[i] = static_cast<std::byte>('0' + (v & 7));
        v >>= 3;
    }
    field[digits] = std::byte{0};
    return true;
}

TarHeaderStatus StartTarHeader(const TarCommonFields& fields, TarBlock& block) {
    using namespace tarfield;
    // Zeroing first leaves every text field NUL-padded and the device fields empty for types that
    // never set them.
    block.fill(std::byte{0});
    if (!PlaceName(block, fields.name, fields.givenLength)) return TarHeaderStatus::NameTooLong;
    const bool numbersFit = StowageStoreOctal(nullptr, Field(block, kMode, kIdSize), fields.mode) &&
                            StowageStoreOctal(nullptr, Field(block, kUid, kIdSize), fields.uid) &&
                            StowageStoreOctal(nullptr, Field(block, kGid, kIdSize), fields.gid) &&
                            StowageStoreOctal(nullptr, Field(block, kSize, kNumberSize), 0) &&
                            StowageStoreOctal(nullptr, Field(block, kMtime, kNumberSize), fields.mtime);
    if (!numbersFit) return TarHeaderStatus::OctalTooLong;
    CopyText(Field(block, kMagic, 6), std::string_view("ustar\0", 6));
    CopyText(Field(block, kVersion, 2), "  ");
    CopyText(Field(block, kUname, kOwnerNameSize), fields.uname);
    CopyText(Field(block, kGname, kOwnerNameSize), fields.gname);
    return TarHeaderStatus::Ok;
}

TarHeaderStatus FinishTarHeader(TarBlock& block, TarType type, std::int64_t size,
                                std::string_view linkTarget, TarDevice device) {
    using namespace tarfield;
    switch (type) {
        case TarType::Regular:
            if (!StowageStoreOctal(nullptr, Field(block, kSize, kNumberSize), size)) {
                return TarHeaderStatus::OctalTooLong;
            }
            break;
        case TarType::Directory: {
            auto name = Field(block, kName, kNameSize);
            const std::size_t length = TextLength(name);
            // A name field already full leaves no byte for the slash. After a split, the slash
            // follows the last component.
            if (length == kNameSize) return TarHeaderStatus::NameTooLong;
            name[length] = std::byte{'/'};
            break;
        }
        case TarType::SymbolicLink:
            if (linkTarget.size() > kLinkNameSize) return TarHeaderStatus::LinkTooLong;
            CopyText(Field(block, kLinkName, kLinkNameSize), linkTarget);
            break;
        case TarType::CharacterDevice:
        case TarType::BlockDevice:
            if (!StowageStoreOctal(nullptr, Field(block, kDevMajor, kDeviceSize), device.major) ||
                !StowageStoreOctal(nullptr, Field(block, kDevMinor, kDeviceSize), device.minor)) {
                return TarHeaderStatus::OctalTooLong;
            }
            break;
        case TarType::Fifo:
        case TarType::Special:
            break;
    }
    // The type byte is set before the checksum is computed because the checksum covers it. Special
    // writes '\0', so that byte stays zero.
    block[kType] = static_cast<std::byte>(type);
    // The checksum is six digits and a NUL in seven bytes, followed by a space. The result is not
    // checked because the largest sum, 512 × 255 = 130560, is below 8^6.
    StowageStoreOctal(nullptr, Field(block, kChecksum, 7), TarHeaderChecksum(block));
    block[kChecksum + 7] = std::byte{' '};
    return TarHeaderStatus::Ok;
}

unsigned TarHeaderChecksum(const TarBlock& block) {
    using namespace tarfield;
    // Every byte, then the checksum field's own bytes exchanged for spaces: a plain sum that the
    // compiler turns into vector code.
    unsigned sum = 0;
    for (const std::byte b : block) sum += std::to_integer<unsigned>(b);
    // Adding ' ' minus each stored byte swaps that byte for a space; unsigned wrap-around cancels
    // out. A zeroed field adds 8 × 32 = 256.
    for (std::size_t i = kChecksum; i < kChecksum + kChecksumSize; ++i) {
        sum += unsigned{' '} - std::to_integer<unsigned>(block[i]);
    }
    return sum;
}

}  // namespace quenlet::stowage
