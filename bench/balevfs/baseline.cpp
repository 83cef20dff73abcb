// Baselines for the balevfs benchmarks: decoding a member's stored bytes in memory with
// zlib or liblzma in a minimal loop, 64 KiB of output at a time.
// Usage: bench_balevfs_baseline zlib|lzma FILE OFFSET STORED SIZE [RUNS]
//   -> prints the best elapsed seconds of RUNS runs (default 1), the mean CPU seconds of a
//      run and a checksum bit
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns the process's CPU time in seconds, summed over every thread of the process. main
// subtracts two readings, so the clock's origin does not matter.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Decodes `size` bytes; false when the data do not decode.
bool Decode(const std::string& method, const std::vector<unsigned char>& in, long long size,
            unsigned& checksum) {
    // One 64 KiB buffer is overwritten on every pass. Only its first byte is looked at: it is
    // added to checksum, so the decoded bytes feed the printed result.
    std::vector<unsigned char> out(65536);
    long long produced = 0;
    if (method == "zlib") {
        z_stream s{};
        // Window bits of -15 select raw deflate with a 32 KiB window, because the stored bytes
        // carry no zlib or gzip header.
        inflateInit2(&s, -15);
        s.next_in = const_cast<Bytef*>(in.data());
        s.avail_in = static_cast<uInt>(in.size());
        while (produced < size) {
            s.next_out = out.data();
            // Output room is capped at what is still owed, so at most size bytes are produced. For
            // size 150000 the passes offer 65536, 65536 and then 18928 bytes.
            s.avail_out = static_cast<uInt>(std::min<long long>(out.size(), size - produced));
            const uInt room = s.avail_out;
            const int rc = inflate(&s, Z_NO_FLUSH);
            produced += room - s.avail_out;
            checksum += out[0];
            if (rc != Z_OK && rc != Z_STREAM_END) return false;
        }
        inflateEnd(&s);
    } else {
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        // The first five stored bytes are the LZMA1 properties: the literal and position bits and
        // the dictionary size. The compressed stream starts right after them.
        if (lzma_properties_decode(&filters[0], nullptr, in.data(), 5) != LZMA_OK) return false;
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&s, filters) != LZMA_OK) return false;
        free(filters[0].options);
        s.next_in = in.data() + 5;
        s.avail_in = in.size() - 5;
        while (produced < size) {
            s.next_out = out.data();
            s.avail_out = static_cast<std::size_t>(std::min<long long>(out.size(), size - produced));
            const std::size_t room = s.avail_out;
            const lzma_ret rc = lzma_code(&s, LZMA_RUN);
            produced += room - s.avail_out;
            checksum += out[0];
            if (rc != LZMA_OK && rc != LZMA_STREAM_END) return false;
        }
        lzma_end(&s);
    }
    // A stream that ends before size bytes leaves produced short, and the run counts as failed.
    return produced == size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s zlib|lzma FILE OFFSET STORED SIZE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string method = argv[1];
    const long long offset = std::atoll(argv[3]), stored = std::atoll(argv[4]), size = std::atoll(argv[5]);
    // A RUNS that is zero, negative or not a number reads as 0 or less and is raised to 1.
    const int runs = argc == 7 ? std::max(1, std::atoi(argv[6])) : 1;
    // The stored bytes are read once, before the timed runs, so only decoding is measured.
    std::vector<unsigned char> in(static_cast<std::size_t>(stored));
    std::ifstream file(argv[2], std::ios::binary);
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(in.data()), stored);

    double bestWall = 0, cpuTotal = 0;
    unsigned checksum = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!Decode(method, in, size, checksum)) return 1;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used = CpuSeconds() - cpu;
        // Wall time keeps the fastest run. CPU time is summed and divided by runs to give the
        // mean.
        if (run == 0 || wall < bestWall) bestWall = wall;
        cpuTotal += used;
    }
    // checksum keeps adding across all runs, and only its low bit is printed.
    std::printf("%.4f %.4f %u\n", bestWall, cpuTotal / runs, checksum & 1);
    return 0;
}
