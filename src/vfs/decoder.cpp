/*
 * Implements the two step decoders behind VfsDecoder::Create, which picks one by the member's
 * method and returns null for stored data. A caller hands over input with SetInput and calls
 * Decode with output room until it reports End or Error. It refills when InputAvailable is zero,
 * and calls Restart to decode the same member again from its first byte. The deflate decoder wraps
 * a zlib stream directly. The LZMA decoder first gathers the 5-byte header, then sets up liblzma's
 * raw LZMA1 decoder with a dictionary no larger than the member needs.
 */
#include "vfs/decoder.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quenlet::vfs {

namespace {

// Raw deflate, 32 KiB window, no header and no checksum.
class InflateDecoder final : public VfsDecoder {
public:
    // Window bits of -15 select raw deflate with a 32 KiB window. If initialisation fails, ok_
    // stays false, every Decode reports NoMemory, and the destructor does not end a stream that
    // never began.
    InflateDecoder() { ok_ = inflateInit2(&stream_, -15) == Z_OK; }
    ~InflateDecoder() override {
        if (ok_) inflateEnd(&stream_);
    }
    InflateDecoder(const InflateDecoder&) = delete;
    InflateDecoder& operator=(const InflateDecoder&) = delete;

    // The `last` flag is not needed here, because zlib reports input that ends too early as
    // Z_BUF_ERROR.
    void SetInput(const unsigned char* data, std::size_t size, bool) override {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
    }
    std::size_t InputAvailable() const override { return stream_.avail_in; }

    Result Decode(unsigned char* out, std::size_t room) override {
        if (!ok_) return {Status::Error, 0, Fault::NoMemory};
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t produced = room - stream_.avail_out;
        if (rc == Z_OK) return {Status::Ok, produced, Fault::None};
        if (rc == Z_STREAM_END) return {Status::End, produced, Fault::None};
        // Z_BUF_ERROR here means the input ran out before the output.
        if (rc == Z_BUF_ERROR) return {Status::Error, produced, Fault::Truncated};
        if (rc == Z_MEM_ERROR) return {Status::Error, produced, Fault::NoMemory};
        return {Status::Error, produced, Fault::Corrupt};
    }

    bool Restart() override {
        // Drops any leftover input so that none of it is decoded after the reset. Once a reset
        // fails, ok_ stays false for good.
        stream_.avail_in = 0;
        ok_ = ok_ && inflateReset(&stream_) == Z_OK;
        return ok_;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// LZMA1 through liblzma's raw decoder; the 5-byte header is collected first.
class LzmaDecoder final : public VfsDecoder {
public:
    explicit LzmaDecoder(std::uint64_t uncompressedSize) : uncompressedSize_(uncompressedSize) {}
    ~LzmaDecoder() override { lzma_end(&stream_); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    void SetInput(const unsigned char* data, std::size_t size, bool last) override {
        stream_.next_in = data;
        stream_.avail_in = size;
        last_ = last;
    }
    std::size_t InputAvailable() const override { return stream_.avail_in; }

    Result Decode(unsigned char* out, std::size_t room) override {
        // A fault is sticky: after any error, each Decode returns that fault again without
        // touching the stream, until Restart.
        if (failed_ != Fault::None) return {Status::Error, 0, failed_};
        // The header may arrive in pieces. Given 3 bytes of input, all 3 are stored and Ok is
        // returned with nothing produced. Given the next 4 bytes, 2 complete the header, the
        // decoder starts, and the other 2 go straight to lzma_code below.
        if (headerHave_ < header_.size()) {
            const std::size_t take = std::min(header_.size() - headerHave_, stream_.avail_in);
            if (take > 0) std::memcpy(header_.data() + headerHave_, stream_.next_in, take);
            headerHave_ += take;
            stream_.next_in += take;
            stream_.avail_in -= take;
            if (headerHave_ < header_.size()) {
                if (last_) return Fail(Fault::Truncated);
                return {Status::Ok, 0, Fault::None};
            }
            const lzma_ret started = StartDecoder();
            if (started != LZMA_OK) return Fail(started == LZMA_MEM_ERROR ? Fault::NoMemory : Fault::Corrupt);
        }
        stream_.next_out = out;
        stream_.avail_out = room;
        const std::size_t inBefore = stream_.avail_in;
        const lzma_ret rc = lzma_code(&stream_, LZMA_RUN);
        const std::size_t produced = room - stream_.avail_out;
        if (rc == LZMA_STREAM_END) return {Status::End, produced, Fault::None};
        if (rc == LZMA_MEM_ERROR || rc == LZMA_MEMLIMIT_ERROR) return Fail(Fault::NoMemory, produced);
        if (rc == LZMA_BUF_ERROR) return Fail(Fault::Truncated, produced);
        if (rc != LZMA_OK) return Fail(Fault::Corrupt, produced);
        // Nothing more to come and nothing moved: the data end before the output does.
        if (last_ && produced == 0 && inBefore == 0 && stream_.avail_in == 0) return Fail(Fault::Truncated);
        return {Status::Ok, produced, Fault::None};
    }

    bool Restart() override {
        // Frees the old decoder and starts afresh. The next Decode collects a new header, and the
        // dictionary is again bounded by the same member size.
        lzma_end(&stream_);
        stream_ = LZMA_STREAM_INIT;
        headerHave_ = 0;
        failed_ = Fault::None;
        last_ = false;
        return true;
    }

private:
    Result Fail(Fault fault, std::size_t produced = 0) {
        failed_ = fault;
        return {Status::Error, produced, fault};
    }

    // lzma_properties_decode reads the properties byte and the dictionary size and allocates the
    // options. Any error other than lack of memory comes back as LZMA_OPTIONS_ERROR, which Decode
    // reports as Corrupt.
    lzma_ret StartDecoder() {
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        const lzma_ret decoded = lzma_properties_decode(&filters[0], nullptr, header_.data(), header_.size());
        if (decoded != LZMA_OK) return decoded == LZMA_MEM_ERROR ? LZMA_MEM_ERROR : LZMA_OPTIONS_ERROR;
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // A dictionary larger than the member is never used; don't reserve it.
        const std::uint64_t useful = std::max<std::uint64_t>(uncompressedSize_, LZMA_DICT_SIZE_MIN);
        // Worked through: an 8 MiB header dictionary with a 10,000-byte member gives 10,000, and
        // with a 100-byte member gives LZMA_DICT_SIZE_MIN (4096). A header that asks for less than
        // the minimum is raised to it by the next line.
        options->dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(options->dict_size, useful));
        options->dict_size = std::max<std::uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN);
        const lzma_ret rc = lzma_raw_decoder(&stream_, filters);
        free(options);  // liblzma allocated the options with the default allocator
        return rc;
    }

    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::array<std::uint8_t, 5> header_{};
    std::size_t headerHave_ = 0;
    std::uint64_t uncompressedSize_;
    bool last_ = false;
    Fault failed_ = Fault::None;
};

}  // namespace

// uncompressedSize is used only by the LZMA decoder; stored data get null.
std::unique_ptr<VfsDecoder> VfsDecoder::Create(VfsMethod method, std::uint64_t uncompressedSize) {
    switch (method) {
        case VfsMethod::Deflate:
            return std::make_unique<InflateDecoder>();
        case VfsMethod::Lzma:
            return std::make_unique<LzmaDecoder>(uncompressedSize);
        case VfsMethod::Stored:
            break;
    }
    return nullptr;
}

}  // namespace quenlet::vfs
