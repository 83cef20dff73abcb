// Fuzz target: the bale record parsers and the placement of member names, on their own.
// The input is cut into 256-byte records; each is parsed as a member record and as an
// end record, its fields as numbers (both readings), and a member's name is placed below
// a mount point, where it must stay.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/bale/records.h"
#include "vfs/path.h"

using namespace quenlet::vfs;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void CheckName(const std::string& name) {
    for (const std::string& component : VfsMemberComponents(name)) {
        if (component.empty() || component == "." || component == ".." ||
            component.find_first_of("/\\") != std::string::npos) {
            Fail("unsafe member name component", name + " -> " + component);
        }
    }
    const std::string placed = VfsJoinMemberPath("/mnt/point", name);
    if (!placed.empty() && placed.rfind("/mnt/point/", 0) != 0)
        Fail("member name left the mount point", placed);
    const std::string joined = VfsJoinPath("/base/dir", name);
    if (joined.empty() || joined[0] != '/') Fail("joined path is not absolute", joined);
    const std::string canonical = VfsCanonicalPathIn(name, "/cwd");
    if (canonical.find('\\') != std::string::npos) Fail("canonical path holds a backslash", canonical);
    for (char c : canonical) {
        if (c >= 'A' && c <= 'Z') Fail("canonical path holds an upper-case letter", canonical);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace bale = quenlet::bale;
    const bale::Bytes input(data, size);
    bale::ReadNumber(input.first(std::min<std::size_t>(size, 76)));
    bale::FindEndMarker(input);
    for (std::size_t at = 0; at < size; at += bale::kRecordSize) {
        const bale::Bytes record = input.subspan(at, std::min(bale::kRecordSize, size - at));
        if (const auto member = bale::ParseMemberRecord(record)) {
            if (member->name.size() > 128) Fail("member name longer than its field", member->name);
            for (std::int64_t value :
                 {member->uncompressedSize, member->storedSize, member->time, member->dataOffset}) {
                if (value <= -bale::kFieldLimit || value >= bale::kFieldLimit)
                    Fail("number beyond what its field can spell", std::to_string(value));
            }
            CheckName(member->name);
            // A record whose numbers read alike both ways comes back unchanged from a rebuild
            // of its fields, numbers included.
            if (bale::NumbersReadAlike(record)) {
                const auto again = bale::ParseMemberRecord(bale::BuildMemberRecord(*member));
                if (!again || again->storedSize != member->storedSize ||
                    again->dataOffset != member->dataOffset || again->time != member->time ||
                    again->uncompressedSize != member->uncompressedSize || again->name != member->name)
                    Fail("rebuilt member record reads differently", member->name);
            }
        }
        bale::ParseEndRecord(record);
    }
    CheckName(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
