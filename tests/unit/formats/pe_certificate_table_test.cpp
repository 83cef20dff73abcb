/*
 * Tests FindTrailingCertificateTable. It follows the MZ header, the PE signature and the optional
 * header to the security data directory through a ReadAt callback, and it accepts the table only
 * when the table ends exactly at the end of the file. Forge writes a minimal image whose fields
 * can each be set. Find wraps a byte vector as a bounds-checked ReadAt. Cases cover both
 * optional-header magics, the smallest table, broken header chains or entries, and a reader that
 * always fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/pe/certificate_table.h"

namespace {

using namespace quenlet::pe;

// Writes little-endian, as do Put32 and the fields Build fills.
void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A forged PE file: MS-DOS header, "PE\0\0" at `peAt`, a COFF header, an optional header of
// the given magic with 16 data directories, the security entry (offset, size), and the file
// grown to `fileSize` bytes.
struct Forge {
    // By default a 1024-byte table sits at 3072 in a 4096-byte file, so it ends the file.
    std::uint16_t magic = kMagicPe32;
    std::uint32_t peAt = 0x80;
    std::uint32_t fileSize = 4096;
    std::uint32_t tableOffset = 3072;
    std::uint32_t tableSize = 1024;
    std::uint32_t directoryCount = 16;
    std::int32_t optionalSizeChange = 0;

    // Headers are written only if they fit. The buffer is at least 512 bytes for the MZ header and
    // is then resized to fileSize, so a small fileSize cuts the headers short.
    std::vector<unsigned char> Build() const {
        const bool plus = magic == kMagicPe32Plus;
        const std::size_t directoriesAt = plus ? kDirectoriesAtPe32Plus : kDirectoriesAtPe32;
        const std::size_t optionalSize = directoriesAt + 16 * kDirectoryEntrySize + optionalSizeChange;
        // Filling with 0xcc keeps unwritten bytes from reading as zero.
        std::vector<unsigned char> b(std::max<std::size_t>(fileSize, 512), 0xcc);
        std::memset(b.data(), 0, 512);
        b[0] = 'M';
        b[1] = 'Z';
        Put32(b, kNewHeaderPointerAt, peAt);
        if (peAt + 4 + kCoffHeaderSize + optionalSize <= b.size()) {
            std::memcpy(b.data() + peAt, "PE\0\0", 4);
            Put16(b, peAt + 4, plus ? 0x8664 : 0x14c);
            Put16(b, peAt + 4 + kOptionalHeaderSizeAt, static_cast<std::uint16_t>(optionalSize));
            const std::size_t optionalAt = peAt + 4 + kCoffHeaderSize;
            Put16(b, optionalAt, magic);
            Put32(b, optionalAt + (plus ? kDirectoryCountAtPe32Plus : kDirectoryCountAtPe32), directoryCount);
            const std::size_t entryAt = optionalAt + directoriesAt + kSecurityDirectory * kDirectoryEntrySize;
            Put32(b, entryAt, tableOffset);
            Put32(b, entryAt + 4, tableSize);
        }
        b.resize(fileSize);
        return b;
    }
};

std::optional<CertificateTable> Find(const std::vector<unsigned char>& file) {
    const ReadAt read = [&](std::uint64_t offset, std::span<unsigned char> out) {
        // Refuses a read that starts past the end or would run past it. It subtracts rather than
        // adding offset and size, so the check cannot overflow.
        if (offset > file.size() || file.size() - offset < out.size()) return false;
        std::memcpy(out.data(), file.data() + offset, out.size());
        return true;
    };
    return FindTrailingCertificateTable(read, file.size());
}

TEST(PeCertificateTable, FoundWhenItEndsTheFile) {
    for (const std::uint16_t magic : {kMagicPe32, kMagicPe32Plus}) {
        Forge forge;
        forge.magic = magic;
        const auto table = Find(forge.Build());
        ASSERT_TRUE(table) << std::hex << magic;
        EXPECT_EQ(table->offset, 3072u);
        EXPECT_EQ(table->size, 1024u);
    }
    // The smallest table: one certificate header.
    Forge small;
    // 4088 + 8 = 4096, so an 8-byte table still ends the file.
    small.tableOffset = 4088;
    small.tableSize = 8;
    const auto table = Find(small.Build());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->offset, 4088u);
}

TEST(PeCertificateTable, NothingForOtherFiles) {
    struct Case {
        const char* what;
        std::vector<unsigned char> file;
    };
    auto with = [](auto change) {
        Forge forge;
        change(forge);
        return forge.Build();
    };
    auto patched = [](std::size_t at, const char* bytes, std::size_t n) {
        auto file = Forge{}.Build();
        std::memcpy(file.data() + at, bytes, n);
        return file;
    };
    const std::size_t optionalAt = 0x80 + 4 + kCoffHeaderSize;
    // Both wrap cases sum to 0x1_0000_1000, which is 4096 in 32 bits and equals the file size. For
    // example, 8192 + (0xffffffff - 4095) = 0x1_0000_1000. The header case also ends at 4096 but
    // overlaps the headers. With peAt 4090 the file is too small for the headers, so Build leaves
    // out the signature.
    const Case cases[] = {
        {"not MZ", patched(0, "ZM", 2)},
        {"no PE signature", patched(0x80, "PE\0\1", 4)},
        {"ROM image magic", patched(optionalAt, "\x07\x01", 2)},
        {"no security entry", with([](Forge& f) { f.tableOffset = 0; f.tableSize = 0; })},
        {"table not at the end", with([](Forge& f) { f.tableSize = 512; })},
        {"table past the end", with([](Forge& f) { f.tableSize = 2048; })},
        {"table offset past the end", with([](Forge& f) { f.tableOffset = 8192; f.tableSize = 0xffffffffu - 4095; })},
        {"offset + size wrapping 32 bits", with([](Forge& f) { f.tableOffset = 0xfffff000u; f.tableSize = 0x2000; })},
        {"table shorter than a certificate header", with([](Forge& f) { f.tableOffset = 4092; f.tableSize = 4; })},
        {"table over the headers", with([](Forge& f) { f.tableOffset = 0x100; f.tableSize = 4096 - 0x100; })},
        {"too few data directories", with([](Forge& f) { f.directoryCount = 4; })},
        {"optional header too short for the entry",
         with([](Forge& f) { f.optionalSizeChange = -static_cast<std::int32_t>(12 * kDirectoryEntrySize); })},
        {"e_lfanew past the end", with([](Forge& f) { f.peAt = 0xfffffff0u; })},
        {"e_lfanew near the end", with([](Forge& f) { f.peAt = 4090; })},
        {"headers cut short", [] { auto file = Forge{}.Build(); file.resize(0x80 + 30); return file; }()},
        {"a bare MZ", std::vector<unsigned char>{'M', 'Z'}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Find(c.file)) << c.what;
    }
}

TEST(PeCertificateTable, ReadFailuresGiveNothing) {
    const auto file = Forge{}.Build();
    int reads = 0;
    // Every read fails, and a count of exactly one shows the search stops at the first failure.
    const ReadAt failing = [&](std::uint64_t, std::span<unsigned char>) {
        ++reads;
        return false;
    };
    EXPECT_FALSE(FindTrailingCertificateTable(failing, file.size()));
    EXPECT_EQ(reads, 1);
}

}  // namespace
