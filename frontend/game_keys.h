// The keys the game reads, in one table: every key of the simulation's key commands (ship
// keys, view keys, the key reference on F1) and every key the front end reads (accelerators,
// focus and confirm keys, the arrows of the controls). The desktop's own keys (the
// application buttons, full screen, screenshot) must stay off these, and the settings
// file's [KEYS] and [PAD] sections are read against them.
#pragma once

#include <string>
#include <vector>

#include "platform/key_bindings.h"
#include "platform/pad_map.h"

namespace frontend {

struct GameKey {
    int code = 0;          // virtual-key code
    const char* use = "";  // what it does, for the reader
};

// Every key the game reads, by code.
const std::vector<GameKey>& GameKeys();

// Their codes alone.
std::vector<int> GameKeyCodes();

struct DesktopControls {
    platform::KeyBindings keys;
    platform::PadMapping pad = platform::DefaultPadMapping();
    std::vector<std::string> problems;  // one line per entry of [KEYS] or [PAD] not taken
};

// The key bindings and the pad mapping of the settings file ([KEYS], [PAD]) over the
// defaults, read without writing the file. Entries not taken keep their defaults and are
// listed in `problems`.
DesktopControls ReadDesktopControls();

}  // namespace frontend
