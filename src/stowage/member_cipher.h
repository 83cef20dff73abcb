// The RC4 keystream of one bale member: keyed afresh from the password for every member, then run
// continuously over the member's stored bytes. An inactive cipher leaves bytes as they are.
#pragma once

#include <tcl.h>

#include <cstddef>

#include "balevfs/rc4.h"

namespace quenlet {

class MemberCipher {
public:
    // Keys the cipher from the byte-array form of `password` (which must not be empty).
    void start(Tcl_Obj* password) {
        Rc4Key(password, state_);
        active_ = true;
    }
    bool active() const { return active_; }
    // XORs the next keystream bytes into `buffer` when active.
    void apply(unsigned char* buffer, std::size_t length) {
        if (active_) Rc4Crypt(state_, buffer, length);
    }

private:
    Rc4State state_{};
    bool active_ = false;
};

}  // namespace quenlet
