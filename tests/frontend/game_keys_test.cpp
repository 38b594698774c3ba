#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "frontend/game_keys.h"
#include "platform/key_bindings.h"
#include "platform/keys.h"
#include "platform/pad_map.h"

namespace {

using namespace platform;

bool IsGameKey(int code) {
    std::vector<int> game = frontend::GameKeyCodes();
    return std::find(game.begin(), game.end(), code) != game.end();
}

// Every desktop key of the default bindings is a keyboard key the game never reads, and no
// two actions share one; every key the game reads that a keyboard has reaches the game as
// itself.
TEST(GameKeys, DefaultBindingsLeaveEveryGameKeyAlone) {
    KeyBindings keys;
    std::set<int> used;
    for (int i = 0; i < kDesktopActionCount; ++i) {
        const char* action = DesktopActionName(static_cast<DesktopAction>(i));
        EXPECT_TRUE(IsDesktopKey(keys.keys[i])) << action;
        EXPECT_FALSE(IsGameKey(keys.keys[i])) << action << " is on " << VirtualKeyName(keys.keys[i]);
        EXPECT_TRUE(used.insert(keys.keys[i]).second) << action << " shares " << VirtualKeyName(keys.keys[i]);
    }
    for (const frontend::GameKey& k : frontend::GameKeys()) {
        if (IsDesktopKey(k.code)) {
            EXPECT_EQ(RouteDesktopKey(keys, k.code).gameKey, k.code) << VirtualKeyName(k.code) << " is hidden";
        }
    }
    // The application buttons only come from their bindings.
    for (int usage = 0; usage < 256; ++usage) {
        int code = DesktopKeyOfUsage(usage);
        KeyRoute r = RouteDesktopKey(keys, code);
        if (r.gameKey >= 193 && r.gameKey <= 198) {
            EXPECT_EQ(keys.keys[r.gameKey - 193], code) << "usage " << usage;
        }
    }
}

// The settings file cannot put a desktop action onto any key the game reads.
TEST(GameKeys, NoBindingOntoAGameKey) {
    for (const frontend::GameKey& k : frontend::GameKeys()) {
        if (!IsDesktopKey(k.code)) continue;
        std::vector<std::string> problems;
        KeyBindings got = ResolveKeyBindings({{"SCREENSHOT", VirtualKeyName(k.code)}}, frontend::GameKeyCodes(), &problems);
        EXPECT_EQ(got.keys[static_cast<int>(DesktopAction::Screenshot)], KeyBindings{}.keys[7]) << VirtualKeyName(k.code);
        EXPECT_EQ(problems.size(), 1u) << VirtualKeyName(k.code);
    }
}

// The pad presses only keys the game reads, and reaches all six application buttons.
TEST(GameKeys, DefaultPadPressesGameKeysAndEveryButton) {
    PadMapping pad = DefaultPadMapping();
    std::set<int> pressed;
    for (const PadChord& chord : pad.chords)
        for (uint8_t key : chord.keys)
            if (key) pressed.insert(key);
    for (int key : pressed) EXPECT_TRUE(IsGameKey(key)) << VirtualKeyName(key);
    for (int button = 193; button <= 198; ++button) EXPECT_TRUE(pressed.count(button)) << VirtualKeyName(button);
}

}  // namespace
