// The "balevfs" file system: attributes and member channels of bale entries.
#include <memory>
#include <mutex>
#include <vector>

#include "formats/bale/rc4.h"
#include "balevfs/state.h"
#include "vfs/member_channel.h"

namespace balevfs {

namespace {

VfsTables& Tables() {
    return *State().tables;
}

const char* const kAttributeNames[] = {"-archive", "-compressedsize",   "-method", "-mount",
                                       "-offset",  "-uncompressedsize", nullptr};

int GetAttribute(int index, const VfsEntry& entry, Tcl_Obj** result) {
    static const char* const kMethodNames[] = {"none", "zlib", "lzma"};
    switch (index) {
        case 0:
            *result = Tcl_NewStringObj(entry.mount->archivePath.data(), static_cast<int>(entry.mount->archivePath.size()));
            return TCL_OK;
        case 1:
            *result = Tcl_NewWideIntObj(entry.storedSize);
            return TCL_OK;
        case 2:
            *result = Tcl_NewStringObj(
                entry.method >= 0 && entry.method <= 2 ? kMethodNames[entry.method] : "unknown", -1);
            return TCL_OK;
        case 3:
            *result = Tcl_NewStringObj(entry.mount->mountPoint.data(), static_cast<int>(entry.mount->mountPoint.size()));
            return TCL_OK;
        case 4:
            *result = Tcl_NewWideIntObj(entry.offset);
            return TCL_OK;
        case 5:
            *result = Tcl_NewWideIntObj(entry.uncompressedSize);
            return TCL_OK;
        default:
            return TCL_ERROR;
    }
}

// The RC4 keystream of one member, keyed from the password in force when it was opened.
class Rc4Cipher final : public VfsCipher {
public:
    explicit Rc4Cipher(std::vector<unsigned char> key) : key_(std::move(key)) { Restart(); }
    void Restart() override { quenlet::bale::Rc4KeyBytes(key_, state_); }
    void Apply(unsigned char* data, std::size_t size) override { quenlet::bale::Rc4Crypt(state_, data, size); }

private:
    std::vector<unsigned char> key_;
    quenlet::bale::Rc4State state_{};
};

Tcl_Channel OpenMember(Tcl_Interp* interp, VfsEntry& entry) {
    const auto& mount = static_cast<const BaleMount&>(*entry.mount);
    quenlet::ChannelOwner host = VfsOpenHostFile(interp, mount.hostPath);
    if (!host) return nullptr;
    VfsMemberParams params;
    params.namePrefix = "balevfs";
    params.entryAddress = &entry;
    params.channelNumber = Tables().NextChannelNumber();
    params.method = static_cast<VfsMethod>(entry.method);
    params.storedSize = entry.storedSize;
    params.uncompressedSize = entry.uncompressedSize;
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

constinit const VfsFormat kBaleFormat = {"balevfs",    "BALE",     Tables, kAttributeNames,
                                         GetAttribute, OpenMember, nullptr};

const Tcl_Filesystem* Filesystem() {
    return VfsFilesystem<kBaleFormat>::Record();
}

BaleState& State() {
    static BaleState* state = new BaleState;
    return *state;
}

}  // namespace balevfs
