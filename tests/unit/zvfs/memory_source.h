// An archive held in memory, for the reader tests.
#pragma once

#include <cstring>
#include <vector>

#include "zvfs/zip_directory.h"

namespace zvfs_test {

class MemorySource : public quenlet::zvfs::ByteSource {
public:
    explicit MemorySource(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
        // Compares offset first and then out.size() against the remaining bytes, so offset + size
        // is never computed; e.g. with 10 bytes, offset 8 and 3 wanted, 3 > 2 fails.
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
        // An empty span skips memcpy, so reading zero bytes at offset == Size() succeeds.
        if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }

private:
    std::vector<std::byte> bytes_;
};

}  // namespace zvfs_test
