// Compressed size and CPU time of zlib (raw deflate, memory level 9, as the writers set it up)
// at levels 1 to 9 and of libdeflate at levels 0 to 12, each file compressed whole, summed over
// the files named on the command line. The table the writers' level mapping is chosen from.
// Usage: bench_deflate_levels FILE...   (or "-" to read the names from standard input)
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// std::clock measures the process's CPU time, not wall time, so the table's seconds and MiB/s are
// CPU figures.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Reads the whole file. A file that cannot be opened gives an empty vector, which adds nothing to
// the sums.
std::vector<unsigned char> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compresses data with one Z_FINISH call into out, which is resized to deflateBound, the worst
// case for these settings, so the whole output fits. Returns the compressed byte count, or 0 when
// init rejects the level. Window bits -15 give raw deflate, and memory level 9 gives the largest
// hash tables.
std::size_t ZlibSize(const std::vector<unsigned char>& data, int level, std::vector<unsigned char>& out) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    out.resize(deflateBound(&zs, data.size()));
    zs.next_in = const_cast<unsigned char*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    const std::size_t size = zs.total_out;
    deflateEnd(&zs);
    return size;
}

// Takes the same measure with libdeflate, using a fresh compressor per call. Allocation fails for
// a level outside the library's range, and the function then returns 0. The buffer is sized to
// libdeflate's bound for that compressor.
std::size_t LibdeflateSize(const std::vector<unsigned char>& data, int level, std::vector<unsigned char>& out) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    if (c == nullptr) return 0;
    out.resize(libdeflate_deflate_compress_bound(c, data.size()));
    const std::size_t size = libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    // Arguments are taken in order, and each "-" adds every line of standard input at that place.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-") {
            for (std::string line; std::getline(std::cin, line);) names.push_back(line);
        } else {
            names.push_back(argv[i]);
        }
    }
    std::vector<std::vector<unsigned char>> files;
    std::size_t total = 0;
    for (const auto& n : names) {
        files.push_back(ReadFile(n));
        total += files.back().size();
    }
    std::printf("%zu files, %zu bytes\n", files.size(), total);
    std::printf("%-12s %5s %14s %8s %9s %s\n", "library", "level", "bytes", "ratio", "CPU s", "MiB/s");
    std::vector<unsigned char> out;
    // The index is the zlib level and slot 0 stays unused. The table is filled before the
    // libdeflate rows, which compare against it.
    std::size_t zlibSize[10] = {};
    for (int level = 1; level <= 9; ++level) {
        const double t0 = CpuSeconds();
        std::size_t sum = 0;
        for (const auto& f : files) sum += ZlibSize(f, level, out);
        const double t = CpuSeconds() - t0;
        zlibSize[level] = sum;
        // MiB/s divides the total input by the CPU seconds: 52428800 bytes in 2 s gives 25.0.
        std::printf("%-12s %5d %14zu %8.4f %9.2f %.1f\n", "zlib", level, sum, double(sum) / double(total), t,
                    double(total) / 1048576.0 / t);
    }
    for (int level = 0; level <= 12; ++level) {
        const double t0 = CpuSeconds();
        std::size_t sum = 0;
        for (const auto& f : files) sum += LibdeflateSize(f, level, out);
        const double t = CpuSeconds() - t0;
        std::printf("%-12s %5d %14zu %8.4f %9.2f %.1f  ", "libdeflate", level, sum, double(sum) / double(total), t,
                    double(total) / 1048576.0 / t);
        // Each column gives libdeflate's size relative to zlib at level z: 900 bytes against 1000
        // prints -10.00%.
        for (int z = 1; z <= 9; ++z) std::printf(" z%d:%+.2f%%", z, 100.0 * (double(sum) / double(zlibSize[z]) - 1.0));
        std::printf("\n");
    }
    return 0;
}
