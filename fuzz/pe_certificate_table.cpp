// Fuzz target: locating a signed PE program's certificate table, and the end record in front
// of it. The input is the whole file. A table that is found must end the file and lie after
// the headers; an end record found in front of it must be followed only by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "formats/bale/records.h"
#include "formats/pe/certificate_table.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace bale = quenlet::bale;
    namespace pe = quenlet::pe;
    const pe::ReadAt read = [&](std::uint64_t offset, std::span<unsigned char> out) {
        if (offset > size || size - offset < out.size()) Fail("read outside the file", std::to_string(offset));
        std::memcpy(out.data(), data + offset, out.size());
        return true;
    };
    const auto table = pe::FindTrailingCertificateTable(read, size);
    if (!table) return 0;
    if (table->offset + table->size != size) Fail("table does not end the file", std::to_string(table->offset));
    if (table->size < pe::kCertificateHeaderSize || table->offset < 0x40)
        Fail("table too small or over the MS-DOS header", std::to_string(table->size));
    const std::size_t end = static_cast<std::size_t>(table->offset);
    const std::size_t tailSize = std::min<std::size_t>(end, bale::kRecordSize + pe::kCertificateAlignment - 1);
    const bale::Bytes tail(data + end - tailSize, tailSize);
    if (const auto at = bale::FindPaddedEndRecord(tail, pe::kCertificateAlignment - 1)) {
        if (*at + bale::kRecordSize > tail.size() || !bale::IsEndRecord(tail.subspan(*at, bale::kRecordSize)))
            Fail("end record outside the tail", std::to_string(*at));
        for (std::size_t i = *at + bale::kRecordSize; i < tail.size(); ++i) {
            if (tail[i] != 0) Fail("padding that is not NUL", std::to_string(i));
        }
    }
    return 0;
}
