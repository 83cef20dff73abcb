// The read-only channel that delivers one archive member: it reads the stored bytes from
// the host file, decrypts them when the format gives a cipher, decodes them (stored, raw
// deflate or LZMA) and stops at the member's uncompressed size. Positions are 64-bit.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/tcl_ref.h"
#include "vfs/entry_tree.h"
#include "vfs/filesystem.h"

namespace quenlet::vfs {

// A keystream that a member's stored bytes are XORed with, starting at its first byte.
class VfsCipher {
public:
    virtual ~VfsCipher() = default;
    // Back to the keystream's start (keys the cipher again).
    virtual void Restart() = 0;
    // XORs `size` bytes in place with the next keystream bytes.
    virtual void Apply(unsigned char* data, std::size_t size) = 0;
    // Advances the keystream by `count` bytes.
    void Skip(Tcl_WideInt count);
};

struct VfsMemberParams {
    const char* namePrefix = "";  // channel names are the prefix and two hex numbers
    const void* entryAddress = nullptr;
    unsigned channelNumber = 0;  // from VfsTables::NextChannelNumber
    VfsMethod method = VfsMethod::Stored;
    Tcl_WideInt storedSize = 0;
    Tcl_WideInt uncompressedSize = 0;
    std::unique_ptr<VfsCipher> cipher;  // null: the bytes are used as stored
    std::string memberName;             // the member's path below its mount point, for messages
    // The CRC-32 of the member's bytes, checked when they have been read from start to end
    // in one pass; nothing: not checked.
    std::optional<std::uint32_t> crc;
};

// The parameters that follow from the format and the entry: name prefix (the format's
// name), entry address, a channel number from the format's counter, method, sizes, the
// member's name and, for formats that have one, its CRC-32. The format adjusts the rest.
VfsMemberParams VfsMemberParamsFor(const VfsFormat& format, const VfsEntry& entry);

// Opens a host file for reading with binary translation. On failure the channel is
// empty and Tcl's message is in the interpreter (when there is one).
quenlet::ChannelOwner VfsOpenHostFile(Tcl_Interp* interp, const std::string& path);

// Creates the member channel over an open host file, positioned at the member's first
// stored byte `dataOffset`. Returns null (and closes the host file) when the host file
// cannot be positioned there or the decoder cannot start.
Tcl_Channel VfsCreateMemberChannel(quenlet::ChannelOwner host, Tcl_WideInt dataOffset,
                                   VfsMemberParams params);

}  // namespace quenlet::vfs
