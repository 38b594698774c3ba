// Reading and writing the simulation's integer settings ("SKILL" "SPEED", "MISC" "HUD",
// "MOUSE" "AUTOCENTRADO"): decimal texts in the settings store.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

// The value of a setting, or `fallback` when it is missing or not a decimal integer (a
// malformed value is reported once as a warning).
int32_t ReadIntSetting(std::string_view section, std::string_view key, int32_t fallback);
// Writes a setting as decimal text.
void WriteIntSetting(std::string_view section, std::string_view key, int32_t value);

}  // namespace sim
