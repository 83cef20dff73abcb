// The ustar header block: see tar_header.h.
#include "stowage/tar_header.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quenlet::stowage {

namespace {

std::span<std::byte> Field(TarBlock& block, std::size_t offset, std::size_t size) {
    return std::span<std::byte>(block).subspan(offset, size);
}

// Copies up to field.size() bytes of text; the rest of the field stays as it is.
void CopyText(std::span<std::byte> field, std::string_view text) {
    const std::size_t n = std::min(field.size(), text.size());
    std::memcpy(field.data(), text.data(), n);
}

// Length of the NUL-terminated (or full) text in a field.
std::size_t TextLength(std::span<const std::byte> field) {
    auto nul = std::find(field.begin(), field.end(), std::byte{0});
    return static_cast<std::size_t>(nul - field.begin());
}

// Places the name in the name field, or splits it into prefix and last component.
bool PlaceName(TarBlock& block, std::string_view name, std::size_t givenLength) {
    using namespace tarfield;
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
    for (std::size_t i = digits; i-- > 0;) {
        field[i] = static_cast<std::byte>('0' + (v & 7));
        v >>= 3;
    }
    field[digits] = std::byte{0};
    return true;
}

TarHeaderStatus StartTarHeader(const TarCommonFields& fields, TarBlock& block) {
    using namespace tarfield;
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
        case TarType::PaxHeader:
            if (!StowageStoreOctal(nullptr, Field(block, kSize, kNumberSize), size)) {
                if (size < 0) return TarHeaderStatus::OctalTooLong;
                StowageStoreBase256(Field(block, kSize, kNumberSize), static_cast<std::uint64_t>(size));
            }
            break;
        case TarType::Directory: {
            auto name = Field(block, kName, kNameSize);
            const std::size_t length = TextLength(name);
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
    block[kType] = static_cast<std::byte>(type);
    StowageStoreOctal(nullptr, Field(block, kChecksum, 7), TarHeaderChecksum(block));
    block[kChecksum + 7] = std::byte{' '};
    return TarHeaderStatus::Ok;
}

void StowageStoreBase256(std::span<std::byte> field, std::uint64_t value) {
    for (std::size_t i = field.size(); i-- > 1;) {
        field[i] = static_cast<std::byte>(value & 0xFF);
        value >>= 8;
    }
    field[0] = std::byte{0x80};
}

std::string TarPaxRecord(std::string_view key, std::string_view value) {
    const std::size_t body = 1 + key.size() + 1 + value.size() + 1;  // " KEY=VALUE\n"
    std::size_t length = body + 1;
    while (std::to_string(length).size() + body != length) length = std::to_string(length).size() + body;
    return std::to_string(length) + " " + std::string(key) + "=" + std::string(value) + "\n";
}

TarHeaderStatus BuildTarHeaders(const TarCommonFields& fields, TarType type, std::int64_t size,
                                std::string_view linkTarget, TarDevice device, TarHeaders& out) {
    out.pax.clear();
    TarHeaderStatus status = StartTarHeader(fields, out.header);
    if (status == TarHeaderStatus::Ok) status = FinishTarHeader(out.header, type, size, linkTarget, device);
    const bool longName = status == TarHeaderStatus::NameTooLong;
    const bool longLink = status == TarHeaderStatus::LinkTooLong;
    if (!longName && !longLink) return status;

    // The name does not fit ustar (or a directory's has no room for its "/"), or the link target
    // does not: pax records carry them whole, and the ustar fields keep what fits.
    std::string records;
    TarCommonFields cut = fields;
    if (longName) {
        std::string path(fields.name);
        if (type == TarType::Directory) path += '/';
        records += TarPaxRecord("path", path);
        cut.name = fields.name.substr(0, std::min(fields.name.size(), tarfield::kNameSize - 1));
        cut.givenLength = cut.name.size();
    }
    status = StartTarHeader(cut, out.header);
    if (status != TarHeaderStatus::Ok) return status;
    status = FinishTarHeader(out.header, type, size, linkTarget, device);
    if (status == TarHeaderStatus::LinkTooLong) {
        records += TarPaxRecord("linkpath", linkTarget);
        StartTarHeader(cut, out.header);
        status = FinishTarHeader(out.header, type, size, linkTarget.substr(0, tarfield::kLinkNameSize), device);
    }
    if (status != TarHeaderStatus::Ok) return status;

    TarCommonFields paxFields = fields;
    paxFields.name = "././@PaxHeader";
    paxFields.givenLength = paxFields.name.size();
    paxFields.mode = 0644;
    TarBlock paxHeader{};
    status = StartTarHeader(paxFields, paxHeader);
    if (status == TarHeaderStatus::Ok) {
        status = FinishTarHeader(paxHeader, TarType::PaxHeader, static_cast<std::int64_t>(records.size()), {});
    }
    if (status != TarHeaderStatus::Ok) return status;
    const std::size_t blocks = (records.size() + kTarBlockSize - 1) / kTarBlockSize;
    out.pax.assign((1 + blocks) * kTarBlockSize, std::byte{0});
    std::memcpy(out.pax.data(), paxHeader.data(), kTarBlockSize);
    std::memcpy(out.pax.data() + kTarBlockSize, records.data(), records.size());
    return TarHeaderStatus::Ok;
}

unsigned TarHeaderChecksum(const TarBlock& block) {
    using namespace tarfield;
    // Every byte, then the checksum field's own bytes exchanged for spaces: a plain sum that the
    // compiler turns into vector code.
    unsigned sum = 0;
    for (const std::byte b : block) sum += std::to_integer<unsigned>(b);
    for (std::size_t i = kChecksum; i < kChecksum + kChecksumSize; ++i) {
        sum += unsigned{' '} - std::to_integer<unsigned>(block[i]);
    }
    return sum;
}

}  // namespace quenlet::stowage
