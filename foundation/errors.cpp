/*
 * Logs a failure, shows it in a box and, for fatal ones, ends the program through one replaceable
 * exit. The string-id form of FatalError looks up its text and hands it to the message form, which
 * does the logging, language choice and exit. The owner window and the hook are file-wide state
 * that later reports read.
 */
#include "foundation/errors.h"

#include <cstdlib>
#include <string>

#include "foundation/language.h"
#include "foundation/strings.h"
#include "platform/dialogs.h"
#include "platform/log.h"

namespace foundation {
namespace {

platform::WindowHandle gOwner = platform::kNoWindow;
EndProgramFn gEndProgram = nullptr;

void EndProgram(int code) {
    if (gEndProgram) {
        gEndProgram(code);
        // Without this return, a hook that comes back would fall through to std::exit.
        return;
    }
    std::exit(code);
}

}  // namespace

void SetErrorOwnerWindow(platform::WindowHandle window) { gOwner = window; }

platform::WindowHandle ErrorOwnerWindow() { return gOwner; }

void SetEndProgramHook(EndProgramFn hook) { gEndProgram = hook; }

void OutOfMemoryStop() {
    platform::LogWarning("out of memory");
    platform::MessageBox(platform::kNoWindow, "SIN MEMORIA", "FATAL", platform::kBoxOk);
    EndProgram(kFailureExitCode);
}

void FatalError(const char* message, const char* sourceFile, int line) {
    const char* source = sourceFile ? sourceFile : "?";
    if (message) {
        // Copied because the pick points into a shared buffer that another pick overwrites.
        std::string text = PickLanguageText(message);
        platform::LogWarning("fatal error (%s, line %d): %s", source, line,
                             platform::Cp1252ToUtf8(text).c_str());
        platform::MessageBox(gOwner, text, "FATAL", platform::kBoxOk);
    } else {
        platform::LogWarning("fatal error (%s, line %d)", source, line);
    }
    EndProgram(kFailureExitCode);
}

void FatalError(int stringId, const char* sourceFile, int line) {
    const char* text = LanguageText(stringId);
    // An id without a text shows up as an empty string, not as null.
    if (!*text) text = LanguageText(kStringInternalError);
    FatalError(text, sourceFile, line);
}

void ShowError(std::string_view text) {
    platform::MessageBox(gOwner, text, "ERROR", platform::kBoxOk | platform::kBoxIconStop);
}

}  // namespace foundation
