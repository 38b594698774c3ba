// Player input: the key states a tick reads from the two key snapshots, the controllers that
// set every live object's control inputs each tick (keyboard and panel, stylus, and the
// dispatch to the computer pilots and to film playback), the player's ship keys (throttle,
// weapons, targets, radio orders, flight model) and the view keys (cameras, zoom, pause,
// abandon, HUD mode).
//
// A key k is held when the current snapshot has 128 at k, pressed when it is held and the
// previous tick's snapshot has not. Controllers may write 128 or 0 into the current snapshot
// to press a key for the handlers that run after them in the same tick.
#pragma once

#include <cstdint>

#include "sim/universe.h"

namespace sim {

// Virtual-key codes the simulation reads.
enum : int32_t {
    kKeyLeftButton = 1,   // the stylus, as the message loop writes it
    kKeyRightButton = 2,
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
    kKey0 = 48,           // '0' ... '9' are 48 ... 57, 'A' ... 'Z' 65 ... 90
    kKeyA = 65,
    kKeyPad0 = 96,        // keypad 0 ... 9 are 96 ... 105
    kKeyPadMultiply = 106,
    kKeyPadAdd = 107,
    kKeyPadSubtract = 109,
    kKeyPadDivide = 111,
    kKeyF1 = 112,         // F1 ... F12 are 112 ... 123
    kKeyButton1 = 193,    // the six application buttons are 193 ... 198
    kKeyButtonLast = 198,
};

constexpr int32_t KeyLetter(char c) { return kKeyA + (c - 'A'); }
constexpr int32_t KeyDigit(int d) { return kKey0 + d; }
constexpr int32_t KeyF(int n) { return kKeyF1 + n - 1; }
constexpr int32_t KeyPad(int d) { return kKeyPad0 + d; }

constexpr int32_t kSelectSound = 5;          // the click of a selection
constexpr int32_t kKeyReferenceDelay = 1000; // ms F1 is held before the key reference opens

// The instrument panel's controls the keyboard controller reads (the panel writes them).
struct PanelState {
    int32_t yokeActive = 0;      // the stylus is on the yoke
    int32_t rollInput = 0;       // -127 ... 127
    int32_t pitchInput = 0;
    int32_t throttleActive = 0;  // the stylus is on the throttle
    int32_t throttle = 0;        // 0 ... 255
    int32_t tapFire = 0;         // a tap on the view fired; cleared once read
};

// --- Key state -------------------------------------------------------------------------------

bool KeyHeld(const Universe& universe, int32_t key);
bool KeyPressed(const Universe& universe, int32_t key);
// Writes 128 (down) or 0 into the current snapshot.
void SetSnapshotKey(Universe& universe, int32_t key, bool down);

// --- Controllers -----------------------------------------------------------------------------

// Every live object that is not destroyed or leaving (command 15, 16, 17) gets its inputs
// for the tick, then ClampInputs.
void RunControllers(Universe& universe);
// A fighter's inputs by its controller; a ship flown by a person keeps no radio order.
void FighterController(Universe& universe, SimObject& ship);
// Keyboard stick, buttons and auto target; ends with ShipKeys.
void KeyboardController(Universe& universe, SimObject& ship);
// The cursor on the view steers; ends with ShipKeys.
void StylusController(Universe& universe, SimObject& ship);
// The player's ship keys: throttle, weapons, targets, radio orders, flight model.
void ShipKeys(Universe& universe, SimObject& ship);
// The view keys: camera modes and directions, zoom, chase distance, pause, abandon, HUD.
// Called by every tick right after the key snapshot (keypadAlways 1: the keypad acts with
// or without Shift).
void ViewKeys(Universe& universe, int32_t keypadAlways = 1);
// The six hardware-button bytes of the key table go back to 0 after every tick.
void ClearHardwareButtons(Universe& universe);

// --- Ships -----------------------------------------------------------------------------------

// The next (previous) live fighter or capital ship after (before) the object's slot,
// wrapping; the object itself when there is no other. None for none.
SimObject* NextShip(Universe& universe, SimObject* object);
SimObject* PreviousShip(Universe& universe, SimObject* object);
// The player takes over a fighter; the old player ship gets the computer pilot. The film
// records it as a pose of the new ship. Nothing changes while a film plays.
void TakeControl(Universe& universe, SimObject* object);
// The hand-over itself, for the film's reading too; false when nothing changed.
bool GiveControl(Universe& universe, SimObject* object);
// The time F1 went down (0 while up), for the key reference.
uint32_t KeyReferenceTimer(const Universe& universe);

}  // namespace sim
