// The desktop keyboard as the handheld's keys. Every physical key is the virtual key of the
// same name (Home is Home, F6 is F6); a few keys that the game never reads stand for what a
// desktop keyboard lacks or the window itself offers: the handheld's six application buttons
// (193 ... 198), full screen and the screenshot. Those few are bindings, read from the
// settings file's [KEYS] section over the defaults, and never allowed onto a key the game
// reads nor two onto one key.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// What a bound desktop key does; the first six press the application buttons.
enum class DesktopAction { Button1, Button2, Button3, Button4, Button5, Button6, FullScreen, Screenshot };
constexpr int kDesktopActionCount = 8;

// The settings name of an action: BUTTON1 ... BUTTON6, FULLSCREEN, SCREENSHOT.
const char* DesktopActionName(DesktopAction action);

// The desktop key (its own virtual-key code) of each action, by DesktopAction.
struct KeyBindings {
    int keys[kDesktopActionCount] = {
        45,   // Insert
        33,   // Page Up
        34,   // Page Down
        97,   // keypad 1
        99,   // keypad 3
        96,   // keypad 0
        121,  // F10
        123,  // F12
    };
};

// The virtual key of a keyboard key by its USB HID usage (SDL's scancodes are these), before
// any binding; 0 for a key the game has no code for.
int DesktopKeyOfUsage(int usage);

// True for a code some keyboard key has (DesktopKeyOfUsage gives it).
bool IsDesktopKey(int code);

// The bindings of the settings' [KEYS] entries ("FULLSCREEN=F11", key names as platform/keys.h
// reads them) over the defaults. An entry that names no action, no desktop key, a key in
// `gameKeys`, or a key another action ends up on, is described in *problems (one line each)
// and its action keeps its default.
KeyBindings ResolveKeyBindings(const std::vector<std::pair<std::string, std::string>>& entries,
                               const std::vector<int>& gameKeys, std::vector<std::string>* problems);

// What a desktop key press does: the game key it delivers (0 for none), or a window action.
struct KeyRoute {
    int gameKey = 0;
    bool fullScreen = false;
    bool screenshot = false;
};
KeyRoute RouteDesktopKey(const KeyBindings& bindings, int desktopKey);

}  // namespace platform
