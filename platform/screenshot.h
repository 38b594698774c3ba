// Screenshots of the 240 x 320 screen: where they go and what they are called.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace platform {

// The user's pictures folder: $XDG_PICTURES_DIR, else the one named in user-dirs.dirs of
// $XDG_CONFIG_HOME (or ~/.config), else ~/Pictures when it exists; else `fallback`.
std::string PicturesFolder(std::string_view fallback);

// "orvex-2026-12-21-02-31-10.png" for that local time.
std::string ScreenshotName(const std::tm& localTime);

// Writes the screen as a PNG in `folder` (made when missing), named by the time and, when
// that name is taken, with "-2", "-3" ... before ".png". The path written, or "" on failure.
std::string SaveScreenshot(std::string_view folder, const std::tm& localTime);

}  // namespace platform
