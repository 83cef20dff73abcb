// The RC4 keystream of one bale member: keyed afresh from the password for every member, then run
// continuously over the member's stored bytes. An inactive cipher leaves bytes as they are.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <memory>

namespace quenlet {

class MemberCipher {
public:
    MemberCipher();
    ~MemberCipher();
    MemberCipher(const MemberCipher&) = delete;
    MemberCipher& operator=(const MemberCipher&) = delete;

    // Keys the cipher from the byte-array form of `password` (which must not be empty).
    void start(Tcl_Obj* password);
    bool active() const { return active_; }
    // XORs the next keystream bytes into `buffer` when active.
    void apply(unsigned char* buffer, std::size_t length);

private:
    struct State;
    std::unique_ptr<State> state_;
    bool active_ = false;
};

}  // namespace quenlet
