// How the system reports failures: the out-of-memory stop, the fatal error that ends the
// program, and the error box after which it goes on. Boxes are owned by the running
// simulation window when there is one (the simulation registers it here).
#pragma once

#include <string_view>

#include "platform/windows.h"

namespace foundation {

// The window that owns error boxes while a simulation runs; kNoWindow when none runs.
void SetErrorOwnerWindow(platform::WindowHandle window);
platform::WindowHandle ErrorOwnerWindow();

// The exit code of a program stopped by a failure: the shell must not read it as success.
constexpr int kFailureExitCode = 1;

// How the program ends after a fatal box: std::exit(exitCode) unless a test replaces it
// (nullptr restores it). When the replacement returns, the stopping call returns too.
using EndProgramFn = void (*)(int exitCode);
void SetEndProgramHook(EndProgramFn hook);

// A working buffer could not be allocated: the box "SIN MEMORIA" captioned "FATAL" with an
// OK button and no owner, then the program ends (kFailureExitCode) without saving anything.
void OutOfMemoryStop();

// An unrecoverable condition found by the check at `line` of `sourceFile` (Master, Object,
// Paintpl, Snd, States, Universe): the language variant of `message` (PickLanguageText) in a
// box captioned "FATAL", then the program ends with kFailureExitCode. Without a message (null)
// it ends without a box. The source and line go to the diagnostics on stderr.
void FatalError(const char* message, const char* sourceFile, int line);

// The same with a string id in place of the message (some checks pass the number 5): the
// text of stringId + LanguageIndex, or the general internal-error text when that id holds
// none.
void FatalError(int stringId, const char* sourceFile, int line);

// A recoverable problem: `text` (Windows-1252) in a box captioned "ERROR" with the stop icon;
// the program goes on when it is closed.
void ShowError(std::string_view text);

}  // namespace foundation
