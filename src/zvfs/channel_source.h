// A ByteSource over an open Tcl channel in binary translation.
#pragma once

#include <tcl.h>

#include "zvfs/zip_directory.h"

namespace quenlet::zvfs {

class ChannelSource : public ByteSource {
public:
    // The channel stays owned by the caller.
    explicit ChannelSource(Tcl_Channel channel);
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::span<std::byte> out) override;

private:
    Tcl_Channel channel_;
    std::uint64_t size_ = 0;
};

}  // namespace quenlet::zvfs
