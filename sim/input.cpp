/*
 * Turns the key snapshots, the cursor and the instrument panel into one tick's control inputs,
 * ship commands, targets and camera changes. RunControllers picks a controller by object class
 * and, for fighters and the class handled like them, by who flies the object; the keyboard and
 * stylus controllers set the stick inputs first and then call ShipKeys, which may override them.
 * ViewKeys works apart from this on the active view and records camera changes for the film. The
 * handlers share the key snapshots in the universe, so a key written there by one is seen by those
 * that run later in the tick.
 */
#include "sim/input.h"

#include <algorithm>

#include "assets/object_params.h"
#include "platform/windows.h"
#include "sim/cameras.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/master.h"
#include "sim/motion.h"
#include "sim/pilots.h"
#include "sim/sound.h"
#include "sim/weapons.h"

namespace sim {

using foundation::Cos;
using foundation::Sin;
using foundation::Vec3;
using foundation::Wrap32;

namespace {

// Multiplies two fixed-point numbers with 15 fraction bits: 16384 * 16384 >> 15 = 8192, a half
// times a half giving a quarter. The product is formed in 64 bits so that 32-bit operands cannot
// overflow before the shift.
int32_t P15(int64_t a, int64_t b) { return Wrap32((a * b) >> 15); }

bool Shift(const Universe& u) { return KeyHeld(u, kKeyShift); }
bool Ctrl(const Universe& u) { return KeyHeld(u, kKeyControl); }

bool IsLive(const SimObject* o) { return o && o->state == kSlotLive; }

// An object marked as the player's takes its real controller from inputMode, so switching between
// input devices needs no change to the object.
int32_t EffectiveController(const Universe& u, const SimObject& o) {
    return o.controller == kControlPlayer ? u.inputMode : o.controller;
}

void Click(Universe& u) { PlayEffectSound(u, kSelectSound, 0, 0); }

// The side of an object's group, or none for an object outside the scenery's groups.
bool SideOf(const Universe& u, const SimObject& o, int32_t* side) {
    // The low 16 bits of groupRef are the group number. When the group is out of range, side is
    // left unwritten, so callers must test the return value first.
    const Scenery* s = u.scenery;
    uint32_t g = o.groupRef & 0xFFFF;
    if (!s || g >= static_cast<uint32_t>(std::min(s->groupCount, kMaxGroups))) return false;
    *side = s->groups[g].side;
    return true;
}

// An object whose side is unknown does not count as an enemy, and neither does a ship without a
// side have enemies here.
bool IsEnemyFighter(const Universe& u, const SimObject& ship, const SimObject& o) {
    if (!IsLive(&o) || ObjectClass(o) != kClassFighter) return false;
    int32_t mine = 0, theirs = 0;
    if (!SideOf(u, ship, &mine) || !SideOf(u, o, &theirs)) return false;
    return mine != theirs;
}

// The first object after (step +1) or before (step -1) `from`, wrapping once round the
// table, that passes `accept`; none when none does.
template <typename Accept>
SimObject* Scan(Universe& u, const SimObject* from, int step, Accept accept) {
    // With k running up to kMaxObjects, the last slot tried is the starting one, so from itself is
    // returned when it alone passes. A caller that does not want that must reject it in accept.
    int32_t start = ObjectIndex(u, from);
    if (start < 0) return nullptr;
    for (int k = 1; k <= kMaxObjects; ++k) {
        // The remainder is taken twice because it can be negative in C++: from slot 0 with step
        // -1, -1 % kMaxObjects is -1, and adding kMaxObjects gives the last slot.
        int32_t slot = ((start + step * k) % kMaxObjects + kMaxObjects) % kMaxObjects;
        SimObject& o = u.objects[slot];
        if (accept(o)) return &o;
    }
    return nullptr;
}

// No candidate means no change: the old target stays and no click is heard. Otherwise the ship's
// target and the active view's look target move together, and the view is recorded after both are
// set.
void ChooseTarget(Universe& u, SimObject& ship, SimObject* target) {
    if (!target) return;
    SetTarget(&u, &ship, target);
    u.views[u.activeView].lookTarget = target;
    RecordView(u);
    Click(u);
}

// The ship a target memory names, when it still flies.
SimObject* Remembered(Universe& u, int32_t memory) {
    // The memory holds a groupRef, with -1 for empty. For example 0x00020003 names ship 2 of group
    // 3. Both parts are checked against the table sizes before indexing, and a ship that is dying
    // or has a command from kCommandDestroyed upwards is refused.
    if (memory == -1 || !u.scenery) return nullptr;
    uint32_t ref = static_cast<uint32_t>(memory);
    uint32_t g = ref & 0xFFFF, i = ref >> 16;
    if (g >= static_cast<uint32_t>(std::min(u.scenery->groupCount, kMaxGroups)) || i >= kMaxShipsPerGroup) return nullptr;
    SimObject* o = u.scenery->groups[g].ships[i];
    if (!IsLive(o) || o->command >= kCommandDestroyed || o->deathPhase != 0) return nullptr;
    return o;
}

// The rate changes by one per tick while one key is held, so the stick speeds up: with dt 4 and a
// centred stick, three ticks move it by 1, 2 and 3, to 6. Holding both keys leaves the rate as it
// was; releasing both sets it to 0.
void StickAxis(int32_t* stick, int32_t* rate, bool minus, bool plus, int32_t dt) {
    if (minus && !plus)
        --*rate;
    else if (plus && !minus)
        ++*rate;
    else if (!minus && !plus)
        *rate = 0;
    // With no rate the stick springs back by dt per tick, and the max and min stop it at 0 instead
    // of letting it swing to the other side.
    if (*rate != 0) {
        int64_t moved = *stick + (int64_t{dt} * *rate) / 4;
        *stick = static_cast<int32_t>(std::clamp<int64_t>(moved, -127, 127));
    } else if (*stick > 0) {
        *stick = std::max(0, *stick - dt);
    } else if (*stick < 0) {
        *stick = std::min(0, *stick + dt);
    }
}

// Model 0 couples roll and yaw to the sideways stick, model 1 only rolls and model 2 only yaws.
// Another value leaves the inputs as they were.
void SetInputsByFlightModel(SimObject& ship, int32_t x, int32_t y) {
    switch (ship.flightModel) {
        case 0: ship.rollInput = ship.yawInput = x; ship.pitchInput = y; break;
        case 1: ship.rollInput = x; ship.pitchInput = y; ship.yawInput = 0; break;
        case 2: ship.rollInput = 0; ship.pitchInput = y; ship.yawInput = x; break;
        default: break;
    }
}

// Without a panel the keyboard's inputs stand. The yoke drives roll and yaw together whatever the
// flight model.
void PanelOverrides(Universe& u, SimObject& ship) {
    PanelState* panel = u.panel;
    if (!panel) return;
    if (panel->yokeActive) {
        ship.rollInput = ship.yawInput = panel->rollInput;
        ship.pitchInput = panel->pitchInput;
    }
    if (panel->throttleActive) ship.throttle = panel->throttle;
    // A tap can only add fire, so it does not cancel a laser key that is held. Clearing it below
    // makes one tap last one tick.
    if (panel->tapFire) ship.fireLaser = 1;
    panel->tapFire = 0;
}

// --- View keys helpers ---------------------------------------------------------------------

// The orbit turned about the vertical axis; `fromNew` computes z from the new x.
void TurnVertical(View& v, int32_t a, bool fromNew) {
    // Only x and z turn; y, the height of the orbit vector, is kept.
    int32_t c = Cos(a), s = Sin(a);
    Vec3 o = v.orbit;
    int32_t x = P15(c, o.x) + P15(s, o.z);
    int32_t z = P15(c, o.z) - P15(s, fromNew ? x : o.x);
    v.orbit = {x, o.y, z};
}

// Turns y and z and leaves x alone, with z computed from the new y. Normalising afterwards brings
// the vector back to 15-bit unit length, so repeated small turns do not make it grow or shrink.
void TurnSide(View& v, int32_t a) {
    int32_t c = Cos(a), s = Sin(a);
    Vec3 o = v.orbit;
    int32_t y = P15(c, o.y) + P15(s, o.z);
    int32_t z = -P15(s, y) + P15(c, o.z);
    v.orbit = foundation::Normalize15({o.x, y, z});
}

// A fixed view direction implies the cockpit camera, so both are set before the camera is
// recorded.
void Look(Universe& u, View& v, Vec3 orbit) {
    v.orbit = orbit;
    v.cameraMode = kCameraCockpit;
    RecordCameraByUser(u);
}

// Call it after the view has been changed, because the recording is made here.
void CameraKey(Universe& u) {
    u.cameraChanged = 1;
    RecordCameraByUser(u);
}

SimObject* QueueTarget(Universe& u, SimObject& ship) { return NearestEnemyFighter(u, ship); }

}  // namespace

// --- Key state -----------------------------------------------------------------------------

bool KeyHeld(const Universe& u, int32_t key) {
    // Bit 0 of currentSnapshot picks one of the two tables. Only the exact value 128 counts as
    // down, and a key code outside 0 to 255 reads as up.
    return key >= 0 && key < 256 && u.keySnapshots[u.currentSnapshot & 1][key] == 128;
}

// True on the first tick of a hold only: the other table, reached by flipping bit 0, must not show
// the key down. A key held for ten ticks is therefore pressed once.
bool KeyPressed(const Universe& u, int32_t key) {
    return KeyHeld(u, key) && u.keySnapshots[(u.currentSnapshot & 1) ^ 1][key] != 128;
}

// Handlers later in the tick see the change, and the next tick compares against it, so a forced
// key must be let go before KeyPressed can report it again.
void SetSnapshotKey(Universe& u, int32_t key, bool down) {
    if (key >= 0 && key < 256) u.keySnapshots[u.currentSnapshot & 1][key] = down ? 128 : 0;
}

uint32_t KeyReferenceTimer(const Universe& u) { return u.f1DownTime; }

// --- Controllers ---------------------------------------------------------------------------

void RunControllers(Universe& u) {
    for (SimObject& o : u.objects) {
        // A destroyed or departing object takes no more inputs. The one-tick commands above
        // them (18, the next formation) are cleared by the controllers like any other.
        if (o.state != kSlotLive || (o.command >= kCommandDestroyed && o.command <= kCommandLeave)) continue;
        // Commands are cleared case by case, not up front, because the default branches must leave
        // the command of an object that none of these controllers drives.
        switch (ObjectClass(o)) {
            case kClassFighter: FighterController(u, o); break;
            case kClassCapital:
                o.command = 0;
                CapitalPilot(u, o);
                continue;  // its input words carry the destination the pilot set: not clamped
            case kClassMissile:
                o.command = 0;
                GuideMissile(&u, &o);
                break;
            case kClassOther:
                // This class has no computer pilot branch: a controller other than none, keyboard
                // or stylus falls to the default and keeps its command and inputs.
                switch (EffectiveController(u, o)) {
                    case kControlNone: o.command = 0; break;
                    case kControlKeyboard:
                        o.command = 0;
                        KeyboardController(u, o);
                        break;
                    case kControlStylus:
                        o.command = 0;
                        StylusController(u, o);
                        break;
                    default: break;
                }
                break;
            default: break;
        }
        ClampInputs(&o);
    }
}

void FighterController(Universe& u, SimObject& ship) {
    int32_t controller = EffectiveController(u, ship);
    switch (controller) {
        case kControlNone: ship.command = 0; break;
        case kControlKeyboard:
            ship.command = 0;
            KeyboardController(u, ship);
            // Must follow KeyboardController, so that the panel's yoke and throttle replace what
            // the stick and digit keys have just set.
            PanelOverrides(u, ship);
            break;
        case kControlStylus:
            ship.command = 0;
            StylusController(u, ship);
            break;
        case kControlPilot:
            ship.command = 0;
            FighterPilot(u, ship);
            break;
        default: break;  // 5: the film has set the inputs; 6: off
    }
    // Orders given to computer pilots (by radio or by an event) wait for their next choice;
    // only a ship flown by a person drops them.
    if (controller != kControlPilot) ship.orderCode = 0;
    ClampInputs(&ship);
}

void KeyboardController(Universe& u, SimObject& ship) {
    // R is written down and up on alternate ticks while the player has no live target, because
    // KeyPressed needs an up state between two presses. Once a target is found, phase 1 means R
    // was last written down, so it is released a single time and then left to the real key. This
    // must come before ShipKeys, which acts on R.
    if (u.autoTarget) {
        SimObject* player = u.player;
        if (player && IsLive(player->target)) {
            if (u.autoTargetPhase == 1) {
                SetSnapshotKey(u, KeyLetter('R'), false);
                u.autoTargetPhase = 0;
            }
        } else {
            SetSnapshotKey(u, KeyLetter('R'), u.autoTargetPhase == 0);
            u.autoTargetPhase ^= 1;
        }
    }
    // Both are rebuilt from the keys each tick; without the reset a single press would keep
    // firing.
    ship.fireLaser = 0;
    ship.selectAhead = 0;
    int32_t dt = u.frameTime;
    StickAxis(&u.stickX, &u.stickRateX, KeyHeld(u, kKeyLeft), KeyHeld(u, kKeyRight), dt);
    StickAxis(&u.stickY, &u.stickRateY, KeyHeld(u, kKeyUp), KeyHeld(u, kKeyDown), dt);
    SetInputsByFlightModel(ship, u.stickX, u.stickY);
    if (KeyHeld(u, kKeySpace) || KeyHeld(u, kKeyButton1)) ship.fireLaser = 1;
    if (KeyHeld(u, kKeyEnter) || KeyHeld(u, kKeyButton1 + 1)) ship.selectAhead = 1;
    // The third and fourth application buttons stand in for Backspace and R. They are written into
    // the snapshot before ShipKeys runs, so its ordinary handling of those keys does the work.
    if (KeyHeld(u, kKeyButton1 + 2)) SetSnapshotKey(u, kKeyBackspace, true);
    if (KeyHeld(u, kKeyButton1 + 3)) SetSnapshotKey(u, KeyLetter('R'), true);
    ShipKeys(u, ship);
}

void StylusController(Universe& u, SimObject& ship) {
    platform::Rect r = platform::WindowScreenRect(u.window);
    // The steering area is inset by 10 pixels on each side: a 640 by 480 window at the origin
    // gives 10, 10, 620, 460 with its centre at 320, 240. The max keeps a tiny window from giving
    // a negative size.
    r = {r.x + 10, r.y + 10, std::max(0, r.width - 20), std::max(0, r.height - 20)};
    int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    // Done once until the flag is cleared. Moving the cursor to the centre first makes the reading
    // below start from no deflection.
    if (!u.cursorClipped) {
        u.cursorClipped = 1;
        platform::ConfineCursor(r);
        platform::SetCursorPosition(cx, cy);
    }
    int x = 0, y = 0;
    platform::CursorPosition(&x, &y);
    int64_t dx = x - cx, dy = y - cy;
    // With autoCentre the cursor is put back each tick, so the offset is the movement since then
    // and 30 pixels give full deflection. Without it the offset is a position, and half the area
    // is full: at width 620, 155 pixels give 155 * 127 / 310 = 63. The lower bound of 1 avoids a
    // division by zero.
    int64_t sx = u.autoCentre ? 30 : std::max(1, r.width / 2);
    int64_t sy = u.autoCentre ? 30 : std::max(1, r.height / 2);
    auto scaled = [](int64_t d, int64_t s) {
        return static_cast<int32_t>(std::clamp<int64_t>(d * 127 / s, INT32_MIN, INT32_MAX));
    };
    SetInputsByFlightModel(ship, scaled(dx, sx), scaled(dy, sy));
    // Only after the position has been read, or the movement of this tick would be lost.
    if (u.autoCentre) platform::SetCursorPosition(cx, cy);
    // The raw snapshot byte is copied, so a held button gives 128 where the keyboard controller
    // gives 1. Code that reads fireLaser or selectAhead must test for nonzero, not for 1.
    ship.fireLaser = u.keySnapshots[u.currentSnapshot & 1][kKeyLeftButton];
    if (KeyHeld(u, kKeyRightButton)) {
        ship.selectAhead = 128;
        // In flight models 0 and 1 the sideways offset goes to yaw alone while the button is held.
        // Roll is copied before it is zeroed.
        ship.yawInput = ship.rollInput;
        ship.rollInput = 0;
    } else {
        ship.selectAhead = 0;
    }
    ShipKeys(u, ship);
}

void ShipKeys(Universe& u, SimObject& ship) {
    const bool shift = Shift(u), ctrl = Ctrl(u);
    // There is one command per tick and later assignments overwrite earlier ones, so the order of
    // the tests below is their priority: O pressed together with a bay key gives 11 or 12, not the
    // bay.
    ship.command = 0;
    if (KeyPressed(u, kKeyBackspace) && ship.target) ship.command = 1;
    // Held keys move the throttle by 8 per tick, so going from 0 to 255 takes 32 ticks; the digits
    // in the table below jump straight to a value.
    if (KeyHeld(u, KeyDigit(4))) ship.throttle = std::max(0, ship.throttle - 8);
    if (KeyHeld(u, KeyDigit(5))) ship.throttle = std::min(255, ship.throttle + 8);
    static constexpr int32_t kThrottleKeys[5][2] = {{6, 0}, {7, 64}, {8, 128}, {9, 192}, {0, 255}};
    for (const auto& [digit, value] : kThrottleKeys)
        if (KeyPressed(u, KeyDigit(digit))) ship.throttle = value;
    // Digits 1 to 3 map to commands 2 to 4, so key 2 is bay 1 and gives command 3.
    for (int bay = 0; bay < 3; ++bay)
        if (KeyPressed(u, KeyDigit(1 + bay))) {
            Click(u);
            ship.command = 2 + bay;
        }
    if (shift && KeyPressed(u, KeyLetter('F'))) ship.command = 18;
    if (shift && KeyPressed(u, kKeyEscape)) ship.command = kCommandDestroyed;
    // Shift is excluded because Shift with E is a radio order in the table below.
    if (!shift && KeyPressed(u, KeyLetter('E')) && ObjectClass(ship) == kClassOther && ship.params[assets::other::kKind] == 1)
        ship.command = kCommandStrikeTarget;
    struct Radio { char key; int32_t code; int32_t toAll; };
    static constexpr Radio kRadioKeys[] = {{'H', 3, 1}, {'E', 7, 1}, {'A', 1, 0}, {'G', 6, 0}, {'J', 2, 1}};
    for (const Radio& r : kRadioKeys)
        if (shift && KeyPressed(u, KeyLetter(r.key))) QueueRadio(u, ship, r.code, r.toAll != 0);
    // Changes by 256 on each tick the key is held. Shrinking stops at 256, so the range does not
    // reach zero.
    if (KeyHeld(u, KeyLetter('N')))
        u.radarRange = shift ? Wrap32(int64_t{u.radarRange} + 256) : std::max(256, u.radarRange - 256);
    if (shift && KeyPressed(u, KeyLetter('C'))) QueueRadio(u, ship, 4, true);
    if (shift && KeyPressed(u, KeyLetter('W'))) QueueRadio(u, ship, 5, true);
    if (KeyPressed(u, KeyLetter('O'))) ship.command = ship.type && ship.type->attackPose ? 12 : 11;
    // Unlike ChooseTarget, this stores whatever the search returns, so a null result clears the
    // ship's target and the view's look target.
    if (KeyPressed(u, KeyLetter('R'))) {
        SimObject* nearest = QueueTarget(u, ship);
        SetTarget(&u, &ship, nearest);
        u.views[u.activeView].lookTarget = nearest;
        RecordView(u);
        Click(u);
    }
    // F5 to F8 serve memories 0 to 3. Shift stores the target of the ship the view follows, or -1
    // if there is none; Ctrl gives the remembered ship to the player. Both modifiers together do
    // nothing here, and ViewKeys excludes both for its plain use of F5 to F8.
    for (int m = 0; m < 4; ++m) {
        if (!KeyPressed(u, KeyF(5 + m))) continue;
        if (shift && !ctrl) {
            const SimObject* followed = u.views[u.activeView].followed;
            const SimObject* target = followed ? followed->target : nullptr;
            u.targetMemory[m] = target ? static_cast<int32_t>(target->groupRef) : -1;
            Click(u);
            if (m == 0) u.cameraChanged = 1;
        } else if (ctrl && !shift) {
            // The memory is checked on recall, not when stored, since the ship may have been lost
            // in between.
            SimObject* remembered = Remembered(u, u.targetMemory[m]);
            if (remembered && u.player) {
                SetTarget(&u, u.player, remembered);
                u.views[u.activeView].lookTarget = remembered;
                RecordView(u);
                u.cameraChanged = 1;
                Click(u);
            }
        }
    }
    // The scan starts from the current target's slot, so there must be one. T steps forward and Y
    // backward; Shift widens the choice from enemy fighters to live grouped ships of three
    // classes, on either side.
    if (ship.target) {
        auto enemy = [&](SimObject& o) { return IsEnemyFighter(u, ship, o); };
        auto other = [&](SimObject& o) {
            int32_t c = ObjectClass(o);
            // Only what a film can name as a target: an object of a group.
            return IsLive(&o) && &o != &ship && (c == kClassFighter || c == kClassCapital || c == kClassOther) &&
                   FilmRef32(u, &o) != kFilmNoObject;
        };
        if (KeyPressed(u, KeyLetter('T')))
            ChooseTarget(u, ship, shift ? Scan(u, ship.target, 1, other) : Scan(u, ship.target, 1, enemy));
        else if (KeyPressed(u, KeyLetter('Y')))
            ChooseTarget(u, ship, shift ? Scan(u, ship.target, -1, other) : Scan(u, ship.target, -1, enemy));
    }
    // Cycles 0, 1, 2 and back to 0. The stick was already applied with the old model this tick,
    // but the choice of sideways axis below uses the new one.
    if (shift && KeyPressed(u, KeyLetter('P'))) ship.flightModel = (ship.flightModel + 1) % 3;
    if (!shift && KeyPressed(u, KeyLetter('G'))) ship.command = 13;
    // Z and X work the axis the stick leaves free in models 1 and 2: yaw when it rolls, roll when
    // it yaws. They run after the stick was applied and so replace its value. With both held X
    // wins, being tested last.
    int32_t* sideways = ship.flightModel == 1 ? &ship.yawInput : &ship.rollInput;
    if (!shift && KeyHeld(u, KeyLetter('Z'))) *sideways = -127;
    if (KeyHeld(u, KeyLetter('X'))) *sideways = 127;
}

void ViewKeys(Universe& u, int32_t keypadAlways) {
    View& v = u.views[u.activeView];
    const bool shift = Shift(u), ctrl = Ctrl(u);
    // With keypadAlways 0, holding Shift switches the keypad view keys off.
    const bool keypad = keypadAlways || !shift;
    const int32_t dt = u.frameTime;
    // The turn grows with the frame time, so a held key turns the view at a rate that does not
    // depend on the tick length.
    const int32_t turn = Wrap32(int64_t{8} * dt);
    SimObject* f = v.followed;

    if (KeyPressed(u, kKeyEnd)) {
        if (shift)
            v.lookTarget = PreviousShip(u, v.lookTarget);
        else
            v.followed = PreviousShip(u, v.followed);
        RecordCameraByUser(u);
    }
    // With a look target the cycle is cockpit, padlock, fly-by, chase ship, chase target and
    // cockpit again. Without one, padlock and chase target are skipped, since both need something
    // to look at.
    if (KeyPressed(u, kKeyDelete)) {
        switch (v.cameraMode) {
            case 0: case kCameraPadlock: v.cameraMode = kCameraFlyBy; break;
            case kCameraFlyBy: case kCameraChaseWorld: v.cameraMode = kCameraChaseShip; break;
            case kCameraChaseShip: v.cameraMode = v.lookTarget ? kCameraChaseTarget : kCameraCockpit; break;
            case kCameraChaseTarget: v.cameraMode = kCameraCockpit; break;
            case kCameraCockpit: v.cameraMode = v.lookTarget ? kCameraPadlock : kCameraFlyBy; break;
            default: break;
        }
        RecordCameraByUser(u);
    }
    if (KeyPressed(u, KeyLetter('V'))) u.showFrameRate ^= 1;
    if (KeyPressed(u, kKeyHome)) {
        if (shift) {
            if (v.lookTarget) v.lookTarget = NextShip(u, v.lookTarget);
        } else if (v.followed) {
            v.followed = NextShip(u, v.followed);
        }
        RecordCameraByUser(u);
    }
    // Read again because End or Home may just have changed the followed ship; the camera keys
    // below must use the new one.
    f = v.followed;
    if (KeyHeld(u, KeyLetter('J'))) {
        TurnVertical(v, -turn, false);
        RecordCameraByUser(u);
    }
    if (KeyHeld(u, KeyLetter('L'))) {
        TurnVertical(v, turn, false);
        RecordCameraByUser(u);
    }
    // Shift with Escape is the ship's own destruct command in ShipKeys, so only the plain key
    // abandons the mission.
    if (!shift && KeyPressed(u, kKeyEscape)) platform::PostMessage(u.window, kMsgAbandon);
    if (!shift && KeyPressed(u, KeyLetter('P'))) RequestPause(&u);
    if (!shift && KeyPressed(u, KeyLetter('H'))) u.hudMode = (u.hudMode + 1) % 4;
    // Steps of 100 per tick, held between 64 and 1000: from 1000 the distance runs 900, 800 and so
    // on to 100, then 64. Going out again from there gives 164.
    if (keypad && KeyHeld(u, kKeyPadMultiply)) {
        v.chaseDistance = std::max(64, v.chaseDistance - 100);
        RecordCameraByUser(u);
    }
    if (keypad && KeyHeld(u, kKeyPadDivide)) {
        v.chaseDistance = std::min(1000, v.chaseDistance + 100);
        RecordCameraByUser(u);
    }
    if (keypad && KeyHeld(u, kKeyPadAdd)) {
        TurnSide(v, -turn);
        RecordCameraByUser(u);
    }
    if (keypad && KeyHeld(u, kKeyPadSubtract)) {
        TurnSide(v, turn);
        RecordCameraByUser(u);
    }
    // Padlock needs a target, so without one the key falls back to the cockpit camera.
    if (!shift && !ctrl && KeyPressed(u, KeyF(6))) {
        if (f && f->target) {
            v.cameraMode = kCameraPadlock;
            v.lookTarget = f->target;
        } else {
            v.cameraMode = kCameraCockpit;
        }
        CameraKey(u);
    }
    // A toggle around 128: a zoom above it returns to 128, while 128 or less goes to 320.
    if (KeyPressed(u, KeyLetter('W'))) v.zoom = v.zoom > 128 ? 128 : 320;
    if (KeyHeld(u, KeyLetter('S'))) {
        v.zoom = shift ? std::min(512, v.zoom + 16) : std::max(92, v.zoom - 16);
        RecordCameraByUser(u);
    }
    if (!shift && !ctrl && KeyPressed(u, KeyF(7))) {
        v.cameraMode = kCameraFlyBy;
        // The camera is set down at an offset from the ship along the vector in the first three
        // matrix elements; an element of 32767 shifted right by 6 gives 511 units. With no
        // followed ship the old position is kept.
        if (f)
            v.cameraPos = {Wrap32(int64_t{f->pos.x} + (f->orient.m[0] >> 6)),
                           Wrap32(int64_t{f->pos.y} + (f->orient.m[1] >> 6)),
                           Wrap32(int64_t{f->pos.z} + (f->orient.m[2] >> 6))};
        CameraKey(u);
    }
    if (!shift && !ctrl && KeyPressed(u, KeyF(8))) {
        v.cameraMode = v.cameraMode == kCameraChaseShip ? kCameraChaseWorld : kCameraChaseShip;
        CameraKey(u);
    }
    if (KeyPressed(u, KeyLetter('M'))) {
        v.cameraMode = v.cameraMode == kCameraMissile ? kCameraCockpit : kCameraMissile;
        RecordCameraByUser(u);
    }
    if (KeyPressed(u, KeyF(9)) && f && f->target) {
        v.cameraMode = kCameraChaseTarget;
        v.lookTarget = f->target;
        CameraKey(u);
    }
    if (!shift && KeyPressed(u, KeyF(11)) && f) {
        NextMountCamera(u, v);
        CameraKey(u);
    }
    if (keypad && KeyHeld(u, KeyPad(9))) {
        TurnVertical(v, turn, true);
        RecordCameraByUser(u);
    }
    if (keypad && KeyHeld(u, KeyPad(7))) {
        TurnVertical(v, -turn, true);
        RecordCameraByUser(u);
    }
    if (KeyHeld(u, kKeyF1)) {
        uint32_t now = platform::TickCount();
        // Zero means the key is up, so a clock reading of exactly 0 is stored as 1. The unsigned
        // difference stays right when the tick counter wraps; a press at 5000 opens the reference
        // at the first tick after 6000.
        if (u.f1DownTime == 0) {
            u.f1DownTime = now == 0 ? 1 : now;
        } else if (now - u.f1DownTime > static_cast<uint32_t>(kKeyReferenceDelay)) {
            platform::PostMessage(u.window, kMsgKeyReference);
            // Held on after the dialog closes, F1 opens it again a second later.
            u.f1DownTime = now == 0 ? 1 : now;
        }
    } else {
        u.f1DownTime = 0;
    }
    if ((!shift && KeyPressed(u, kKeyF1)) || (keypad && KeyPressed(u, KeyPad(8)))) Look(u, v, {0, 0, 32767});
    if (shift && KeyPressed(u, kKeyF1)) Look(u, v, {0, -16384, 29308});
    if (KeyPressed(u, KeyF(2)) || (keypad && KeyPressed(u, KeyPad(2)))) Look(u, v, {0, 0, -32767});
    if (KeyPressed(u, KeyF(3)) || (keypad && KeyPressed(u, KeyPad(4)))) Look(u, v, {-32767, 0, 0});
    if (KeyPressed(u, KeyF(4)) || (keypad && KeyPressed(u, KeyPad(6)))) Look(u, v, {32767, 0, 0});
    // Halfway between the y and z axes: two components of 23000 give a length of about 32527,
    // close to the 32767 of the straight views.
    if ((!shift && !ctrl && KeyPressed(u, KeyF(5))) || (keypad && KeyPressed(u, KeyPad(5))))
        Look(u, v, {0, 23000, 23000});
    if (shift && KeyPressed(u, KeyLetter('Z'))) TakeControl(u, v.followed);
}

void ClearHardwareButtons(Universe&) {
    // Up events go only to buttons that are down, so an idle button produces no key traffic.
    const uint8_t* keys = platform::KeyStates();
    for (int k = kKeyButton1; k <= kKeyButtonLast; ++k)
        if (keys[k]) platform::DeliverKey(k, false);
}

// --- Ships ---------------------------------------------------------------------------------

namespace {

// The object itself is rejected in the test because Scan ends on its starting slot. When nothing
// else passes, the object is returned unchanged, so callers can store the result directly; null in
// gives null out.
SimObject* StepShip(Universe& u, SimObject* object, int step) {
    if (!object) return nullptr;
    SimObject* found = Scan(u, object, step, [&](SimObject& o) {
        int32_t c = ObjectClass(o);
        return &o != object && IsLive(&o) && (c == kClassFighter || c == kClassCapital);
    });
    return found ? found : object;
}

}  // namespace

SimObject* NextShip(Universe& u, SimObject* object) { return StepShip(u, object, 1); }

SimObject* PreviousShip(Universe& u, SimObject* object) { return StepShip(u, object, -1); }

void TakeControl(Universe& u, SimObject* object) {
    // GiveControl refuses null, so the object can be dereferenced once it has returned true.
    if (u.playingFilm || !GiveControl(u, object)) return;
    RecordPose(u, *object);
}

bool GiveControl(Universe& u, SimObject* object) {
    // A missing or dead object, one that is not a fighter and the present player ship are refused
    // before anything is changed.
    if (!IsLive(object) || ObjectClass(*object) != kClassFighter || object == u.player) return false;
    // The old ship goes to the computer pilot before the pointer moves on; in the other order the
    // new ship would be the one handed over.
    if (u.player) u.player->controller = kControlPilot;
    u.player = object;
    object->controller = kControlPlayer;
    return true;
}

}  // namespace sim
