/*
 * Writes a byte vector to a file in binary mode; if opening or writing fails it prints the path to
 * stderr and exits with status 1.
 */
#include "bench/support/BenchFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

void SaveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}
