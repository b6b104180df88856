/*
 * Formats decoder errors and writes the codec trace. RaiseDecoderError formats into a 256-byte
 * buffer, adds a prefix, traces the text at level 0 and throws it with the given code. CodecTrace
 * and CodecTraceF append to the file that SetCodecTrace names, opening it again for each message.
 */
#include "image/PLTextException.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMessageBuffer = 256;

// The codec trace settings: messages up to the level are appended to the file at the path (none
// while the path is empty).
struct CodecTraceSettings {
    int level = 0;
    std::string path;
};
CodecTraceSettings g_trace;

void FormatInto(char (&buffer)[kMessageBuffer], const char* format, va_list args)
{
    vsnprintf(buffer, sizeof buffer, format, args);
}

}  // namespace

void RaiseDecoderError(int code, const char* format, ...)
{
    char message[kMessageBuffer];
    va_list args;
    va_start(args, format);
    FormatInto(message, format, args);
    va_end(args);

    static constexpr char kPrefix[] = "Decoder error: ";
    // With the 15-character prefix this is 239, so the prefix, the text and the newline fit in one
    // buffer's length.
    const size_t room = kMessageBuffer - 1 - (sizeof kPrefix - 1) - 1;  // prefix and "\n"
    std::string text = kPrefix;
    text.append(message, std::min(strlen(message), room));
    text += '\n';
    CodecTrace(0, text.c_str());
    throw PLTextException(code, std::move(text));
}

void CodecTrace(int level, const char* message)
{
    // A file that cannot be opened loses the message without any error.
    if (level > g_trace.level || g_trace.path.empty())
        return;
    FILE* file = fopen(g_trace.path.c_str(), "a");
    if (!file)
        return;
    fputs(message, file);
    fclose(file);
}

void CodecTraceF(int level, const char* format, ...)
{
    // Checked before formatting, so filtered messages cost no vsnprintf.
    if (level > g_trace.level || g_trace.path.empty())
        return;
    char message[kMessageBuffer];
    va_list args;
    va_start(args, format);
    FormatInto(message, format, args);
    va_end(args);
    CodecTrace(level, message);
}

void SetCodecTrace(int level, const char* path)
{
    g_trace.level = level;
    // A null path becomes empty, which turns tracing off.
    g_trace.path = path ? path : "";
}
