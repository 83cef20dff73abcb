// The ZIP member headers: see zip_header.h.
#include "stowage/zip_header.h"

namespace quenlet {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

template <std::size_t N>
void Put(std::array<std::byte, N>& header, std::size_t offset, std::size_t size, std::uint32_t value) {
    StowageStoreLE(std::span<std::byte>(header).subspan(offset, size), value);
}

// The run of fields that both headers hold in the same order, from "version
// needed to extract" to the name length: 26 bytes starting at `at`.
template <std::size_t N>
void PutMemberFields(std::array<std::byte, N>& header, std::size_t at, const ZipMemberFields& f) {
    Put(header, at + 0, 2, f.versionNeeded);
    Put(header, at + 2, 2, 0);  // flags
    Put(header, at + 4, 2, f.method);
    Put(header, at + 6, 2, f.dosTime);
    Put(header, at + 8, 2, f.dosDate);
    Put(header, at + 10, 4, f.crc32);
    Put(header, at + 14, 4, f.compressedSize);
    Put(header, at + 18, 4, f.uncompressedSize);
    Put(header, at + 22, 2, f.nameLength);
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
    PutMemberFields(h, 4, f);
    Put(h, 28, 2, 0);  // extra field length
    return h;
}

ZipCentralHeader BuildZipCentralHeader(const ZipMemberFields& f) {
    ZipCentralHeader h{};
    Put(h, 0, 4, kCentralSignature);
    Put(h, 4, 2, 0);  // version made by
    PutMemberFields(h, 6, f);
    // extra length, comment length, disk number and internal attributes stay zero
    Put(h, 38, 4, f.externalAttributes);
    Put(h, 42, 4, f.localHeaderOffset);
    return h;
}

ZipEndRecord BuildZipEndRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                               std::uint16_t commentLength) {
    ZipEndRecord r{};
    Put(r, 0, 4, kEndSignature);
    // disk numbers (4 and 6) stay zero
    Put(r, 8, 2, entries);
    Put(r, 10, 2, entries);
    Put(r, 12, 4, directorySize);
    Put(r, 16, 4, directoryOffset);
    Put(r, 20, 2, commentLength);
    return r;
}

}  // namespace quenlet
