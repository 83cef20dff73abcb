// Fuzz target: the ZIP record parsers and the central-directory reader on their own,
// over an archive held in memory, the location of every member's data, the
// offset shift of archives with bytes in front, and the reading of member names.
#include "formats/zip/records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vfs/path.h"
#include "zvfs/dos_time.h"
#include "zvfs/zip_directory.h"
#include "zvfs/memory_source.h"
#include "zvfs/zip_member.h"
#include "zvfs/zip_names.h"

namespace {

using namespace quenlet::zvfs;

// Prints the finding and its detail to stderr, then aborts so the fuzzer keeps the input as a
// crash; it never returns.
[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

// The record parsers run on the raw bytes first with their results dropped, so only their bounds
// handling is exercised; after that the directory reader's result is checked rule by rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(reinterpret_cast<const std::byte*>(data), size);
    ParseCentralHeader(input);
    ParseLocalHeader(input);
    ParseZip64Locator(input);
    // Any offset FindEndRecord reports must leave a whole end record inside the input.
    if (const auto at = FindEndRecord(input, size)) {
        if (*at + kEndRecordSize > size) Fail("end record found past the data", std::to_string(*at));
        EndRecord end = ParseEndRecord(input, *at, 0);
        // The Zip64 step runs only when the input is long enough to hold a Zip64 end record, with
        // the same base offset 0 as the end record.
        if (size >= kZip64EndRecordSize) ApplyZip64EndRecord(input, 0, end);
    }

    MemorySource source(std::vector<std::byte>(input.begin(), input.end()));
    ZipDirectory directory;
    std::string error;
    // A refused archive must carry one of the two known messages; any other text is a finding.
    if (!ReadZipDirectory(source, directory, error)) {
        if (error != kBadEndRecord && error != kBadCentralRecord) Fail("unexpected message", error);
        return 0;
    }
    // Each member takes at least one central header, so the count can never exceed how many of
    // those headers fit in the input.
    if (directory.members.size() > size / kCentralHeaderSize) {
        Fail("more members than records fit", std::to_string(directory.members.size()));
    }
    if (directory.offsetShift != 0) {
        // Offsets move only for a directory found away from where the end record says.
        EndRecord end;
        if (!FindZipEnd(source, end)) Fail("end record found once, not twice", "");
        // The directory really starts at its end minus its size. For example, with 200 bytes in
        // front of an archive, the recorded offset 1000 is found at 1200, so the shift must be
        // 200.
        const std::uint64_t start = end.directoryEnd - end.directorySize;
        if (start - end.directoryOffset != static_cast<std::uint64_t>(directory.offsetShift)) {
            Fail("offset shift is not the directory's displacement", std::to_string(directory.offsetShift));
        }
    }
    DosTimeConverter times;
    for (const ZipMember& member : directory.members) {
        // The conversion is only exercised here; its result is not checked.
        times.Convert(member.dosDate, member.dosTime);
        // Names are cut at their first NUL, so none may remain afterwards.
        const std::string_view name = CutAtNul(member.name);
        if (name.find('\0') != std::string_view::npos) Fail("NUL left in a name", member.name);
        // A name classed as UTF-8 must really be valid UTF-8.
        if (MemberNameEncoding(name) == NameEncoding::Utf8 && !IsValidUtf8(name)) {
            Fail("invalid UTF-8 read as UTF-8", member.name);
        }
        quenlet::vfs::VfsJoinMemberPath("/zip", name);
        // Whenever the local header can be located, the member's data must start at or after the
        // end of that header's fixed part.
        if (const auto where = LocateMemberData(source, member.localHeaderOffset)) {
            if (where->dataStart < member.localHeaderOffset + kLocalHeaderSize) {
                Fail("member data before its local header", member.name);
            }
        }
    }
    return 0;
}
