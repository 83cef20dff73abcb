// The "balevfs" file system: attributes and member channels of bale entries.
#include <memory>
#include <mutex>
#include <vector>

#include "formats/bale/rc4.h"
#include "balevfs/state.h"
#include "vfs/member_channel.h"

namespace quenlet::balevfs {

using namespace vfs;

namespace {

// The entry tables held in the shared state.
VfsTables& Tables() {
    return *State().tables;
}

// Method numbers 0 to 2 have names; any other number, for example 3, reads "unknown".
Tcl_Obj* MethodAttribute(const VfsEntry& entry) {
    static const char* const kMethodNames[] = {"none", "zlib", "lzma"};
    return Tcl_NewStringObj(entry.method <= 2 ? kMethodNames[entry.method] : "unknown", -1);
}

// The null pair ends the table.
constexpr VfsAttribute kAttributes[] = {
    {"-archive", VfsArchiveAttribute},
    {"-compressedsize", VfsStoredSizeAttribute},
    {"-method", MethodAttribute},
    {"-mount", VfsMountAttribute},
    {"-offset", VfsOffsetAttribute},
    {"-uncompressedsize", VfsUncompressedSizeAttribute},
    {nullptr, nullptr},
};

// The RC4 keystream of one member, keyed from the password in force when it was opened.
class Rc4Cipher final : public VfsCipher {
public:
    // Keys the state at once, so Apply works without a prior Restart.
    explicit Rc4Cipher(std::vector<unsigned char> key) : key_(std::move(key)) { Restart(); }
    // Rekeys from the stored key, so the keystream starts again from its first byte.
    void Restart() override { quenlet::bale::Rc4KeyBytes(key_, state_); }
    void Apply(unsigned char* data, std::size_t size) override { quenlet::bale::Rc4Crypt(state_, data, size); }

private:
    std::vector<unsigned char> key_;
    quenlet::bale::Rc4State state_{};
};

// The password is copied under its mutex when the member is opened, so a later setPassword does
// not change an open channel. A cipher is added only for encrypted entries while a non-empty
// password is set. A null host ends the open with a null channel.
Tcl_Channel OpenMember(Tcl_Interp* interp, Tcl_Obj*, VfsEntry& entry) {
    const auto& mount = static_cast<const BaleMount&>(*entry.mount);
    quenlet::ChannelOwner host = VfsOpenHostFile(interp, mount.hostPath);
    if (!host) return nullptr;
    VfsMemberParams params = VfsMemberParamsFor(kBaleFormat, entry);
    if (entry.encrypted) {
        std::vector<unsigned char> password;
        {
            const std::lock_guard lock(State().passwordMutex);
            password = State().password;
        }
        if (!password.empty()) params.cipher = std::make_unique<Rc4Cipher>(std::move(password));
    }
    return VfsCreateMemberChannel(std::move(host), entry.offset, std::move(params));
}

}  // namespace

constinit const VfsFormat kBaleFormat = {"balevfs", "BALE", Tables, kAttributes, OpenMember, nullptr, false};

const Tcl_Filesystem* Filesystem() {
    return VfsFilesystem<kBaleFormat>::Record();
}

// Created on the first call and never deleted, so the same state serves every interpreter.
BaleState& State() {
    static BaleState* state = new BaleState;
    return *state;
}

}  // namespace quenlet::balevfs
