/*
 * Reads memory figures from the kernel's per-process status file and resets the peak resident
 * figure; failures give 0 or do nothing.
 */
#include "bench/support/ProcessMemory.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int64_t ProcessStatusBytes(std::string_view key, pid_t pid)
{
    std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                  : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Only the exact key followed by a colon matches, so "VmRSS" never matches "VmRSSx";
        // "VmRSS:   1234 kB" gives 1234 × 1024 bytes.
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::atoll(line.c_str() + key.size() + 1) * 1024;
    }
    return 0;
}

void ResetPeakMemory()
{
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}
