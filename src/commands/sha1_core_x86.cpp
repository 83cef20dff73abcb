// SHA-1 compression with the x86 SHA extensions, and the processor check that
// decides whether they may be used. Only these functions are compiled for the
// SHA instruction set, so the rest of the program runs on any x86-64.
#include "commands/sha1_core.h"

#ifdef QUENLET_SHA1_X86

#include <cpuid.h>
#include <immintrin.h>

namespace quenlet::commands::sha1 {
namespace {

#define QUENLET_SHA_TARGET __attribute__((target("sha,sse4.1")))

// Message words 4g..4g+3 for g >= 4, from the four groups before them.
QUENLET_SHA_TARGET inline __m128i NextMessage(__m128i m4, __m128i m3, __m128i m2, __m128i m1) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m4, m3), m2), m1);
}

// Twenty rounds with one round function: five groups of four. `msg` is a ring
// of the last four message groups; `group` counts groups from the block start.
template <int F>
QUENLET_SHA_TARGET inline void TwentyRounds(__m128i& abcd, __m128i& e, __m128i (&msg)[4], int group) {
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i, ++group) {
        __m128i before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e, F);
        if (group == 19) {
            e = before;
            break;
        }
        int next = group + 1;
        if (next >= 4) {
            msg[next & 3] =
                NextMessage(msg[next & 3], msg[(next - 3) & 3], msg[(next - 2) & 3], msg[(next - 1) & 3]);
        }
        e = _mm_sha1nexte_epu32(before, msg[next & 3]);
    }
}

}  // namespace

QUENLET_SHA_TARGET void CompressBlocksShaNi(ChainState& state, const std::uint8_t* blocks,
                                            std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i) {
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                                      byteSwap);
        }
        __m128i e = _mm_add_epi32(e0, msg[0]);
        TwentyRounds<0>(abcd, e, msg, 0);
        TwentyRounds<1>(abcd, e, msg, 5);
        TwentyRounds<2>(abcd, e, msg, 10);
        TwentyRounds<3>(abcd, e, msg, 15);
        // `e` now holds the working words from before the last four rounds;
        // their rotated first word is the final e.
        e0 = _mm_sha1nexte_epu32(e, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

bool ShaInstructionsAvailable() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & bit_SHA) != 0;
    return ssse3 && sse41 && sha;
}

}  // namespace quenlet::commands::sha1

#else

namespace quenlet::commands::sha1 {
bool ShaInstructionsAvailable() {
    return false;
}
}  // namespace quenlet::commands::sha1

#endif
