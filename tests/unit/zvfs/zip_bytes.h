// Builds ZIP records byte by byte for the parser tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvfs_test {

// Appends little-endian integers and raw text bytes to a buffer; each method returns the writer so
// records chain in one expression.
struct ByteWriter {
    std::vector<std::byte> bytes;

    ByteWriter& U16(std::uint32_t v) {
        // Keeps only the low 16 bits, low byte first: 0x12345 is written as 0x45, 0x23.
        for (int i = 0; i < 2; ++i) bytes.push_back(std::byte(v >> (8 * i)));
        return *this;
    }
    ByteWriter& U32(std::uint64_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::byte(v >> (8 * i)));
        return *this;
    }
    ByteWriter& U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(std::byte(v >> (8 * i)));
        return *this;
    }
    ByteWriter& Text(const std::string& s) {
        for (char c : s) bytes.push_back(std::byte(static_cast<unsigned char>(c)));
        return *this;
    }
    std::size_t Size() const { return bytes.size(); }
};

struct CentralFields {
    std::string name{};
    std::uint32_t crc = 0;
    std::uint32_t csize = 0;
    std::uint32_t usize = 0;
    std::uint32_t offset = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::string extra{};
    std::string comment{};
};

// Lays out a central directory header: version made by and version needed are both 20, the disk
// number and internal and external attributes are zero, and the variable-length fields follow in
// name, extra, comment order.
inline void CentralHeader(ByteWriter& w, const CentralFields& f) {
    w.U32(0x02014b50).U16(20).U16(20).U16(f.flags).U16(f.method).U16(f.time).U16(f.date);
    w.U32(f.crc).U32(f.csize).U32(f.usize);
    w.U16(f.name.size()).U16(f.extra.size()).U16(f.comment.size());
    w.U16(0).U16(0).U32(0).U32(f.offset);
    w.Text(f.name).Text(f.extra).Text(f.comment);
}

inline void EndRecord(ByteWriter& w, std::uint32_t entries, std::uint32_t cdSize, std::uint32_t cdOffset,
                      const std::string& comment = "") {
    // Single-disk end record: both disk numbers are zero and the entry count is written twice, for
    // this disk and in total.
    w.U32(0x06054b50).U16(0).U16(0).U16(entries).U16(entries).U32(cdSize).U32(cdOffset);
    w.U16(comment.size()).Text(comment);
}

inline std::string Le64(std::uint64_t v) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

inline std::string Zip64Extra(const std::string& values) {
    std::string s;
    s.push_back(1);
    s.push_back(0);
    // Only one length byte is set, so the field is right only for values under 256 bytes; e.g. one
    // Le64 value gives length 8.
    s.push_back(static_cast<char>(values.size()));
    s.push_back(0);
    return s + values;
}

}  // namespace zvfs_test
