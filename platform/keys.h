// Virtual-key codes by name: the one table of key names that the input scripts and the
// settings file's key bindings share. Codes are the handheld's (Windows) virtual
// keys; 193 ... 198 are its six application buttons.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The code of a key name (read without regard to case): A ... Z, 0 ... 9, F1 ... F12,
// PAD0 ... PAD9, PAD* PAD/ PAD+ PAD- PAD., SPACE ENTER BACKSPACE ESCAPE TAB SHIFT CTRL ALT
// LEFT RIGHT UP DOWN HOME END DELETE INSERT PAGEUP PAGEDOWN PAUSE PRINTSCREEN,
// BUTTON1 ... BUTTON6, VK1 ... VK255 for any code, or a number 10 ... 255 (a single digit
// is the digit's key). -1 for anything else.
int VirtualKeyByName(std::string_view name);

// The name of a code as VirtualKeyByName reads it ("VK" and its number for a code without one).
std::string VirtualKeyName(int code);

}  // namespace platform
