// The RC4 keystream of one bale member: keyed afresh from the password for every member, then run
// continuously over the member's stored bytes. An inactive cipher leaves bytes as they are.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <span>

#include "formats/bale/rc4.h"

namespace quenlet::stowage {

class MemberCipher {
public:
    // Keys the cipher from the byte-array form of `password` (the low 8 bits of each character;
    // it must not be empty).
    void start(Tcl_Obj* password) {
        int length = 0;
        const unsigned char* bytes = Tcl_GetByteArrayFromObj(password, &length);
        bale::Rc4KeyBytes(std::span<const unsigned char>(bytes, static_cast<std::size_t>(length)), state_);
        active_ = true;
    }
    bool active() const { return active_; }
    // XORs the next keystream bytes into `buffer` when active.
    void apply(unsigned char* buffer, std::size_t length) {
        if (active_) bale::Rc4Crypt(state_, buffer, length);
    }

private:
    bale::Rc4State state_{};
    bool active_ = false;
};

}  // namespace quenlet::stowage
