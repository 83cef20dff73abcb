// Fuzz target: the zlib command with fuzzed option words, third arguments and data.
// Input: one control byte, a third-argument text (length in the low bits of a second
// byte), then the data. Results are checked against zlib itself: a checksum must equal
// zlib's, compressed output must decompress to the data, decompressed output must equal
// what zlib inflates from the data.
#include "commands/zlib_command.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/tcl_ref.h"
#include "fuzz_interp.h"

namespace {

using quenlet::ObjRef;
using quenlet::fuzz::Fail;

// Full words and abbreviations, good and bad.
constexpr const char* kWords[] = {"adler32", "crc32", "compress", "deflate", "decompress", "inflate",
                                  "ad",      "cr",    "comp",     "def",     "dec",        "i",
                                  "c",       "d",     "",         "bogus",   "-adler32",   "ADLER32"};
// Eighteen words, from which the control byte picks one as control modulo the count.
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Passed to Interp so the zlib command exists in the fuzz interpreter.
void Register(Tcl_Interp* interp) {
    ZlibCommand_Register(interp);
}

// zlib's own inflate of the whole input, in any amount of output; nothing when the
// stream is damaged or incomplete.
bool Inflate(const unsigned char* data, int length, int windowBits, std::vector<unsigned char>& out) {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream strm{};
    // A windowBits of 15 expects a zlib header and -15 expects raw deflate; the callers choose
    // between them.
    if (inflateInit2(&strm, windowBits) != Z_OK) return false;
    strm.next_in = const_cast<unsigned char*>(data);
    strm.avail_in = static_cast<uInt>(length);
    out.clear();
    int rc = Z_OK;
    // Output grows by 64 KiB each round. A Z_BUF_ERROR with the buffer full only asks for more
    // room, so the loop goes on. Any other status ends it, and only Z_STREAM_END counts, so
    // truncated or damaged streams fail.
    while (rc == Z_OK) {
        const std::size_t have = out.size();
        out.resize(have + 65536);
        strm.next_out = out.data() + have;
        strm.avail_out = 65536;
        rc = inflate(&strm, Z_FINISH);
        out.resize(have + 65536 - strm.avail_out);
        if (rc == Z_BUF_ERROR && strm.avail_out == 0) rc = Z_OK;
    }
    inflateEnd(&strm);
    return rc == Z_STREAM_END;
}

// Copies the byte-array form of the object, which is how the command's binary results are read.
std::vector<unsigned char> Bytes(Tcl_Obj* obj) {
    int length = 0;
    const unsigned char* bytes = Tcl_GetByteArrayFromObj(obj, &length);
    return {bytes, bytes + length};
}

// Holds a reference on every word while the command runs, then drops it; words created fresh with
// no references are freed by that drop.
int Run(Tcl_Interp* interp, std::initializer_list<Tcl_Obj*> words) {
    std::vector<Tcl_Obj*> objv(words);
    for (Tcl_Obj* word : objv) Tcl_IncrRefCount(word);
    const int rc = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* word : objv) Tcl_DecrRefCount(word);
    return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tcl_Interp* interp = quenlet::fuzz::Interp(Register, nullptr);
    // Both header bytes are needed before anything can be chosen.
    if (size < 2) return 0;
    const std::uint8_t control = data[0];
    // Example: data[1] = 0x3A with 7 bytes gives a length of min(10, 5) = 5, haveThird and
    // dataAsText set, and extraWords clear.
    const std::size_t thirdLength = std::min<std::size_t>(data[1] & 15, size - 2);
    const bool haveThird = (data[1] & 16) != 0;
    const bool dataAsText = (data[1] & 32) != 0;
    const bool extraWords = (data[1] & 64) != 0;
    const std::string thirdText(reinterpret_cast<const char*>(data + 2), thirdLength);
    // Everything after the two header bytes and the third-argument text is the payload.
    data += 2 + thirdLength;
    size -= 2 + thirdLength;

    const char* word = kWords[control % kWordCount];
    ObjRef option(Tcl_NewStringObj(word, -1));
    // As a string object, the payload must be converted to bytes by the command itself.
    ObjRef payload(dataAsText ? Tcl_NewStringObj(reinterpret_cast<const char*>(data), static_cast<int>(size))
                              : Tcl_NewByteArrayObj(data, static_cast<int>(size)));
    ObjRef thirdObj(Tcl_NewStringObj(thirdText.data(), static_cast<int>(thirdText.size())));
    std::vector<Tcl_Obj*> objv = {Tcl_NewStringObj("zlib", -1), option.get(), payload.get()};
    if (haveThird) objv.push_back(thirdObj.get());
    if (extraWords) {
        objv.push_back(Tcl_NewStringObj("x", -1));
        objv.push_back(Tcl_NewStringObj("y", -1));
    }
    for (Tcl_Obj* w : objv) Tcl_IncrRefCount(w);
    const int rc = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    ObjRef result(Tcl_GetObjResult(interp));
    for (Tcl_Obj* w : objv) Tcl_DecrRefCount(w);
    if (rc != TCL_OK) {
        // A failure is accepted, but only with a non-empty message.
        if (std::strlen(Tcl_GetString(result.get())) == 0) Fail("zlib failed without a message", word);
        return 0;
    }

    // After a success the word must resolve to one of these. Tcl_GetIndexFromObj with flags 0
    // accepts unique prefixes, so "ad" resolves but "c" and "d" are ambiguous. The index then
    // picks the check.
    static const char* const kOptions[] = {"adler32",    "crc32",   "compress", "deflate",
                                           "decompress", "inflate", nullptr};
    int index = 0;
    if (Tcl_GetIndexFromObj(nullptr, option.get(), kOptions, "option", 0, &index) != TCL_OK) {
        Fail("zlib accepted a word that is no option", word);
    }
    const std::vector<unsigned char> input = Bytes(payload.get());
    const int length = static_cast<int>(input.size());
    int third = 0;
    // If the text is no integer, the error is ignored and third stays 0.
    if (haveThird) Tcl_GetIntFromObj(nullptr, thirdObj.get(), &third);

    switch (index) {
        case 0:
        case 1: {
            long got = 0;
            if (Tcl_GetLongFromObj(nullptr, result.get(), &got) != TCL_OK)
                Fail("checksum is no integer", word);
            // Without a third argument the seed is zlib's initial value, 1 for adler32 and 0 for
            // crc32. A given value is cut to 32 bits, so -1 becomes 0xFFFFFFFF.
            const uLong seed = static_cast<std::uint32_t>(haveThird ? third : index == 0 ? 1 : 0);
            // zlib answers a null buffer with its initial value, so no data point at a byte.
            static const unsigned char kNone = 0;
            const unsigned char* bytes = input.empty() ? &kNone : input.data();
            const uLong want = index == 0 ? adler32(seed, bytes, static_cast<uInt>(length))
                                          : crc32(seed, bytes, static_cast<uInt>(length));
            // got is a signed long, so only its low 32 bits are compared.
            if (static_cast<std::uint32_t>(got) != want) Fail("checksum differs from zlib's", word);
            break;
        }
        case 2:
        case 3: {
            std::vector<unsigned char> back;
            const std::vector<unsigned char> packed = Bytes(result.get());
            // Output of compress is read with a zlib header and output of deflate as raw deflate,
            // and it must give the payload bytes back.
            if (!Inflate(packed.data(), static_cast<int>(packed.size()), index == 2 ? 15 : -15, back) ||
                back != input) {
                Fail("compressed output does not give the data back", word);
            }
            ObjRef packedObj(Tcl_NewByteArrayObj(packed.data(), static_cast<int>(packed.size())));
            // A second round trip goes through the command itself, with the matching decompress or
            // inflate and a third argument of 1.
            if (Run(interp, {Tcl_NewStringObj("zlib", -1),
                             Tcl_NewStringObj(index == 2 ? "decompress" : "inflate", -1), packedObj.get(),
                             Tcl_NewIntObj(1)}) != TCL_OK ||
                Bytes(Tcl_GetObjResult(interp)) != input) {
                Fail("the command's own decompression does not give the data back", word);
            }
            break;
        }
        // Indices 4 and 5, decompress and inflate: if the command succeeded, zlib must accept the
        // same input and give the same bytes.
        default: {
            std::vector<unsigned char> want;
            if (!Inflate(input.data(), length, index == 4 ? 15 : -15, want)) {
                Fail("zlib command decompressed data that zlib refuses", word);
            }
            if (Bytes(result.get()) != want) Fail("decompressed bytes differ from zlib's", word);
            break;
        }
    }
    return 0;
}
