// Language selection and the two-language texts: the interface language read from the
// settings, the choice of one variant of a text that carries both languages, and the
// conversion of code-page text at the boundary to the operating system.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace foundation {

enum : int { kSpanish = 0, kEnglish = 1 };

// Size of the shared buffer of PickLanguageText, terminator included.
constexpr int kPickBufferSize = 2048;

// The interface language: 0 Spanish, 1 English. English until LoadLanguageIndex runs.
int LanguageIndex();

// Reads "LANGUAGE" of section "LANGUAGE" once at start-up and returns the new index: no value
// (-1) gives English, 0 Spanish, 1 English; any other value would select texts that do not
// exist and gives English with a warning. The setting is never written.
int LoadLanguageIndex();

// Sets the language directly (tests and tools); values other than 0 and 1 give English.
void SetLanguageIndex(int index);

// The variant of `text` for the current language. At most kPickBufferSize - 1 bytes of the
// text are considered; it is split at every '\' and '|' (empty pieces skipped, so runs of
// separators count as one) and piece number LanguageIndex is returned, or the last piece
// when there are fewer; a text without separators comes back whole, and one made only of
// separators as "". The result lives in one shared buffer that the next call overwrites:
// copy it before picking another text. A null text reads as "".
const char* PickLanguageText(const char* text);
const char* PickLanguageText(std::string_view text);

// Code-page text (Windows-1252) to the operating system's text (UTF-8) and back; every file
// name, setting and window text crosses the boundary through these.
inline std::string ToWide(std::string_view text) { return platform::Cp1252ToUtf8(text); }
inline std::string ToNarrow(std::string_view text) { return platform::Utf8ToCp1252(text); }

}  // namespace foundation
