#include "platform/wgl/StartTrace.h"

#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Milliseconds since the process began, to the kernel's clock tick: its start time is kept in
// ticks since boot, the clock it is measured on.
double MillisecondsSinceStart()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, are counted from its ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return nowMs;
    unsigned long long startTicks = 0;
    if (std::sscanf(text.c_str() + close + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &startTicks) != 1)
        return nowMs;
    return nowMs - static_cast<double>(startTicks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's resident memory now, in megabytes; 0 when the kernel does not say.
unsigned long ResidentMegabytes()
{
    // The second number: the pages resident.
    unsigned long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%*u %lu", &resident) != 1)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<unsigned long>((static_cast<unsigned long long>(resident) * sysconf(_SC_PAGESIZE)) >>
                                      20);
}

}  // namespace

bool StartTraceOn()
{
    const char* value = std::getenv("ZPH_START_TRACE");
    return value && *value && *value != '0';
}

void StartTrace(const char* format, ...)
{
    if (!StartTraceOn())
        return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // One write per line, so that lines of other threads do not cut into it.
    std::fprintf(stderr, "[start %8.1f ms %5lu MB] %s\n", MillisecondsSinceStart(), ResidentMegabytes(),
                 line);
}
