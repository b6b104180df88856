#pragma once
// A process's memory as the kernel counts it, for benchmarks that report what a read or a
// frame costs in resident memory.

#include <cstdint>
#include <string_view>
#include <sys/types.h>

// A figure of /proc/PID/status ("VmRSS", "VmHWM", ...) in bytes; 0 when the process or the
// figure is absent. pid 0: this process.
int64_t ProcessStatusBytes(std::string_view key, pid_t pid = 0);

// Starts this process's peak resident memory (VmHWM) again from its resident memory now.
void ResetPeakMemory();
