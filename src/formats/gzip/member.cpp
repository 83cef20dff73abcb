// The gzip member frame: see member.h.
#include "formats/gzip/member.h"

namespace quenlet::gzip {

namespace {

constexpr std::byte kId1{0x1f};
constexpr std::byte kId2{0x8b};
constexpr std::byte kMethodDeflate{8};
// The operating-system byte that zlib's gzip writer puts in on each platform.
#ifdef _WIN32
constexpr std::byte kOperatingSystem{10};
#else
constexpr std::byte kOperatingSystem{3};
#endif

void StoreLE32(std::byte* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

}  // namespace

HeaderBytes BuildHeader(int level) {
    HeaderBytes h{};  // flags 0, modification time 0
    h[0] = kId1;
    h[1] = kId2;
    h[2] = kMethodDeflate;
    h[8] = std::byte{static_cast<unsigned char>(level == 9 ? 2 : level < 2 ? 4 : 0)};
    h[9] = kOperatingSystem;
    return h;
}

TrailerBytes BuildTrailer(std::uint32_t crc, std::uint64_t size) {
    TrailerBytes t{};
    StoreLE32(t.data(), crc);
    StoreLE32(t.data() + 4, static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
    return t;
}

}  // namespace quenlet::gzip
