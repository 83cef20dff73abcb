/*
 * Checks that MemberCipher, once started with a Tcl password, keys its stream from the password's
 * byte-array form and transforms a buffer in place, and that a cipher never started changes
 * nothing.
 */
#include "stowage/member_cipher.h"

#include <gtest/gtest.h>

#include <string>

#include "common/tcl_ref.h"

namespace {

// The published RC4 vector: key "Key", plain text "Plaintext".
std::string Encrypt(Tcl_Obj* password) {
    std::string text = "Plaintext";
    quenlet::stowage::MemberCipher cipher;
    // start must come before apply; apply rewrites the string's own bytes.
    cipher.start(password);
    cipher.apply(reinterpret_cast<unsigned char*>(text.data()), text.size());
    return text;
}

TEST(MemberCipher, KeysFromTheByteArrayFormOfThePassword) {
    // Tcl is set up before any Tcl_Obj is made.
    Tcl_FindExecutable(nullptr);
    const std::string expected = "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3";
    quenlet::ObjRef plain(Tcl_NewStringObj("Key", -1));
    EXPECT_EQ(Encrypt(plain.get()), expected);
    // U+0165 keeps its low 8 bits, 0x65 ('e').
    quenlet::ObjRef wide(Tcl_NewStringObj("K\xC5\xA5y", -1));
    EXPECT_EQ(Encrypt(wide.get()), expected);
}

TEST(MemberCipher, InactiveLeavesBytesAlone) {
    quenlet::stowage::MemberCipher cipher;
    std::string text = "Plaintext";
    cipher.apply(reinterpret_cast<unsigned char*>(text.data()), text.size());
    EXPECT_FALSE(cipher.active());
    EXPECT_EQ(text, "Plaintext");
}

}  // namespace
