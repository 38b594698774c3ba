/*
 * Formats warnings and passes them to a replaceable sink, or to stderr when none is set.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {
LogSink gSink = nullptr;
}

void LogWarning(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (gSink) {
        gSink(text);
    } else {
        std::fprintf(stderr, "orvex: warning: %s\n", text);
    }
}

void SetLogSink(LogSink sink) { gSink = sink; }

}  // namespace platform
