// Reads the central directory of a ZIP archive into a list of member records.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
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

struct ZipDirectory {
    std::vector<ZipMember> members;  // in directory order, offsets as found in the file
    bool zip64 = false;
    // What was added to every stated offset: non-zero for an archive with bytes in front
    // of it whose offsets were not adjusted (a self-extracting stub, say).
    std::int64_t offsetShift = 0;
};

inline constexpr const char* kBadEndRecord = "bad end of central directory record";
inline constexpr const char* kBadCentralRecord = "bad central file record";

// Finds the end-of-central-directory record (searched backwards over the last
// 65,557 bytes) and applies the ZIP64 end record when a locator precedes it.
// False when there is none.
bool FindZipEnd(ByteSource& source, EndRecord& end);

// Reads the records of the central directory that `end` describes: it ends where the
// end record (or the ZIP64 end record) begins, and its size gives its start. When bytes
// were put in front of an archive without adjusting its offsets, the offset the end
// record states does not lead to the directory; the difference between the two is then
// added to every member's offset (unless that would take one of them below 0, or the
// first member's local header is found at its stated offset and not at the shifted one:
// then only the directory's own offset was wrong). False when
// the directory lies outside the file or a record is bad or cut short.
bool ReadCentralDirectory(ByteSource& source, const EndRecord& end, ZipDirectory& directory);

// What a walk of the central directory found beside the records.
struct CentralDirectoryWalk {
    std::uint64_t start = 0;        // where the directory was found
    std::uint64_t count = 0;        // records visited
    std::uint64_t firstOffset = 0;  // the first record's local-header offset, as stated
    std::uint64_t lowestOffset = 0;
    std::uint64_t highestOffset = 0;
};

// Called for each record with its name (viewing the bytes read, valid during the call);
// returning false ends the walk as a failure.
using CentralRecordVisitor = std::function<bool(const ZipMember& member, std::string_view name)>;

// The records of the central directory that `end` describes, in order, read a window at a
// time (a large directory is never held whole), with the offsets as stated. False when the
// directory lies outside the file or a record is bad or cut short (after the records
// before it were visited).
bool WalkCentralDirectory(ByteSource& source, const EndRecord& end, CentralDirectoryWalk& walk,
                          const CentralRecordVisitor& visit);

// What to add to every stated offset after a walk, as ReadCentralDirectory explains: 0
// unless the directory was not where the end record says and the shifted offsets hold.
std::int64_t OffsetShift(ByteSource& source, const EndRecord& end, const CentralDirectoryWalk& walk);

// Both steps. On failure returns false and sets `error` to one of the two
// messages above.
bool ReadZipDirectory(ByteSource& source, ZipDirectory& directory, std::string& error);

}  // namespace quenlet::zvfs
