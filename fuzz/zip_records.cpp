// Fuzz target: the ZIP record parsers and the central-directory reader on their own,
// over an archive held in memory, and the location of every member's data.
#include "formats/zip/records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "vfs/path.h"
#include "zvfs/dos_time.h"
#include "zvfs/zip_directory.h"
#include "zvfs/zip_member.h"
#include "zvfs/memory_source.h"

namespace {

using namespace quenlet::zvfs;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(reinterpret_cast<const std::byte*>(data), size);
    ParseCentralHeader(input);
    ParseLocalHeader(input);
    ParseZip64Locator(input);
    if (const auto at = FindEndRecord(input, size)) {
        if (*at + kEndRecordSize > size) Fail("end record found past the data", std::to_string(*at));
        EndRecord end = ParseEndRecord(input, *at, 0);
        if (size >= kZip64EndRecordSize) ApplyZip64EndRecord(input, 0, end);
    }

    MemorySource source(std::vector<std::byte>(input.begin(), input.end()));
    ZipDirectory directory;
    std::string error;
    if (!ReadZipDirectory(source, directory, error)) {
        if (error != kBadEndRecord && error != kBadCentralRecord) Fail("unexpected message", error);
        return 0;
    }
    if (directory.members.size() > size / kCentralHeaderSize) {
        Fail("more members than records fit", std::to_string(directory.members.size()));
    }
    DosTimeConverter times;
    for (const ZipMember& member : directory.members) {
        times.Convert(member.dosDate, member.dosTime);
        VfsJoinMemberPath("/zip", member.name);
        if (const auto where = LocateMemberData(source, member.localHeaderOffset, member.compressedSize,
                                                member.uncompressedSize)) {
            if (where->dataStart < member.localHeaderOffset + kLocalHeaderSize) {
                Fail("member data before its local header", member.name);
            }
        }
    }
    return 0;
}
