/*
 * Turns single settings into text or numbers and back on top of the platform store, with both read
 * functions falling back to the caller's default when a value is missing or too long.
 */
#include "foundation/settings.h"

#include <string>

#include "platform/settings_store.h"

namespace foundation {

std::string ReadSetting(std::string_view section, std::string_view name,
                        std::string_view defaultText, int bufferSize) {
    std::string stored;
    int capacity = bufferSize / 2 - 1;  // characters of a wide buffer, terminator excluded
    // The sign test must precede the cast: a capacity of -1, from a bufferSize of 0 or 1, would
    // become a huge size_t and let every length through.
    if (!platform::ReadSettingValue(section, name, &stored) || capacity < 0 ||
        stored.size() > static_cast<size_t>(capacity)) {
        return std::string(defaultText);
    }
    return stored;
}

int32_t DecimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Unsigned, so that long input wraps instead of overflowing a signed value: "4294967297" gives
    // 1.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int32_t ReadSettingInt(std::string_view section, std::string_view name, int32_t defaultValue) {
    std::string stored;
    // 20 / 2 - 1 allows 9 characters: -12345678 is read, 1234567890 gives the default.
    if (!platform::ReadSettingValue(section, name, &stored) ||
        stored.size() > static_cast<size_t>(kSettingNumberBuffer / 2 - 1)) {
        return defaultValue;
    }
    return DecimalValue(stored);
}

bool WriteSetting(std::string_view section, std::string_view name, std::string_view text) {
    return platform::WriteSettingValue(section, name, text);
}

bool WriteSettingInt(std::string_view section, std::string_view name, int32_t value) {
    return WriteSetting(section, name, std::to_string(value));
}

}  // namespace foundation
