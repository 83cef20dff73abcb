// Random (version 4) GUIDs from the kernel's random source.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "windows/platform.h"

namespace quenlet::windows::platform {
namespace {

bool FillFromUrandom(unsigned char* bytes, std::size_t size) {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        // A read may return fewer bytes than asked, so the loop continues until size bytes arrive,
        // EOF is reached, or an error occurs.
        ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // EOF or a real error ends the loop, and the short count then makes the function fail.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == size;
}

bool RandomBytes(unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::getrandom(bytes + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        // Any failure other than EINTR (such as ENOSYS) starts over with /dev/urandom for the
        // whole buffer.
        if (n < 0) return FillFromUrandom(bytes, size);  // kernel without getrandom
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<Guid> CreateGuid() {
    unsigned char r[16];
    if (!RandomBytes(r, sizeof r)) return std::nullopt;
    Guid guid;
    // The bytes fill the fields big-endian: r[0] is the high byte of data1.
    guid.data1 = static_cast<std::uint32_t>(r[0]) << 24 | static_cast<std::uint32_t>(r[1]) << 16 |
                 static_cast<std::uint32_t>(r[2]) << 8 | r[3];
    guid.data2 = static_cast<std::uint16_t>(r[4] << 8 | r[5]);
    // Version 4 in the top four bits of the third group, variant 10 in the fourth.
    guid.data3 = static_cast<std::uint16_t>(((r[6] & 0x0F) | 0x40) << 8 | r[7]);
    // Forces the top two bits to 10. For example, r[8] = 0xFF gives 0xBF.
    guid.data4[0] = static_cast<std::uint8_t>((r[8] & 0x3F) | 0x80);
    for (int i = 1; i < 8; ++i) guid.data4[i] = r[8 + i];
    return guid;
}

}  // namespace quenlet::windows::platform
