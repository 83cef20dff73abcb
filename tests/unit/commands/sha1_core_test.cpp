// SHA-1 core: the FIPS 180 test messages through every available compressor,
// fed whole and in uneven pieces, and the clearing of the context.
#include "commands/sha1_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/sha1_text.h"

namespace {

using namespace quenlet::commands::sha1;

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string Hex(const Digest& d) {
    return DigestText(d, 4);
}

struct Engine {
    const char* name;
    BlockCompressor compress;
};

// The portable compressor is always tested. The SHA instruction one is added only when built for
// x86 and the processor reports the instructions, so each test covers every compressor this
// machine can run.
std::vector<Engine> Engines() {
    std::vector<Engine> engines = {{"portable", CompressBlocksPortable}};
#ifdef QUENLET_SHA1_X86
    if (ShaInstructionsAvailable()) engines.push_back({"sha-ni", CompressBlocksShaNi});
#endif
    return engines;
}

struct Vector {
    std::string message;
    const char* digest;
};

// The static holds the million-byte message, which is built once and shared. It must stay last,
// because PiecesOfEveryLengthGiveTheSameDigest takes it with back().
const std::vector<Vector>& FipsVectors() {
    static const std::vector<Vector> vectors = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrs"
         "tnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    return vectors;
}

TEST(Sha1Core, FipsVectorsInOneCall) {
    for (const Engine& engine : Engines()) {
        for (const Vector& v : FipsVectors()) {
            EXPECT_EQ(Hex(Hash(Bytes(v.message), engine.compress)), v.digest)
                << engine.name << " on " << v.message.size() << " bytes";
        }
    }
}

TEST(Sha1Core, PiecesOfEveryLengthGiveTheSameDigest) {
    const std::string& million = FipsVectors().back().message;
    for (const Engine& engine : Engines()) {
        // Piece lengths that cross block boundaries in every way, including
        // empty pieces and pieces longer than several blocks.
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64}, std::size_t{65},
              std::size_t{127}, std::size_t{4096}, std::size_t{100003}}) {
            Context ctx;
            Init(ctx, engine.compress);
            // The last piece is cut to what remains: with pieces of 100003, nine full ones cover
            // 900027 bytes and the tenth is 99973.
            for (std::size_t pos = 0; pos < million.size(); pos += piece) {
                Update(ctx, Bytes(million).subspan(pos, std::min(piece, million.size() - pos)));
                // An empty update after every piece must leave the context's pending bytes and
                // count unchanged, or the digest would differ.
                Update(ctx, {});
            }
            EXPECT_EQ(Hex(Final(ctx)), "34aa973cd4c4daa4f61eeb2bdbad27316534016f")
                << engine.name << " piece " << piece;
        }
    }
}

// 55 bytes plus the 0x80 pad byte and the 8-byte length fill one 64-byte block exactly, whereas 56
// needs a second block. Likewise, 119 and 120 sit on the same boundary one block later, and 63, 64
// and 65 straddle a full block.
TEST(Sha1Core, PaddingBoundaries) {
    // Messages of 'x' around the lengths where the padding and the bit count
    // no longer fit in the last block (digests from Python's hashlib).
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},  {56, "901305367c259952f4e7af8323f480d59f81335b"},
        {57, "025ecbd5d70f8fb3c5457cd96bab13fda305dc59"},  {63, "0ddc4e0cccd9a12850deb5abb0853a4425559fec"},
        {64, "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},  {65, "78c741ddc482e4cdf8c474a0876347a0905b6233"},
        {119, "4300320394f7ee239bcdce7d3b8bcee173a0cd5c"}, {120, "ceb2821639c4b6dcb10bce0e522ca2e608ce056d"},
    };
    for (const Engine& engine : Engines()) {
        for (const auto& [length, digest] : cases) {
            EXPECT_EQ(Hex(Hash(Bytes(std::string(length, 'x')), engine.compress)), digest)
                << engine.name << " " << length;
        }
    }
}

// Final must zero the byte count, the chaining state and the pending buffer, so no trace of the
// message stays in the context.
TEST(Sha1Core, FinalClearsTheContext) {
    Context ctx;
    Init(ctx, CompressBlocksPortable);
    Update(ctx, Bytes("abc"));
    Final(ctx);
    EXPECT_EQ(ctx.byteCount, 0u);
    for (std::uint32_t word : ctx.state) EXPECT_EQ(word, 0u);
    for (std::uint8_t byte : ctx.pending) EXPECT_EQ(byte, 0u);
}

TEST(Sha1Core, SelectedCompressorFollowsTheProcessor) {
#ifdef QUENLET_SHA1_X86
    // Setting QUENLET_SHA1_PORTABLE in the environment is expected to force the portable
    // compressor even where SHA instructions are available.
    const char* forced = std::getenv("QUENLET_SHA1_PORTABLE");
    if (!forced && ShaInstructionsAvailable()) {
        EXPECT_EQ(SelectedCompressor(), CompressBlocksShaNi);
    } else {
        EXPECT_EQ(SelectedCompressor(), CompressBlocksPortable);
    }
#else
    EXPECT_EQ(SelectedCompressor(), CompressBlocksPortable);
#endif
}

}  // namespace
