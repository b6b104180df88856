#include "platform/wgl/StartTrace.h"

#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The start of the process as near as a library can take it: its static initialisation.
const struct Origin {
    timespec since{};
    bool on = false;
    Origin()
    {
        clock_gettime(CLOCK_MONOTONIC, &since);
        const char* value = std::getenv("ZPH_START_TRACE");
        on = value && *value && *value != '0';
    }
} g_origin;

}  // namespace

bool StartTraceOn()
{
    return g_origin.on;
}

void StartTrace(const char* format, ...)
{
    if (!g_origin.on)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms =
        static_cast<double>(now.tv_sec - g_origin.since.tv_sec) * 1e3 + (now.tv_nsec - g_origin.since.tv_nsec) / 1e6;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // One write per line, so that lines of other threads do not cut into it.
    std::fprintf(stderr, "[start %8.1f ms] %s\n", ms, line);
}
