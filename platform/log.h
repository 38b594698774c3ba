// Diagnostics on stderr: the one place the program tells an operator what went wrong
// when there is no window to show it in (bad settings, bad arguments, damaged files).
#pragma once

namespace platform {

// Prints "orvex: warning: <message>" on stderr. printf-style.
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where warnings go (tests capture them); nullptr restores stderr.
using LogSink = void (*)(const char* line);
void SetLogSink(LogSink sink);

}  // namespace platform
