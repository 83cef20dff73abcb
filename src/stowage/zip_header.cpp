// The ZIP member headers: see zip_header.h.
#include "stowage/zip_header.h"

namespace quenlet {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint16_t kVersionNeeded = 20;  // deflate
constexpr std::uint16_t kMethodDeflate = 8;

template <std::size_t N>
void Put(std::array<std::byte, N>& header, std::size_t offset, std::size_t size, std::uint32_t value) {
    StowageStoreLE(std::span<std::byte>(header).subspan(offset, size), value);
}

}  // namespace

void StowageStoreLE(std::span<std::byte> field, std::uint32_t value) {
    for (std::byte& b : field) {
        b = static_cast<std::byte>(value & 0xFF);
        value >>= 8;
    }
}

ZipLocalHeader BuildZipLocalHeader(const ZipMemberFields& f) {
    ZipLocalHeader h{};
    Put(h, 0, 4, kLocalSignature);
    Put(h, 4, 2, kVersionNeeded);
    Put(h, 6, 2, 0);  // flags
    Put(h, 8, 2, kMethodDeflate);
    Put(h, 10, 2, f.dosTime);
    Put(h, 12, 2, f.dosDate);
    Put(h, 14, 4, f.crc32);
    Put(h, 18, 4, f.compressedSize);
    Put(h, 22, 4, f.uncompressedSize);
    Put(h, 26, 2, f.nameLength);
    Put(h, 28, 2, 0);  // extra field length
    return h;
}

ZipCentralHeader BuildZipCentralHeader(const ZipMemberFields& f) {
    ZipCentralHeader h{};
    Put(h, 0, 4, kCentralSignature);
    Put(h, 4, 2, 0);  // version made by
    Put(h, 6, 2, kVersionNeeded);
    Put(h, 8, 2, 0);  // flags
    Put(h, 10, 2, kMethodDeflate);
    Put(h, 12, 2, f.dosTime);
    Put(h, 14, 2, f.dosDate);
    Put(h, 16, 4, f.crc32);
    Put(h, 20, 4, f.compressedSize);
    Put(h, 24, 4, f.uncompressedSize);
    Put(h, 28, 2, f.nameLength);
    // extra length, comment length, disk number, internal and external
    // attributes stay zero
    Put(h, 42, 4, f.localHeaderOffset);
    return h;
}

}  // namespace quenlet
