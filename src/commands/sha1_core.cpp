// Portable SHA-1 compression, the streaming context and the choice of compressor.
#include "commands/sha1_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quenlet::commands::sha1 {
namespace {

// These are the standard SHA-1 initial chain values, which Init loads.
constexpr ChainState kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// It is called only with n equal to 1, 5 or 30.
inline std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// SHA-1 reads its sixteen message words most significant byte first.
inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// One round: the five working words rotate by one position per round, which
// the caller expresses by passing them in shifted order.
#define QUENLET_SHA1_ROUND(a, b, c, d, e, f, k, w) \
    do {                                           \
        e += Rotl(a, 5) + (f) + (k) + (w);         \
        b = Rotl(b, 30);                           \
    } while (0)

// This gives the same bits as (b & c) | (~b & d): where b is 1 it takes c, otherwise d.
inline std::uint32_t Choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return d ^ (b & (c ^ d));
}
inline std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return b ^ c ^ d;
}
// A result bit is 1 where at least two of b, c and d are 1.
inline std::uint32_t Majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (b & c) | (d & (b | c));
}

// Compresses one 64-byte block in eighty rounds, arranged as four stages of twenty, each stage
// with its own function and constant.
void CompressOne(ChainState& state, const std::uint8_t* block) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + 4 * i);
    // Message word t (t >= 16), computed in place in a ring of sixteen.
    auto next = [&w](int t) {
        // When read, ring slot t & 15 still holds word t - 16, and then it receives word t. For t
        // = 16 it reads slots 13, 8, 2 and 0 and overwrites slot 0.
        std::uint32_t v = Rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
        w[t & 15] = v;
        return v;
    };
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    // Five rounds per line keep the word order fixed at the end of each line.
#define FIVE(f, k, w0, w1, w2, w3, w4)                    \
    QUENLET_SHA1_ROUND(a, b, c, d, e, f(b, c, d), k, w0); \
    QUENLET_SHA1_ROUND(e, a, b, c, d, f(a, b, c), k, w1); \
    QUENLET_SHA1_ROUND(d, e, a, b, c, f(e, a, b), k, w2); \
    QUENLET_SHA1_ROUND(c, d, e, a, b, f(d, e, a), k, w3); \
    QUENLET_SHA1_ROUND(b, c, d, e, a, f(c, d, e), k, w4)

    constexpr std::uint32_t k0 = 0x5A827999u, k1 = 0x6ED9EBA1u, k2 = 0x8F1BBCDCu, k3 = 0xCA62C1D6u;
    // Each round is its own statement, so the next() calls run in round order. The ring depends on
    // this, because each call overwrites a slot that later calls read.
    FIVE(Choose, k0, w[0], w[1], w[2], w[3], w[4]);
    FIVE(Choose, k0, w[5], w[6], w[7], w[8], w[9]);
    FIVE(Choose, k0, w[10], w[11], w[12], w[13], w[14]);
    // w[15] is the last original word; from round 16 on, every word comes from the ring.
    FIVE(Choose, k0, w[15], next(16), next(17), next(18), next(19));
    FIVE(Parity, k1, next(20), next(21), next(22), next(23), next(24));
    FIVE(Parity, k1, next(25), next(26), next(27), next(28), next(29));
    FIVE(Parity, k1, next(30), next(31), next(32), next(33), next(34));
    FIVE(Parity, k1, next(35), next(36), next(37), next(38), next(39));
    FIVE(Majority, k2, next(40), next(41), next(42), next(43), next(44));
    FIVE(Majority, k2, next(45), next(46), next(47), next(48), next(49));
    FIVE(Majority, k2, next(50), next(51), next(52), next(53), next(54));
    FIVE(Majority, k2, next(55), next(56), next(57), next(58), next(59));
    FIVE(Parity, k3, next(60), next(61), next(62), next(63), next(64));
    FIVE(Parity, k3, next(65), next(66), next(67), next(68), next(69));
    FIVE(Parity, k3, next(70), next(71), next(72), next(73), next(74));
    FIVE(Parity, k3, next(75), next(76), next(77), next(78), next(79));
#undef FIVE

    // The block's result is added to the incoming chain values, modulo 2^32.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef QUENLET_SHA1_ROUND

bool PortableForcedByEnvironment() {
    const char* value = std::getenv("QUENLET_SHA1_PORTABLE");
    // Any non-empty value other than "0" forces the portable compressor.
    return value && *value && std::strcmp(value, "0") != 0;
}

BlockCompressor ChooseCompressor() {
#ifdef QUENLET_SHA1_X86
    // The SHA-NI compressor is used only when built with QUENLET_SHA1_X86, when the environment
    // does not force the portable one, and when the instruction check succeeds.
    if (!PortableForcedByEnvironment() && ShaInstructionsAvailable()) return CompressBlocksShaNi;
#else
    (void)PortableForcedByEnvironment;
#endif
    return CompressBlocksPortable;
}

}  // namespace

void CompressBlocksPortable(ChainState& state, const std::uint8_t* blocks, std::size_t count) {
    // blocks must hold count × 64 bytes, which are compressed one block at a time.
    for (; count > 0; --count, blocks += 64) CompressOne(state, blocks);
}

BlockCompressor SelectedCompressor() {
    // The choice is made once, on the first call, through thread-safe static initialisation, so
    // the environment variable is read only at that time.
    static const BlockCompressor selected = ChooseCompressor();
    return selected;
}

void Init(Context& ctx, BlockCompressor compress) {
    ctx.state = kInitialState;
    ctx.byteCount = 0;
    ctx.pending.fill(0);
    ctx.compress = compress;
}

void Update(Context& ctx, std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    // byteCount % 64 is the number of bytes waiting in pending. For example, after 60 bytes, 10
    // more fill the block with 4, compress it, and leave 6 at the start of pending.
    std::size_t used = static_cast<std::size_t>(ctx.byteCount % 64);
    ctx.byteCount += data.size();
    if (used != 0) {
        std::size_t take = std::min(data.size(), 64 - used);
        std::memcpy(ctx.pending.data() + used, data.data(), take);
        data = data.subspan(take);
        // The block is still short of 64 bytes, so everything stays pending.
        if (used + take < 64) return;
        ctx.compress(ctx.state, ctx.pending.data(), 1);
    }
    std::size_t whole = data.size() / 64;
    if (whole != 0) ctx.compress(ctx.state, data.data(), whole);
    data = data.subspan(whole * 64);
    if (!data.empty()) std::memcpy(ctx.pending.data(), data.data(), data.size());
}

Digest Final(Context& ctx) {
    const std::uint64_t bitCount = ctx.byteCount * 8;
    std::size_t used = static_cast<std::size_t>(ctx.byteCount % 64);
    ctx.pending[used++] = 0x80;
    // The length needs the last 8 bytes. With 60 bytes pending, the 0x80 makes 61, so this block
    // is zero-filled and compressed and a second block carries the length. At 55 bytes pending,
    // one block is enough.
    if (used > 56) {
        std::memset(ctx.pending.data() + used, 0, 64 - used);
        ctx.compress(ctx.state, ctx.pending.data(), 1);
        used = 0;
    }
    std::memset(ctx.pending.data() + used, 0, 56 - used);
    // The message length in bits goes into the last 8 bytes, most significant byte first.
    for (int i = 0; i < 8; ++i) ctx.pending[56 + i] = static_cast<std::uint8_t>(bitCount >> (56 - 8 * i));
    ctx.compress(ctx.state, ctx.pending.data(), 1);

    Digest digest;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(ctx.state[i] >> (24 - 8 * j));
    }
    // The context is reset to a default Context that keeps only its compressor, so hashing again
    // needs Init.
    BlockCompressor compress = ctx.compress;
    ctx = Context{};
    ctx.compress = compress;
    return digest;
}

Digest Hash(std::span<const std::uint8_t> data, BlockCompressor compress) {
    Context ctx;
    Init(ctx, compress);
    Update(ctx, data);
    return Final(ctx);
}

}  // namespace quenlet::commands::sha1
