// Text crossing into the operating system. Inside the system all text is 8-bit
// Windows-1252; every file name, setting and window text is UTF-8 outside it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Windows-1252 to UTF-8. The five bytes the code page leaves undefined map to U+0081 etc.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252. A character outside the code page becomes '?'; a byte that is
// not valid UTF-8 is taken as a Windows-1252 byte of its own, so no input is lost.
std::string Utf8ToCp1252(std::string_view text);

// Upper case of one Windows-1252 character (ASCII and the Latin-1 letters).
char UpperCp1252(char c);

// Case-insensitive equality of two Windows-1252 texts.
bool EqualNoCase(std::string_view a, std::string_view b);

// Matches a file name against a pattern with '*' and '?', without regard to case.
bool MatchPatternNoCase(std::string_view pattern, std::string_view name);

}  // namespace platform
