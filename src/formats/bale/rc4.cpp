/*
 * Runs RC4 over a 258-byte state whose first two bytes carry the indices i and j between calls, so
 * one Rc4KeyBytes followed by any number of Rc4Crypt calls yields one continuous keystream.
 */
#include "formats/bale/rc4.h"

#include <utility>

namespace quenlet::bale {

int Rc4KeyBytes(std::span<const unsigned char> key, Rc4State& state) {
    state[0] = 0;
    state[1] = 0;
    unsigned char* s = state.data() + 2;
    for (int k = 0; k < 256; ++k) s[k] = static_cast<unsigned char>(k);
    // Returning here keeps the loop below from taking a remainder by a zero key size.
    if (key.empty()) return 1;
    unsigned t = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        // Key bytes repeat cyclically: with a 5-byte key, step 7 uses key[2].
        t = (t + s[k] + key[k % key.size()]) & 0xFF;
        std::swap(s[k], s[t]);
    }
    return 0;
}

int Rc4Crypt(Rc4State& state, unsigned char* buffer, std::size_t length) {
    unsigned i = state[0];
    unsigned j = state[1];
    unsigned char* s = state.data() + 2;
    for (std::size_t n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        buffer[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
    // Storing i and j back lets the next call continue the keystream where this one stopped.
    state[0] = static_cast<unsigned char>(i);
    state[1] = static_cast<unsigned char>(j);
    return 0;
}

}  // namespace quenlet::bale
