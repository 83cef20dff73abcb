// Baseline for reading a deflated member: zlib inflating the member's bytes,
// already in memory, into a reused 1 MiB buffer. Prints the best seconds of N runs, the
// bytes inflated and the mean CPU seconds of a run.
// Usage: bench_zvfs_inflate ARCHIVE MEMBER N
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "formats/zip/records.h"
#include "zvfs/zip_directory.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Serves the archive to ReadZipDirectory through the ByteSource interface by seeking its one open
// stream.
class FileSource : public quenlet::zvfs::ByteSource {
public:
    explicit FileSource(const char* path) : in_(path, std::ios::binary) {
        in_.seekg(0, std::ios::end);
        // The size is the end position, found once at construction.
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, std::span<std::byte> out) override {
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // Returns true only when every requested byte was read.
        return static_cast<std::size_t>(in_.gcount()) == out.size();
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // The program expects exactly ARCHIVE, MEMBER and N; any other argument count exits with 2.
    if (argc != 4) return 2;
    const int runs = std::max(1, std::atoi(argv[3]));
    FileSource source(argv[1]);
    quenlet::zvfs::ZipDirectory dir;
    std::string error;
    if (!quenlet::zvfs::ReadZipDirectory(source, dir, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The first member whose name equals MEMBER is measured. When no member matches, the loop ends
    // and main returns 1.
    for (const auto& m : dir.members) {
        if (m.name != argv[2]) continue;
        std::vector<std::byte> local(quenlet::zvfs::kLocalHeaderSize);
        if (!source.ReadAt(m.localHeaderOffset, local)) return 1;
        const auto header = quenlet::zvfs::ParseLocalHeader(local);
        if (!header) return 1;
        std::vector<std::byte> data(m.compressedSize);
        // The member's data begin after the 30-byte fixed part of the ZIP local header and then
        // its name and extra fields. Their lengths are taken from the local header, not from the
        // central directory.
        if (!source.ReadAt(m.localHeaderOffset + 30 + header->nameLength + header->extraLength, data))
            return 1;

        // A 1 MiB output buffer is reused: each pass writes from its start, and only the count of
        // bytes produced is kept.
        std::vector<unsigned char> out(1 << 20);
        double best = 0;
        double cpuTotal = 0;
        std::uint64_t total = 0;
        for (int run = 0; run < runs; ++run) {
            const double cpu = CpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            z_stream zs{};
            // Negative window bits select raw deflate, the stream ZIP stores with no zlib header.
            // Setup and teardown of the stream fall inside the timed span.
            inflateInit2(&zs, -MAX_WBITS);
            zs.next_in = reinterpret_cast<Bytef*>(data.data());
            zs.avail_in = static_cast<uInt>(data.size());
            total = 0;
            int rc = Z_OK;
            // Inflate runs until it reports anything other than Z_OK. Only Z_STREAM_END counts as
            // success, and that is checked after the timing is taken.
            while (rc == Z_OK) {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                rc = inflate(&zs, Z_NO_FLUSH);
                total += out.size() - zs.avail_out;
            }
            inflateEnd(&zs);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double used = CpuSeconds() - cpu;
            if (rc != Z_STREAM_END) return 1;
            if (run == 0 || seconds < best) best = seconds;
            cpuTotal += used;
        }
        // total is reset on every run, so the printed count is the bytes of the last run.
        std::printf("%.6f %llu %.6f\n", best, static_cast<unsigned long long>(total), cpuTotal / runs);
        return 0;
    }
    return 1;
}
