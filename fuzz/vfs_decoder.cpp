// Fuzz target: the raw-deflate and LZMA step decoders on their own. The first bytes
// choose the method, the member size and how input and output are cut; the rest is the
// compressed stream. Whatever the cuts, the decoder must deliver the same bytes as in
// one pass, and after a restart the same bytes again. Deflate data are also decoded whole
// (libdeflate, as the member channel does for members up to its bound) to the size zlib
// reached: whole decoding may refuse (the channel then streams), but what it accepts must be
// what zlib gave, and never data that zlib refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vfs/decoder.h"
#include "vfs/whole_inflate.h"

using namespace quenlet::vfs;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n==== fuzz finding: %s\n%s\n", what, detail.c_str());
    std::abort();
}

struct Outcome {
    std::vector<unsigned char> bytes;
    bool failed = false;
};

// Drives the decoder as the member channel does: input in blocks of `inStep` bytes, the
// last block flagged, output asked for in pieces of `outStep` bytes, up to `limit`.
Outcome Decode(VfsDecoder& decoder, const std::uint8_t* data, std::size_t size, std::size_t limit,
               std::size_t inStep, std::size_t outStep) {
    Outcome result;
    std::size_t fed = 0;
    int idle = 0;
    while (result.bytes.size() < limit) {
        if (decoder.InputAvailable() == 0) {
            const std::size_t take = std::min(inStep, size - fed);
            decoder.SetInput(data + fed, take, fed + take == size);
            fed += take;
        }
        const std::size_t have = result.bytes.size();
        const std::size_t room = std::min(outStep, limit - have);
        result.bytes.resize(have + room);
        const VfsDecoder::Result step = decoder.Decode(result.bytes.data() + have, room);
        if (step.produced > room) Fail("decoder produced more than its room", std::to_string(step.produced));
        result.bytes.resize(have + step.produced);
        if (step.status == VfsDecoder::Status::Error) {
            result.failed = true;
            break;
        }
        if (step.status == VfsDecoder::Status::End) break;
        idle = step.produced == 0 && fed == size && decoder.InputAvailable() == 0 ? idle + 1 : 0;
        if (idle > 64) Fail("decoder makes no progress without input", std::to_string(result.bytes.size()));
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const VfsMethod method = (data[0] & 1) ? VfsMethod::Lzma : VfsMethod::Deflate;
    const std::size_t limit = (static_cast<std::size_t>(data[1]) << 8 | data[2]) * 16 + 1;
    const std::size_t inStep = data[3] % 64 + 1;
    const std::size_t outStep = data[4] % 97 + 1;
    data += 5;
    size -= 5;

    auto decoder = VfsDecoder::Create(method, limit);
    if (!decoder) Fail("no decoder", "");
    const Outcome whole = Decode(*decoder, data, size, limit, size, limit);
    if (!decoder->Restart()) Fail("restart failed", "");
    const Outcome pieces = Decode(*decoder, data, size, limit, inStep, outStep);
    if (!decoder->Restart()) Fail("restart failed", "");
    const Outcome again = Decode(*decoder, data, size, limit, size, limit);

    const std::size_t common = std::min(whole.bytes.size(), pieces.bytes.size());
    if (!std::equal(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(common),
                    pieces.bytes.begin())) {
        Fail("output depends on how input and output are cut", std::to_string(common));
    }
    if (!whole.failed && !pieces.failed && whole.bytes.size() != pieces.bytes.size()) {
        Fail("length depends on how input and output are cut",
             std::to_string(whole.bytes.size()) + " vs " + std::to_string(pieces.bytes.size()));
    }
    if (again.bytes != whole.bytes || again.failed != whole.failed) Fail("restart changes the output", "");

    if (method == VfsMethod::Deflate) {
        const std::size_t expected = whole.bytes.size();
        const VfsWholeInflateResult r = VfsInflateWhole(data, size, expected);
        if (r.status == VfsWholeInflateStatus::Ok) {
            if (whole.failed) Fail("whole decoding accepts data that zlib refuses", std::to_string(expected));
            if (!std::equal(whole.bytes.begin(), whole.bytes.end(), r.bytes.get())) {
                Fail("whole decoding gives other bytes than zlib", std::to_string(expected));
            }
        }
    }
    return 0;
}
