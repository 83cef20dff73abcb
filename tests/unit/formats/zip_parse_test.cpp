// Parsing the ZIP records: end records, ZIP64 fields, central and local headers.
#include "formats/zip/records.h"

#include <gtest/gtest.h>

#include "../zvfs/zip_bytes.h"

using namespace quenlet::zip;
using zvfs_test::ByteWriter;

TEST(ZipRecords, LittleEndianReads) {
    ByteWriter w;
    w.U64(0x0807060504030201ULL);
    // Bytes 01 to 08 are stored in order, so ReadU32 at offset 1 takes 02 to 05, low byte first,
    // giving 0x05040302.
    EXPECT_EQ(ReadU16(w.bytes, 0), 0x0201);
    EXPECT_EQ(ReadU32(w.bytes, 1), 0x05040302u);
    EXPECT_EQ(ReadU64(w.bytes, 0), 0x0807060504030201ULL);
}

TEST(ZipRecords, EndRecordIsFoundBehindItsComment) {
    ByteWriter w;
    w.Text("leading data");
    zvfs_test::EndRecord(w, 3, 100, 7, "a comment");
    // The second argument is the whole file's size. In the next case it exceeds the buffer, which
    // makes the buffer the file's tail.
    const auto at = FindEndRecord(w.bytes, w.Size());
    ASSERT_TRUE(at);
    // "leading data" is 12 bytes, so the record starts at 12.
    EXPECT_EQ(*at, 12u);
    const EndRecord end = ParseEndRecord(w.bytes, *at, 0);
    EXPECT_EQ(end.position, 12u);
    EXPECT_EQ(end.entries, 3u);
    EXPECT_EQ(end.directorySize, 100u);
    EXPECT_EQ(end.directoryOffset, 7u);
    EXPECT_EQ(end.commentLength, 9u);
    EXPECT_FALSE(end.zip64);
}

TEST(ZipRecords, EndRecordTailOffsetCountsIntoPosition) {
    ByteWriter w;
    zvfs_test::EndRecord(w, 0, 0, 0);
    const auto at = FindEndRecord(w.bytes, 1000 + w.Size());
    ASSERT_TRUE(at);
    // The position adds the tail offset 1000 to the record's offset 0 within the buffer.
    EXPECT_EQ(ParseEndRecord(w.bytes, *at, 1000).position, 1000u);
}

TEST(ZipRecords, CommentThatHoldsASignatureDoesNotHideTheRecord) {
    // The comment carries a fake end record whose own comment length does not
    // reach the end of the file; the real record is chosen.
    ByteWriter fake;
    zvfs_test::EndRecord(fake, 9, 9, 9);
    // The fake record is copied byte for byte into the comment. The "tail" after it means the
    // fake's empty comment ends 4 bytes short of the file end, so only the real record at 0 fits.
    std::string comment(fake.bytes.size(), '\0');
    for (std::size_t i = 0; i < comment.size(); ++i) comment[i] = static_cast<char>(fake.bytes[i]);
    comment += "tail";
    ByteWriter w;
    zvfs_test::EndRecord(w, 1, 46, 0, comment);
    const auto at = FindEndRecord(w.bytes, w.Size());
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, 0u);
}

TEST(ZipRecords, NoEndRecord) {
    ByteWriter w;
    // Only three of the four signature bytes are present.
    w.Text("PK\x05");  // a signature cut short
    EXPECT_FALSE(FindEndRecord(w.bytes, w.Size()));
    ByteWriter shortFile;
    shortFile.Text("short");
    // Five bytes cannot hold the 22-byte end record.
    EXPECT_FALSE(FindEndRecord(shortFile.bytes, shortFile.Size()));
    ByteWriter empty;
    EXPECT_FALSE(FindEndRecord(empty.bytes, 0));
}

TEST(ZipRecords, RecordWithTruncatedCommentIsStillFound) {
    ByteWriter w;
    zvfs_test::EndRecord(w, 0, 0, 0);
    // value_or(99) keeps a miss apart from a hit at offset 0.
    w.bytes[20] = std::byte{5};  // claims 5 comment bytes; the file has 2
    w.Text("ab");
    EXPECT_EQ(FindEndRecord(w.bytes, w.Size()).value_or(99), 0u);
}

TEST(ZipRecords, ExactCommentLengthWinsOverLaterSignature) {
    // The comment holds a whole fake record followed by more bytes; the record
    // whose comment reaches exactly the end of the file is taken.
    ByteWriter w;
    // The comment is 30 'x', a 22-byte fake record and "end", 55 bytes in all. Only the real
    // record's comment length of 55 reaches the end of the file exactly.
    zvfs_test::EndRecord(w, 2, 0, 0, std::string(30, 'x') + "PK\x05\x06" + std::string(18, '\0') + "end");
    EXPECT_EQ(FindEndRecord(w.bytes, w.Size()).value_or(99), 0u);
}

TEST(ZipRecords, Zip64FieldsReplaceSaturatedOnes) {
    ByteWriter z;
    // The ZIP64 end record is the signature, record size 44, two versions and two disk numbers,
    // then entries on disk, total entries, directory size and directory offset, each 64 bits.
    z.U32(0x06064b50).U64(44).U16(45).U16(45).U32(0).U32(0);
    z.U64(70000).U64(70000).U64(0x1'0000'0010ULL).U64(0x2'0000'0000ULL);
    EndRecord end;
    end.entries = 0xFFFF;
    // The ZIP64 record holds 0x1_0000_0010 here, but the size stays 1234 because only a saturated
    // field is replaced.
    end.directorySize = 1234;  // not saturated: kept
    end.directoryOffset = 0xFFFFFFFF;
    ASSERT_TRUE(ApplyZip64EndRecord(z.bytes, 500, end));
    EXPECT_TRUE(end.zip64);
    EXPECT_EQ(end.entries, 70000u);
    EXPECT_EQ(end.directorySize, 1234u);
    EXPECT_EQ(end.directoryOffset, 0x2'0000'0000ULL);
    // directoryEnd takes the position passed in, 500.
    EXPECT_EQ(end.directoryEnd, 500u);

    z.bytes[0] = std::byte{0};
    EndRecord untouched;
    EXPECT_FALSE(ApplyZip64EndRecord(z.bytes, 0, untouched));
    // The record is 56 bytes (4 + 8 + 2 + 2 + 4 + 4 + 4 * 8), so 55 bytes is one short.
    EXPECT_FALSE(ApplyZip64EndRecord(std::span(z.bytes).first(55), 0, untouched));
}

TEST(ZipRecords, Zip64Locator) {
    ByteWriter w;
    // The locator is 20 bytes: the signature, the disk, the 64-bit end record offset and the disk
    // count. Cutting it to 19 must fail.
    w.U32(0x07064b50).U32(0).U64(0x1'2345'6789ULL).U32(1);
    const auto locator = ParseZip64Locator(w.bytes);
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->endRecordOffset, 0x1'2345'6789ULL);
    EXPECT_FALSE(ParseZip64Locator(std::span(w.bytes).first(19)));
}

TEST(ZipRecords, CentralHeaderFields) {
    ByteWriter w;
    zvfs_test::CentralHeader(w, {.name = "dir/file.txt",
                                 .crc = 0xDEADBEEF,
                                 .csize = 10,
                                 .usize = 20,
                                 .offset = 30,
                                 .method = 8,
                                 .flags = 8,
                                 .time = 0x6B3C,
                                 .date = 0x5A21,
                                 .extra = "xyzw",
                                 .comment = "hi"});
    w.Text("next record");
    std::size_t recordSize = 0;
    const auto h = ParseCentralHeader(w.bytes, &recordSize);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->name, "dir/file.txt");
    EXPECT_EQ(h->crc32, 0xDEADBEEFu);
    EXPECT_EQ(h->compressedSize, 10u);
    EXPECT_EQ(h->uncompressedSize, 20u);
    EXPECT_EQ(h->localHeaderOffset, 30u);
    EXPECT_EQ(h->method, 8);
    EXPECT_EQ(h->flags, 8);
    EXPECT_EQ(h->dosTime, 0x6B3C);
    EXPECT_EQ(h->dosDate, 0x5A21);
    // 46 fixed bytes plus the name (12), extra (4) and comment (2) make 64. The "next record"
    // bytes after them are not counted.
    EXPECT_EQ(recordSize, 46u + 12 + 4 + 2);
}

TEST(ZipRecords, CentralHeaderRefusesShortOrUnsignedBytes) {
    ByteWriter w;
    zvfs_test::CentralHeader(w, {.name = "name", .comment = "c"});
    // Every cut short of the full record is refused, names included.
    for (std::size_t n = 0; n < w.Size(); ++n) {
        EXPECT_FALSE(ParseCentralHeader(std::span(w.bytes).first(n))) << n;
    }
    EXPECT_TRUE(ParseCentralHeader(w.bytes));
    // Changing byte 2 breaks the signature.
    w.bytes[2] = std::byte{3};
    EXPECT_FALSE(ParseCentralHeader(w.bytes));
}

TEST(ZipRecords, CentralHeaderZip64Extra) {
    using zvfs_test::Le64;
    struct Case {
        std::uint32_t usize, csize, offset;
        std::string values;
        std::uint64_t wantU, wantC, wantO;
    };
    const Case cases[] = {
        // All three saturated: values in the order uncompressed, compressed, offset.
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, Le64(0x1'0000'0001) + Le64(0x1'0000'0002) + Le64(0x1'0000'0003),
         0x1'0000'0001, 0x1'0000'0002, 0x1'0000'0003},
        // Only the offset saturated: the field holds just the offset.
        {5, 6, 0xFFFFFFFF, Le64(0x1'0000'0003), 5, 6, 0x1'0000'0003},
        // Sizes saturated, offset not.
        {0xFFFFFFFF, 0xFFFFFFFF, 7, Le64(11) + Le64(12), 11, 12, 7},
        // A field too short for what is saturated leaves the rest as it was.
        {0xFFFFFFFF, 0xFFFFFFFF, 7, Le64(11), 11, 0xFFFFFFFF, 7},
    };
    // Values are taken only for saturated fields, in the order uncompressed, compressed, offset.
    // Reading stops when the field runs out, so in the last case the compressed size stays
    // 0xFFFFFFFF.
    for (const Case& c : cases) {
        ByteWriter w;
        zvfs_test::CentralHeader(
            w, {.name = "big",
                .csize = c.csize,
                .usize = c.usize,
                .offset = c.offset,
                .extra = std::string("\x99\x99\x01\x00Z", 5) + zvfs_test::Zip64Extra(c.values)});
        const auto h = ParseCentralHeader(w.bytes);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->uncompressedSize, c.wantU);
        EXPECT_EQ(h->compressedSize, c.wantC);
        EXPECT_EQ(h->localHeaderOffset, c.wantO);
    }
}

TEST(ZipRecords, Zip64ExtraWithBadLengthIsIgnored) {
    ByteWriter w;
    std::string extra = zvfs_test::Zip64Extra(zvfs_test::Le64(99));
    extra[2] = 40;  // claims more bytes than the extra field holds
    zvfs_test::CentralHeader(w, {.name = "x", .usize = 0xFFFFFFFF, .extra = extra});
    const auto h = ParseCentralHeader(w.bytes);
    ASSERT_TRUE(h);
    // With the bad field ignored, the saturated 32-bit size stays as read.
    EXPECT_EQ(h->uncompressedSize, 0xFFFFFFFFu);
}

TEST(ZipRecords, LocalHeader) {
    ByteWriter w;
    // This is a 30-byte local header: signature, version 20, flags 8, method 8, time, date, CRC,
    // both sizes, a name length of 5 and an extra length of 9. Flag 8 is the data descriptor bit,
    // so the sizes here are zero.
    w.U32(0x04034b50).U16(20).U16(8).U16(8).U16(0).U16(0).U32(0).U32(0).U32(0).U16(5).U16(9);
    const auto h = ParseLocalHeader(w.bytes);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->flags, kFlagDataDescriptor);
    EXPECT_EQ(h->method, 8);
    EXPECT_EQ(h->compressedSize, 0u);
    EXPECT_EQ(h->nameLength, 5);
    EXPECT_EQ(h->extraLength, 9);
    // Twenty-nine bytes is one short of the fixed header.
    EXPECT_FALSE(ParseLocalHeader(std::span(w.bytes).first(29)));
    w.bytes[3] = std::byte{0};
    EXPECT_FALSE(ParseLocalHeader(w.bytes));
}
