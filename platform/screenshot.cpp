/*
 * Finds a folder for screenshots and writes the screen there under a name made from the local
 * time. PicturesFolder tries the environment, then the desktop's user-dirs.dirs, then the home
 * folder, and takes the first answer that is not empty. SaveScreenshot reports each failure as an
 * empty path.
 */
#include "platform/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/display.h"
#include "platform/files.h"

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG_PICTURES_DIR line of user-dirs.dirs, with $HOME expanded; "" when there is none.
std::string FromUserDirs(const std::string& home) {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (config.empty()) return "";
    std::ifstream in(config + "/user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        // The quotes go first, so that $HOME stands at the front for the next test:
        // "$HOME/Pictures" becomes /home/user/Pictures.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        return value;
    }
    return "";
}

}  // namespace

std::string PicturesFolder(std::string_view fallback) {
    std::string folder = Env("XDG_PICTURES_DIR");
    if (!folder.empty()) return folder;
    std::string home = Env("HOME");
    folder = FromUserDirs(home);
    if (!folder.empty()) return folder;
    if (!home.empty() && FolderExists(home + "/Pictures")) return home + "/Pictures";
    return std::string(fallback);
}

std::string ScreenshotName(const std::tm& t) {
    char name[64];
    std::snprintf(name, sizeof name, "orvex-%04d-%02d-%02d-%02d-%02d-%02d.png", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

std::string SaveScreenshot(std::string_view folder, const std::tm& localTime) {
    std::string base(folder);
    if (base.empty()) return "";
    if (!FolderExists(base) && !CreateFolders(base)) return "";
    if (base.back() != '/') base += '/';
    std::string name = ScreenshotName(localTime);
    std::string path = base + name;
    // Two pictures in one second share a name: the four characters of ".png" are cut off and
    // "-2.png" is put on, counting up to "-999.png".
    for (int n = 2; FileExists(path) && n < 1000; ++n)
        path = base + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".png";
    // With all numbers taken the last path still exists, and giving up here keeps that picture
    // from being overwritten.
    if (FileExists(path) || !WriteScreenPng(path)) return "";
    return path;
}

}  // namespace platform
