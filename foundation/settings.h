// Reading and writing single settings: decimal or text values by section and name in the
// settings store (platform/settings_store.h), with the defaults the reading code supplies.
// Reading a value creates its section. Failures of the store are never reported: a value
// that cannot be read gives the default, a write that fails is lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

// Buffer sizes the callers use: numbers, and the main folder.
constexpr int kSettingNumberBuffer = 20;
constexpr int kSettingPathBuffer = 256;

// The stored text, or `defaultText` when the value is missing. The value is read as into a
// wide buffer of `bufferSize` bytes, so it holds at most bufferSize / 2 - 1 characters; a
// longer stored value is not read and gives `defaultText` too.
std::string ReadSetting(std::string_view section, std::string_view name,
                        std::string_view defaultText, int bufferSize = kSettingNumberBuffer);

// The stored decimal value (20-byte rule above), or `defaultValue` when it is missing. The
// conversion skips leading blanks, takes one sign and stops at the first non-digit, so a
// non-numeric text reads as 0.
int32_t ReadSettingInt(std::string_view section, std::string_view name, int32_t defaultValue);

// Stores a text value (creating its section); false when the store could not be written.
bool WriteSetting(std::string_view section, std::string_view name, std::string_view text);

// Stores a number as "%d".
bool WriteSettingInt(std::string_view section, std::string_view name, int32_t value);

// Decimal conversion as ReadSettingInt does it (wrapping at 32 bits).
int32_t DecimalValue(std::string_view text);

}  // namespace foundation
