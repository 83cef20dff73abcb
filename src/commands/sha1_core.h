// SHA-1 (FIPS 180) over data given in pieces of any length.
// The block compression runs either as portable C++ or, when the processor has
// them, with the x86 SHA instructions; the choice is made once per process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quenlet::commands::sha1 {

using Digest = std::array<std::uint8_t, 20>;
using ChainState = std::array<std::uint32_t, 5>;

// Folds `count` consecutive 64-byte blocks into the chaining words.
using BlockCompressor = void (*)(ChainState& state, const std::uint8_t* blocks, std::size_t count);

void CompressBlocksPortable(ChainState& state, const std::uint8_t* blocks, std::size_t count);
#if defined(__x86_64__) || defined(__i386__)
#define QUENLET_SHA1_X86 1
// Only call when ShaInstructionsAvailable() is true.
void CompressBlocksShaNi(ChainState& state, const std::uint8_t* blocks, std::size_t count);
#endif

// True when the processor reports the SHA extensions (and SSE4.1).
bool ShaInstructionsAvailable();

// The compressor every new context uses: the SHA instructions when present,
// unless the environment variable QUENLET_SHA1_PORTABLE is set to a non-empty
// value other than "0".
BlockCompressor SelectedCompressor();

// The running state of one hash: five chaining words, the number of bytes
// taken so far and the partial block waiting for more bytes.
struct Context {
    ChainState state{};
    std::uint64_t byteCount = 0;
    std::array<std::uint8_t, 64> pending{};
    BlockCompressor compress = nullptr;
};

void Init(Context& ctx, BlockCompressor compress = SelectedCompressor());
void Update(Context& ctx, std::span<const std::uint8_t> data);
// Pads, produces the digest and clears the whole context.
Digest Final(Context& ctx);

// One-shot convenience.
Digest Hash(std::span<const std::uint8_t> data, BlockCompressor compress = SelectedCompressor());

}  // namespace quenlet::commands::sha1
