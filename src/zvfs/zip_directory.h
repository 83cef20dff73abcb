// Reads the central directory of a ZIP archive into a list of member records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/zip/records.h"

namespace quenlet::zvfs {

// The ZIP records (src/formats/zip) as the reader sees them: EndRecord, CentralHeader, ...
using namespace quenlet::zip;

// Random access to the bytes of an archive file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills `out` from `offset`; false on a failed or short read.
    virtual bool ReadAt(std::uint64_t offset, std::span<std::byte> out) = 0;
};

// What the file system keeps of one central-directory record.
struct ZipMember {
    std::string name;  // raw bytes of the name, one character per byte
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint16_t dosDate = 0;
    std::uint16_t dosTime = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
};

struct ZipDirectory {
    std::vector<ZipMember> members;  // in directory order
    bool zip64 = false;
};

inline constexpr const char* kBadEndRecord = "bad end of central directory record";
inline constexpr const char* kBadCentralRecord = "bad central file record";

// Finds the end-of-central-directory record (searched backwards over the last
// 65,557 bytes) and applies the ZIP64 end record when a locator precedes it.
// False when there is none.
bool FindZipEnd(ByteSource& source, EndRecord& end);

// Reads the records of the central directory that `end` describes. False when
// the directory lies outside the file or a record is bad or cut short.
bool ReadCentralDirectory(ByteSource& source, const EndRecord& end, ZipDirectory& directory);

// Both steps. On failure returns false and sets `error` to one of the two
// messages above.
bool ReadZipDirectory(ByteSource& source, ZipDirectory& directory, std::string& error);

}  // namespace quenlet::zvfs
