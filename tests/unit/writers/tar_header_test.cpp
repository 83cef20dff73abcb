/*
 * Checks the building of a 512-byte tar header block in the ustar layout. StowageStoreOctal writes
 * fixed-width, NUL-terminated octal fields. StartTarHeader places the name (split into prefix and
 * name when long), mode, ids, mtime and owner names. FinishTarHeader then adds the type flag,
 * size, link name, device numbers and checksum to the same block. Each step reports a
 * TarHeaderStatus instead of writing a value that does not fit, and TarHeaderMessage turns that
 * status into text.
 */
#include "stowage/tar_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quenlet::stowage;

// Copies the bytes raw, embedded NULs included, so expectations can state a field's full width.
std::string Text(const TarBlock& block, std::size_t offset, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(block.data()) + offset, size);
}

// Mode 0100644 is octal, uid is 1000, gid is 100 and mtime is 1700000000. The second member
// receives the name's length.
TarCommonFields Fields(std::string_view name) {
    return TarCommonFields{name, name.size(), 0100644, 1000, 100, 1700000000, "alice", "staff"};
}

// Parses an octal field the way a reader does: digits up to the first NUL or space.
std::int64_t ReadOctal(const TarBlock& block, std::size_t offset, std::size_t size) {
    // For example, "0001750\0" reads as 1000: the NUL ends the digits.
    std::int64_t v = 0;
    for (std::size_t i = offset; i < offset + size; ++i) {
        const char c = static_cast<char>(block[i]);
        if (c < '0' || c > '7') break;
        v = v * 8 + (c - '0');
    }
    return v;
}

// A field of width w holds w − 1 zero-padded digits and then a NUL, so an 8-byte field tops out at
// 07777777 = 2097151. A refused value leaves the whole field unchanged, which is why the filler
// 'x' bytes must all survive.
TEST(StoreOctal, FillsDigitsAndNul) {
    struct Case {
        std::size_t width;
        std::int64_t value;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {8, 0755, "0000755"},
        {8, 0, "0000000"},
        {8, 07777777, "7777777"},  // largest value of 7 digits
        {8, 010000000, nullptr},   // 8 digits: as many as the field has bytes
        {8, 0100000000, nullptr},  // 9 digits
        {8, -1, nullptr},          // negative ids do not fit
        {12, 077777777777, "77777777777"},
        {12, 0100000000000, nullptr},
        {12, 4294967296, "40000000000"},  // beyond 32 bits is stored whole
        {7, 0377000, "377000"},
    };
    for (const Case& c : cases) {
        std::array<std::byte, 12> buf;
        buf.fill(std::byte{'x'});
        std::span<std::byte> field(buf.data(), c.width);
        // No interpreter is given, so a refusal only returns false.
        const bool ok = StowageStoreOctal(nullptr, field, c.value);
        SCOPED_TRACE(c.value);
        if (c.stored == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), c.width), std::string(c.width, 'x'));
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), c.width - 1), c.stored);
            EXPECT_EQ(buf[c.width - 1], std::byte{0});
        }
    }
}

// With an interpreter, a refusal also leaves the message in its result.
TEST(StoreOctal, SetsMessageInInterpreter) {
    Tcl_Interp* interp = Tcl_CreateInterp();
    std::array<std::byte, 8> field{};
    EXPECT_FALSE(StowageStoreOctal(interp, field, -5));
    EXPECT_STREQ(Tcl_GetStringResult(interp), "failed to store integer value: octal too long");
    Tcl_DeleteInterp(interp);
}

// Offsets: name 0, mode 100, uid 108 (1000 = 01750), gid 116 (100 = 0144), size 124 (513 = 01001),
// mtime 136, checksum 148, type 156, magic 257, uname 265, gname 297, prefix 345, padding 500–511.
TEST(TarHeader, RegularFileLayout) {
    TarBlock block;
    ASSERT_EQ(StartTarHeader(Fields("dir/file.txt"), block), TarHeaderStatus::Ok);
    ASSERT_EQ(FinishTarHeader(block, TarType::Regular, 513, {}), TarHeaderStatus::Ok);
    EXPECT_EQ(Text(block, 0, 13), std::string("dir/file.txt\0", 13));
    EXPECT_EQ(Text(block, 100, 8), std::string("0100644\0", 8));
    EXPECT_EQ(Text(block, 108, 8), std::string("0001750\0", 8));
    EXPECT_EQ(Text(block, 116, 8), std::string("0000144\0", 8));
    EXPECT_EQ(Text(block, 124, 12), std::string("00000001001\0", 12));
    EXPECT_EQ(ReadOctal(block, 136, 12), 1700000000);
    EXPECT_EQ(Text(block, 156, 1), "0");
    EXPECT_EQ(Text(block, 257, 8), std::string("ustar\0  ", 8));
    EXPECT_EQ(Text(block, 265, 6), std::string("alice\0", 6));
    EXPECT_EQ(Text(block, 297, 6), std::string("staff\0", 6));
    EXPECT_EQ(Text(block, 345, 155), std::string(155, '\0'));
    EXPECT_EQ(Text(block, 500, 12), std::string(12, '\0'));
    // Six digits, a NUL and a space; a reader recomputes the same sum.
    EXPECT_EQ(block[154], std::byte{0});
    EXPECT_EQ(block[155], std::byte{' '});
    EXPECT_EQ(ReadOctal(block, 148, 8), TarHeaderChecksum(block));
    // A reader's sum adds every byte, counting the eight checksum bytes as spaces (32), so the
    // value stored there cannot feed into itself.
    unsigned sum = 0;
    for (std::size_t i = 0; i < block.size(); ++i) sum += (i >= 148 && i < 156) ? 32 : unsigned(block[i]);
    EXPECT_EQ(TarHeaderChecksum(block), sum);
}

// A directory gets a trailing slash on its name, its size stored as zero whatever is passed, and
// type '5'.
TEST(TarHeader, DirectoryGetsSlashAndZeroSize) {
    TarBlock block;
    ASSERT_EQ(StartTarHeader(Fields("docs"), block), TarHeaderStatus::Ok);
    ASSERT_EQ(FinishTarHeader(block, TarType::Directory, 4096, {}), TarHeaderStatus::Ok);
    EXPECT_EQ(Text(block, 0, 6), std::string("docs/\0", 6));
    EXPECT_EQ(Text(block, 124, 12), std::string("00000000000\0", 12));
    EXPECT_EQ(Text(block, 156, 1), "5");
}

// Start accepts a name of exactly 100 bytes. Finish then needs a 101st byte for the slash, so it
// refuses the directory.
TEST(TarHeader, DirectoryWithFullNameFieldIsRefused) {
    const std::string name(100, 'd');
    TarBlock block;
    ASSERT_EQ(StartTarHeader(Fields(name), block), TarHeaderStatus::Ok);
    EXPECT_EQ(FinishTarHeader(block, TarType::Directory, 0, {}), TarHeaderStatus::NameTooLong);
}

// A symlink gets type '2' with the link name right after it at 157. A link of 100 bytes fills the
// field without a NUL, while 101 bytes are refused. A fifo is '6' with zeroed device fields, and
// Special leaves the type byte at zero.
TEST(TarHeader, SymbolicLinkAndSpecialFiles) {
    TarBlock block;
    ASSERT_EQ(StartTarHeader(Fields("link"), block), TarHeaderStatus::Ok);
    ASSERT_EQ(FinishTarHeader(block, TarType::SymbolicLink, 0, "../target"), TarHeaderStatus::Ok);
    EXPECT_EQ(Text(block, 156, 11), std::string("2../target\0", 11));

    ASSERT_EQ(StartTarHeader(Fields("fifo"), block), TarHeaderStatus::Ok);
    ASSERT_EQ(FinishTarHeader(block, TarType::Fifo, 0, {}), TarHeaderStatus::Ok);
    EXPECT_EQ(block[156], std::byte{'6'});
    EXPECT_EQ(Text(block, 329, 16), std::string(16, '\0'));
    EXPECT_EQ(ReadOctal(block, 148, 8), TarHeaderChecksum(block));

    ASSERT_EQ(StartTarHeader(Fields("odd"), block), TarHeaderStatus::Ok);
    ASSERT_EQ(FinishTarHeader(block, TarType::Special, 0, {}), TarHeaderStatus::Ok);
    EXPECT_EQ(block[156], std::byte{0});

    ASSERT_EQ(StartTarHeader(Fields("link"), block), TarHeaderStatus::Ok);
    EXPECT_EQ(FinishTarHeader(block, TarType::SymbolicLink, 0, std::string(101, 't')),
              TarHeaderStatus::LinkTooLong);
    ASSERT_EQ(StartTarHeader(Fields("link"), block), TarHeaderStatus::Ok);
    EXPECT_EQ(FinishTarHeader(block, TarType::SymbolicLink, 0, std::string(100, 't')), TarHeaderStatus::Ok);
    EXPECT_EQ(Text(block, 157, 100), std::string(100, 't'));
}

// Each device number is stored as seven octal digits and a NUL: 259 = 0403, 65535 = 0177777, and
// 2097151 = 7777777 is the largest that fits.
TEST(TarHeader, DevicesCarryTheirNumbers) {
    struct Case {
        TarType type;
        char flag;
        TarDevice device;
        const char* fields;  // devmajor and devminor, 16 bytes
    };
    const Case cases[] = {
        {TarType::CharacterDevice, '3', {1, 3}, "0000001\0" "0000003\0"},
        {TarType::BlockDevice, '4', {259, 65535}, "0000403\0" "0177777\0"},
        {TarType::BlockDevice, '4', {2097151, 0}, "7777777\0" "0000000\0"},
    };
    for (const Case& c : cases) {
        TarBlock block;
        ASSERT_EQ(StartTarHeader(Fields("dev"), block), TarHeaderStatus::Ok);
        ASSERT_EQ(FinishTarHeader(block, c.type, 0, {}, c.device), TarHeaderStatus::Ok);
        EXPECT_EQ(block[156], std::byte{static_cast<unsigned char>(c.flag)});
        EXPECT_EQ(Text(block, 329, 16), std::string(c.fields, 16));
        EXPECT_EQ(ReadOctal(block, 148, 8), TarHeaderChecksum(block));
    }
    // Numbers of more than seven octal digits do not fit their fields.
    TarBlock block;
    ASSERT_EQ(StartTarHeader(Fields("dev"), block), TarHeaderStatus::Ok);
    // 2097152 = 010000000 needs eight digits, and −1 cannot be stored. Either one makes Finish
    // fail, and a failed Finish can be followed by another call on the same block.
    EXPECT_EQ(FinishTarHeader(block, TarType::CharacterDevice, 0, {}, {2097152, 0}), TarHeaderStatus::OctalTooLong);
    EXPECT_EQ(FinishTarHeader(block, TarType::BlockDevice, 0, {}, {0, -1}), TarHeaderStatus::OctalTooLong);

}

// A name of up to 100 bytes goes whole into the name field. A longer name is split at a slash: the
// text before it goes into the prefix (at most 155 bytes) and the text after it into the name (at
// most 100). For length 150 with the slash at 60, that gives a 60-byte prefix and 150 − 61 = 89
// name bytes. Length 256 is refused even though its parts would fit the fields.
TEST(TarHeader, NamePlacement) {
    // Builds a name of `length` bytes with its last slash at `slash` (or none).
    auto makeName = [](std::size_t length, std::size_t slash) {
        std::string n(length, 'n');
        if (slash < length) n[slash] = '/';
        return n;
    };
    struct Case {
        std::size_t length, slash;
        TarHeaderStatus status;
        std::size_t prefixLength, nameLength;
    } cases[] = {
        {100, 999, TarHeaderStatus::Ok, 0, 100},  // fills the field with no NUL
        {150, 60, TarHeaderStatus::Ok, 60, 89},
        {150, 40, TarHeaderStatus::NameTooLong, 0, 0},   // 109 bytes after the slash
        {150, 999, TarHeaderStatus::NameTooLong, 0, 0},  // no slash
        {200, 156, TarHeaderStatus::NameTooLong, 0, 0},  // prefix of 156
        {255, 155, TarHeaderStatus::Ok, 155, 99},
        {256, 155, TarHeaderStatus::NameTooLong, 0, 0},  // over 255 bytes
    };
    for (const Case& c : cases) {
        // Packs length and slash position into one number to tell the cases apart.
        SCOPED_TRACE(c.length * 1000 + c.slash);
        const std::string name = makeName(c.length, c.slash);
        TarBlock block;
        ASSERT_EQ(StartTarHeader(Fields(name), block), c.status);
        if (c.status != TarHeaderStatus::Ok) continue;
        const std::string nameField = Text(block, 0, 100);
        const std::string prefixField = Text(block, 345, 155);
        // A field's length is the position of its first NUL, or its full width when it has none.
        EXPECT_EQ(nameField.find('\0') == std::string::npos ? 100 : nameField.find('\0'), c.nameLength);
        EXPECT_EQ(prefixField.find('\0') == std::string::npos ? 155 : prefixField.find('\0'), c.prefixLength);
        if (c.prefixLength) {
            EXPECT_EQ(prefixField.substr(0, c.prefixLength), name.substr(0, c.slash));
            EXPECT_EQ(nameField.substr(0, c.nameLength), name.substr(c.slash + 1));
        }
    }
}

// Splitting at a leading slash would leave an empty prefix. With no other slash, the 101-byte name
// cannot be split and is refused.
TEST(TarHeader, LongNameSplitIgnoresLeadingSlashOnly) {
    // Normalised name of 101 bytes whose only slash is its first character.
    const std::string name = "/" + std::string(100, 'a');
    TarBlock block;
    EXPECT_EQ(StartTarHeader(Fields(name), block), TarHeaderStatus::NameTooLong);
}

// A 40-byte user name is cut to the 32-byte field with no NUL, and the group name next to it stays
// intact.
TEST(TarHeader, OwnerNamesAndNumbersThatDoNotFit) {
    TarCommonFields f = Fields("a");
    const std::string longName(40, 'u');
    f.uname = longName;
    TarBlock block;
    ASSERT_EQ(StartTarHeader(f, block), TarHeaderStatus::Ok);
    EXPECT_EQ(Text(block, 265, 32), std::string(32, 'u'));  // no terminating NUL
    EXPECT_EQ(Text(block, 297, 6), std::string("staff\0", 6));

    // Sets each numeric field to −1 in turn through a pointer to member. Each one makes Start
    // refuse the header.
    for (std::int64_t TarCommonFields::*member :
         {&TarCommonFields::uid, &TarCommonFields::gid, &TarCommonFields::mode, &TarCommonFields::mtime}) {
        TarCommonFields bad = Fields("a");
        bad.*member = -1;
        EXPECT_EQ(StartTarHeader(bad, block), TarHeaderStatus::OctalTooLong);
    }
    TarCommonFields bigUid = Fields("a");
    // 1 << 21 is 010000000, eight digits, one more than the 8-byte field holds. One less,
    // 07777777, fits.
    bigUid.uid = 1 << 21;  // eight octal digits
    EXPECT_EQ(StartTarHeader(bigUid, block), TarHeaderStatus::OctalTooLong);
    bigUid.uid = (1 << 21) - 1;
    EXPECT_EQ(StartTarHeader(bigUid, block), TarHeaderStatus::Ok);

    ASSERT_EQ(StartTarHeader(Fields("big"), block), TarHeaderStatus::Ok);
    // 1 << 33 is 0100000000000, twelve digits, while the 12-byte size field holds only eleven.
    EXPECT_EQ(FinishTarHeader(block, TarType::Regular, std::int64_t{1} << 33, {}),
              TarHeaderStatus::OctalTooLong);
}

TEST(TarHeader, MessagesOfFailures) {
    EXPECT_STREQ(TarHeaderMessage(TarHeaderStatus::NameTooLong), "filename too long");
    EXPECT_STREQ(TarHeaderMessage(TarHeaderStatus::OctalTooLong),
                 "failed to store integer value: octal too long");
}

}  // namespace
