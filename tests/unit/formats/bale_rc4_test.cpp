/*
 * Checks the RC4 routines in the bale namespace against fixed ciphertexts and a fixed keystream,
 * then checks how they behave as a stream. A keyed Rc4State carries its position from one Rc4Crypt
 * call to the next, so cutting the data into pieces must give the same result as one pass.
 * Applying the same key twice must give back the input. Edge cases are pinned too: key bytes past
 * the 256th have no effect, a zero length leaves the state untouched, and an empty key is refused
 * with 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bale/rc4.h"

namespace {

using namespace quenlet::bale;
using Bytes = std::vector<unsigned char>;

Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Takes two hex digits at a time, and the loop requires i + 1 to be inside the string, so an odd
// trailing digit is dropped.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Keys a fresh state on every call, so each result starts at keystream offset 0. The data is taken
// by value and encrypted in place.
Bytes Crypt(const Bytes& key, Bytes data) {
    Rc4State state;
    Rc4KeyBytes(key, state);
    Rc4Crypt(state, data.data(), data.size());
    return data;
}

TEST(Rc4, PublishedVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherHex;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crypt(FromText(c.key), FromText(c.plain)), FromHex(c.cipherHex)) << c.key;
}

TEST(Rc4, Rfc6229KeystreamForA40BitKey) {
    // Keystream at offset 0 for the key 0x0102030405 (RFC 6229).
    EXPECT_EQ(Crypt(FromHex("0102030405"), Bytes(16, 0)), FromHex("b2396305f03dc027ccc3524a0a1118a8"));
}

TEST(Rc4, SplitCallsEqualOneCall) {
    Bytes data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31);
    const Bytes key = FromText("password");
    const Bytes whole = Crypt(key, data);
    // Appending data.size() makes the last piece run to the end. A cut at 0 makes an empty first
    // call, and the cuts 255, 256 and 257 straddle the 256-byte mark.
    for (std::vector<std::size_t> cuts :
         {std::vector<std::size_t>{1}, {0, 1, 2, 500}, {999}, {255, 256, 257}}) {
        Rc4State state;
        Rc4KeyBytes(key, state);
        Bytes pieces = data;
        std::size_t from = 0;
        cuts.push_back(data.size());
        for (std::size_t cut : cuts) {
            Rc4Crypt(state, pieces.data() + from, cut - from);
            from = cut;
        }
        EXPECT_EQ(pieces, whole);
    }
}

TEST(Rc4, TwiceGivesBackTheInput) {
    const Bytes data = FromText("member bytes \x01\x02\xff");
    EXPECT_EQ(Crypt(FromText("k"), Crypt(FromText("k"), data)), data);
}

TEST(Rc4, OnlyTheFirst256KeyBytesCount) {
    Bytes longKey(300);
    for (std::size_t i = 0; i < longKey.size(); ++i) longKey[i] = static_cast<unsigned char>(i * 7 + 1);
    Rc4State a, b;
    Rc4KeyBytes(longKey, a);
    Rc4KeyBytes(Bytes(longKey.begin(), longKey.begin() + 256), b);
    // Equal states show that bytes 256 to 299 of the 300-byte key changed nothing.
    EXPECT_EQ(a, b);
}

TEST(Rc4, ZeroLengthChangesNothing) {
    Rc4State state;
    Rc4KeyBytes(FromText("abc"), state);
    const Rc4State before = state;
    unsigned char byte = 0x5A;
    // A zero length returns 0 and must touch neither the state nor the byte behind the pointer.
    EXPECT_EQ(Rc4Crypt(state, &byte, 0), 0);
    EXPECT_EQ(state, before);
    EXPECT_EQ(byte, 0x5A);
}

TEST(Rc4, EmptyKeyIsRefused) {
    Rc4State state;
    EXPECT_EQ(Rc4KeyBytes({}, state), 1);
}

}  // namespace
