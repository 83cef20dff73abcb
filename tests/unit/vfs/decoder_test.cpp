/*
 * Drives VfsDecoder over raw deflate and LZMA members through Drive, which feeds input in fixed
 * pieces, flags the last piece and collects output until enough bytes came out or a step stopped.
 * The parameterised tests run each check for both methods: any mix of step sizes, Restart, and
 * truncated, malformed and empty input. The LZMA tests cover the properties byte, the dictionary
 * size the header announces and a stream that ends early.
 */
#include "vfs/decoder.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "deflate_samples.h"

using namespace quenlet::vfs;

namespace {

using samples::Bytes;
using samples::RawDeflate;
using samples::SampleText;

// The .lzma ("alone") format without its 8-byte size field: properties, dictionary size, data.
Bytes LzmaMember(const Bytes& in) {
    lzma_options_lzma options;
    // Uses preset 6 with a 64 KiB dictionary; the output buffer, 1.5 times the input plus 1024
    // bytes, is expected to take the whole stream in one LZMA_FINISH call.
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1 << 16;
    lzma_stream s = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&s, &options), LZMA_OK);
    Bytes out(in.size() + in.size() / 2 + 1024);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(s.total_out);
    lzma_end(&s);
    // The alone header is 13 bytes: properties at 0, dictionary size at 1 to 4, then the 8-byte
    // size at 5 to 12, which this erase removes, so data start at offset 5.
    out.erase(out.begin() + 5, out.begin() + 13);
    return out;
}

struct Outcome {
    Bytes output;
    VfsDecoder::Status last = VfsDecoder::Status::Ok;
    VfsDecoder::Fault fault = VfsDecoder::Fault::None;
};

// Feeds the input in pieces of `inStep` bytes and asks for output in pieces of `outStep`,
// until `wanted` bytes came out or a step failed or ended.
Outcome Drive(VfsDecoder& decoder, const Bytes& input, std::size_t inStep, std::size_t outStep,
              std::size_t wanted) {
    Outcome result;
    std::size_t fed = 0;
    Bytes chunk(outStep);
    while (result.output.size() < wanted) {
        // New input is given only once the decoder has used up the last piece; the piece that
        // reaches the end of `input` is marked final, and empty input gives one final piece of 0
        // bytes.
        if (decoder.InputAvailable() == 0) {
            const std::size_t n = std::min(inStep, input.size() - fed);
            decoder.SetInput(input.data() + fed, n, fed + n == input.size());
            fed += n;
        }
        // Room is capped at what is still wanted, so the output never exceeds `wanted`.
        const std::size_t room = std::min(outStep, wanted - result.output.size());
        const VfsDecoder::Result step = decoder.Decode(chunk.data(), room);
        result.output.insert(result.output.end(), chunk.begin(),
                             chunk.begin() + static_cast<long>(step.produced));
        result.last = step.status;
        result.fault = step.fault;
        // Any status other than Ok ends the loop, keeping that step's status and fault.
        if (step.status != VfsDecoder::Status::Ok) break;
    }
    return result;
}

TEST(VfsDecoder, StoredHasNoDecoder) {
    EXPECT_EQ(VfsDecoder::Create(VfsMethod::Stored, 10), nullptr);
}

class DecoderMethods : public ::testing::TestWithParam<VfsMethod> {
protected:
    Bytes Encode(const Bytes& plain) const {
        return GetParam() == VfsMethod::Deflate ? RawDeflate(plain) : LzmaMember(plain);
    }
};

TEST_P(DecoderMethods, DecodesInAnySteps) {
    const Bytes plain = SampleText(200000);
    const Bytes packed = Encode(plain);
    // Input steps run from 1 to 16384 bytes and output steps from 1 to 100000, so the decoder must
    // keep its state across pieces that split headers, blocks and matches.
    for (auto [inStep, outStep] :
         {std::pair<std::size_t, std::size_t>{1, 7}, {3, 65536}, {16384, 1}, {16384, 100000}}) {
        if (outStep == 1 && inStep == 16384) {
            // One byte at a time for the first few kilobytes only: enough to cross headers and blocks.
            auto decoder = VfsDecoder::Create(GetParam(), plain.size());
            const Outcome got = Drive(*decoder, packed, inStep, outStep, 5000);
            EXPECT_EQ(got.output, Bytes(plain.begin(), plain.begin() + 5000));
            continue;
        }
        auto decoder = VfsDecoder::Create(GetParam(), plain.size());
        const Outcome got = Drive(*decoder, packed, inStep, outStep, plain.size());
        EXPECT_EQ(got.output, plain) << inStep << "/" << outStep;
    }
}

TEST_P(DecoderMethods, RestartGivesTheSameBytes) {
    const Bytes plain = SampleText(50000);
    const Bytes packed = Encode(plain);
    auto decoder = VfsDecoder::Create(GetParam(), plain.size());
    // After 20000 bytes, Restart is called; Drive then feeds again from byte 0, and only when no
    // input is left, so Restart must also drop any unread input.
    Drive(*decoder, packed, 1000, 999, 20000);
    ASSERT_TRUE(decoder->Restart());
    EXPECT_EQ(Drive(*decoder, packed, 4096, 4096, plain.size()).output, plain);
}

TEST_P(DecoderMethods, TruncatedInputFailsInsteadOfWaiting) {
    const Bytes plain = SampleText(100000);
    Bytes packed = Encode(plain);
    // Half the stream, with its last piece flagged final, must end in Error with fault Truncated
    // and not keep asking for input.
    packed.resize(packed.size() / 2);
    auto decoder = VfsDecoder::Create(GetParam(), plain.size());
    const Outcome got = Drive(*decoder, packed, 4096, 4096, plain.size());
    EXPECT_EQ(got.last, VfsDecoder::Status::Error);
    EXPECT_LT(got.output.size(), plain.size());
    EXPECT_EQ(got.fault, VfsDecoder::Fault::Truncated);
}

TEST_P(DecoderMethods, MalformedDataIsCorruptNotTruncated) {
    Bytes packed = Encode(SampleText(1000));
    // Deflate: block type 3 does not exist. LZMA: the range coder's first byte must be 0.
    packed[GetParam() == VfsMethod::Deflate ? 0 : 5] = 0xFF;
    auto decoder = VfsDecoder::Create(GetParam(), 1000);
    const Outcome got = Drive(*decoder, packed, 4096, 4096, 1000);
    EXPECT_EQ(got.last, VfsDecoder::Status::Error);
    EXPECT_EQ(got.fault, VfsDecoder::Fault::Corrupt);
}

TEST_P(DecoderMethods, EmptyInputFails) {
    auto decoder = VfsDecoder::Create(GetParam(), 10);
    // An empty buffer is given as final at once; decoding fails as truncated and gives no output.
    const Outcome got = Drive(*decoder, Bytes{}, 1, 10, 10);
    EXPECT_EQ(got.last, VfsDecoder::Status::Error);
    EXPECT_EQ(got.fault, VfsDecoder::Fault::Truncated);
    EXPECT_TRUE(got.output.empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, DecoderMethods, ::testing::Values(VfsMethod::Deflate, VfsMethod::Lzma));

TEST(LzmaDecoder, MalformedPropertiesByteFails) {
    Bytes packed = LzmaMember(SampleText(1000));
    packed[0] = 0xE1;  // above 224: no valid lc/lp/pb combination
    auto decoder = VfsDecoder::Create(VfsMethod::Lzma, 1000);
    const Outcome got = Drive(*decoder, packed, 100, 100, 1000);
    EXPECT_EQ(got.last, VfsDecoder::Status::Error);
    EXPECT_EQ(got.fault, VfsDecoder::Fault::Corrupt);
}

TEST(LzmaDecoder, HugeDictionaryIsBoundedByTheMemberSize) {
    const Bytes plain = SampleText(3000);
    Bytes packed = LzmaMember(plain);
    packed[1] = packed[2] = packed[3] = packed[4] = 0xFF;  // 4 GiB dictionary announced
    // The decoder is created with the member size, 3000, and all 3000 bytes still decode.
    auto decoder = VfsDecoder::Create(VfsMethod::Lzma, plain.size());
    EXPECT_EQ(Drive(*decoder, packed, 512, 512, plain.size()).output, plain);
}

TEST(LzmaDecoder, StreamEndBeforeTheWantedBytesIsReported) {
    // With the end marker the encoder writes, asking for more than the data hold ends the stream.
    const Bytes plain = SampleText(3000);
    auto decoder = VfsDecoder::Create(VfsMethod::Lzma, plain.size() + 10);
    const Outcome got = Drive(*decoder, LzmaMember(plain), 512, 512, plain.size() + 10);
    EXPECT_EQ(got.last, VfsDecoder::Status::End);
    EXPECT_EQ(got.output, plain);
}

}  // namespace
