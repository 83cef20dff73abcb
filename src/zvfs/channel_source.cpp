/*
 * Reads byte ranges of a seekable Tcl channel. The constructor seeks to the end once to learn the
 * size; each read seeks to its offset and loops until the span is full.
 */
#include "zvfs/channel_source.h"

#include <algorithm>

namespace quenlet::zvfs {

ChannelSource::ChannelSource(Tcl_Channel channel) : channel_(channel) {
    const Tcl_WideInt end = Tcl_Seek(channel_, 0, SEEK_END);
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

bool ChannelSource::ReadAt(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > size_ || out.size() > size_ - offset) return false;
    if (Tcl_Seek(channel_, static_cast<Tcl_WideInt>(offset), SEEK_SET) < 0) return false;
    constexpr std::size_t kChunk = 1 << 30;
    while (!out.empty()) {
        // Reads at most 1 GiB at a time so the count fits Tcl_Read's int; a short read continues,
        // while 0 or an error fails the whole read.
        const int want = static_cast<int>(std::min(out.size(), kChunk));
        const int got = Tcl_Read(channel_, reinterpret_cast<char*>(out.data()), want);
        if (got <= 0) return false;
        out = out.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace quenlet::zvfs
