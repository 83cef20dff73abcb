// RC4 as the bale format uses it: plain key schedule from the password's bytes, no hashing,
// no initialisation vector, no discarded keystream. Keyed afresh for every member, so the
// keystream starts at each member's first stored byte.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace quenlet::bale {

// 258 bytes: index i, index j, then the permutation S[0..255].
using Rc4State = std::array<unsigned char, 258>;

// Keys the state from raw key bytes; only the first 256 bytes matter. An empty key leaves
// the state unkeyed (identity permutation) and returns 1; otherwise 0.
int Rc4KeyBytes(std::span<const unsigned char> key, Rc4State& state);

// XORs `length` bytes in place with the next keystream bytes. Encrypting and decrypting are
// the same operation; a buffer may be split across calls at any byte. Returns 0.
int Rc4Crypt(Rc4State& state, unsigned char* buffer, std::size_t length);

}  // namespace quenlet::bale
