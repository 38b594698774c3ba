/*
 * Reads and writes integer settings as decimal text in the platform's settings store, giving the
 * caller's fallback for a missing or malformed value.
 */
#include "sim/settings_read.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/settings_store.h"

namespace sim {

int32_t ReadIntSetting(std::string_view section, std::string_view key, int32_t fallback) {
    std::string text;
    if (!platform::ReadSettingValue(section, key, &text)) return fallback;
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good value.
    errno = 0;
    long value = std::strtol(start, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // "12 " passes as 12, while "12x" stops at the x and is refused. The INT32 bounds matter where
    // long has 64 bits: 3000000000 fits there but not in the result.
    if (end == start || (end && *end != '\0') || errno == ERANGE || value < INT32_MIN ||
        value > INT32_MAX) {
        platform::LogWarning("setting %.*s/%.*s is not a number (\"%s\"); using %d",
                             static_cast<int>(section.size()), section.data(),
                             static_cast<int>(key.size()), key.data(), text.c_str(), fallback);
        return fallback;
    }
    return static_cast<int32_t>(value);
}

void WriteIntSetting(std::string_view section, std::string_view key, int32_t value) {
    platform::WriteSettingValue(section, key, std::to_string(value));
}

}  // namespace sim
