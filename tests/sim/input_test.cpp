/*
 * Checks how keys, hardware buttons, the stylus and the panel turn into ship controls, target
 * choices, camera changes and radio orders. Key state goes in through platform::DeliverKey; the
 * fixture's Tick then snapshots it, lets the view keys and controllers act on it, clears the
 * hardware buttons and delivers posted messages. The tests read the outcome from the player's
 * SimObject, from the Universe or from its first View. No frame clock or world step runs in Tick,
 * so time-dependent results rest on the frameTime set in SetUp, and queued orders stay queued.
 */
#include <set>

#include "sim/cameras.h"
#include "sim/film.h"
#include "sim/input.h"
#include "sim/motion.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

// A player fighter (group 0, ship 0) with a wingman, two enemy fighters and an enemy
// capital ship; the keys go through the platform's key table and the snapshots as a tick
// takes them.
class InputTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        scenery = MakeScenery({{10, 2}, {11, 2}, {15, 1}});
        for (int g = 0; g < 3; ++g) scenery->groups[g].spacing = 4000;
        scenery->groups[2].side = 1;
        scenery->playerSlotCount = 1;
        // The slot has to be filled before StartUniverse, because universe->player is read
        // straight afterwards and every test steers through that pointer.
        scenery->playerSlotValue[0] = kControlPlayer;
        StartUniverse(universe.get(), scenery);
        player = universe->player;
        // Nothing in Tick recomputes frameTime, so it stays at 70 ms and the expected stick and
        // throttle values can be exact.
        universe->frameTime = 70;
    }
    void TearDown() override {
        // The platform's key table is not part of the universe, so a key left down would carry
        // over into the next test. Tests may therefore end, or fail an assertion, with keys still
        // held.
        for (int k = 1; k < 256; ++k)
            if (platform::KeyStates()[k]) platform::DeliverKey(k, false);
        SimTest::TearDown();
    }
    void Down(int key) { platform::DeliverKey(key, true); }
    void Up(int key) { platform::DeliverKey(key, false); }
    // The input half of a live tick.
    void Tick() {
        // The order matters: the snapshot must be taken before anything reads keys, and the
        // hardware buttons may be cleared only after the controllers have seen them. Messages come
        // last, so whatever this tick posted has been handled when Tick returns.
        SwapKeySnapshots(universe.get());
        ViewKeys(*universe);
        RunControllers(*universe);
        ClearHardwareButtons(*universe);
        platform::DeliverMessages();
    }
    // Two ticks are needed: one sees the keys down, the next sees them up. Without the second,
    // tapping the same key again would look like one long hold. Modifiers pressed with Down before
    // the call stay held through both ticks.
    void Tap(std::initializer_list<int> keys) {
        for (int k : keys) Down(k);
        Tick();
        for (int k : keys) Up(k);
        Tick();
    }
    SimObject* Ship(int group, int index) { return scenery->groups[group].ships[index]; }

    Scenery* scenery = nullptr;
    SimObject* player = nullptr;
};

TEST_F(InputTest, HoldingLeftMovesTheStickFasterAndReleasingRecentres) {
    universe->autoTarget = 0;
    Down(kKeyLeft);
    std::vector<int32_t> stick;
    for (int i = 0; i < 5; ++i) {
        Tick();
        stick.push_back(universe->stickX);
    }
    // The steps grow while the key is held: 17, then 35, then 52. The next step would pass the
    // limit, so the stick stops at -127 and stays there.
    EXPECT_EQ(stick, (std::vector<int32_t>{-17, -52, -104, -127, -127}));
    EXPECT_EQ(player->rollInput, -127);
    EXPECT_EQ(player->yawInput, -127);  // flight model 0: roll and yaw together
    Up(kKeyLeft);
    Tick();
    // One 70 ms tick brings the stick from -127 to -57. The next would reach +13, but recentring
    // stops at 0 instead of crossing to the other side.
    EXPECT_EQ(universe->stickX, -57);  // back by one unit a millisecond
    // With this flight model the stick still recentres, and the roll input has to follow it down
    // to 0.
    player->flightModel = 2;
    Tick();
    EXPECT_EQ(universe->stickX, 0);
    EXPECT_EQ(player->rollInput, 0);
}

TEST_F(InputTest, ThrottleKeys) {
    player->throttle = 200;
    Tap({KeyDigit(6)});
    EXPECT_EQ(player->throttle, 0);
    Tap({KeyDigit(0)});
    EXPECT_EQ(player->throttle, 255);
    Down(KeyDigit(4));
    // Holding the key lowers the throttle by 8 in each 70 ms tick, so ten ticks take it from 255
    // to 175. The keys tapped around it set a fixed value at once.
    for (int i = 0; i < 10; ++i) Tick();
    Up(KeyDigit(4));
    EXPECT_EQ(player->throttle, 255 - 80);
    Tap({KeyDigit(8)});
    EXPECT_EQ(player->throttle, 128);
}

TEST_F(InputTest, AutoTargetPressesREveryOtherTickUntilATargetLives) {
    Tick();
    EXPECT_EQ(player->target, Ship(1, 0));  // the nearest enemy fighter
    EXPECT_EQ(universe->views[0].lookTarget, Ship(1, 0));
    EXPECT_EQ(Playing(universe.get()), (std::vector<int32_t>{kSelectSound}));
    Ship(1, 0)->state = kSlotFree;  // gone: the next tick releases R, the one after presses it
    // Freeing the slot alone is not enough: the group table must forget the ship too, or the test
    // would leave a pointer to a dead object there.
    scenery->groups[1].ships[0] = nullptr;
    Tick();
    Tick();
    EXPECT_EQ(player->target, Ship(1, 1));
}

TEST_F(InputTest, TargetMemories) {
    universe->autoTarget = 0;
    // Control recalls a memory and Shift stores one. F5 belongs to entry 0 and F6 to entry 1,
    // which is why the stored value is looked for in targetMemory[1].
    Down(kKeyControl);
    Tap({KeyF(5)});  // empty memory: nothing
    EXPECT_EQ(player->target, nullptr);
    Up(kKeyControl);
    SetTarget(universe.get(), player, Ship(1, 1));
    Down(kKeyShift);
    Tap({KeyF(6)});
    Up(kKeyShift);
    // The memory holds the ship's group reference, not a pointer, so a recall has to look the ship
    // up again. That is what lets the recall after RemoveObject find nothing instead of a stale
    // object.
    EXPECT_EQ(universe->targetMemory[1], static_cast<int32_t>(Ship(1, 1)->groupRef));
    SetTarget(universe.get(), player, nullptr);
    Down(kKeyControl);
    Tap({KeyF(6)});
    EXPECT_EQ(player->target, Ship(1, 1));
    EXPECT_EQ(universe->views[0].lookTarget, Ship(1, 1));
    EXPECT_EQ(universe->cameraChanged, 1);
    // The remembered ship destroyed: nothing.
    SetTarget(universe.get(), player, nullptr);
    RemoveObject(universe.get(), Ship(1, 1));
    // Control is still down from the recall above, so this tap is another recall, not a store.
    // TearDown releases it.
    Tap({KeyF(6)});
    EXPECT_EQ(player->target, nullptr);
}

TEST_F(InputTest, TargetScans) {
    universe->autoTarget = 0;
    SimObject* enemyA = Ship(1, 0);
    SimObject* enemyB = Ship(1, 1);
    SimObject* capital = Ship(2, 0);
    SimObject* wingman = Ship(0, 1);
    SetTarget(universe.get(), player, enemyA);
    struct Case {
        bool shift;
        int key;
        SimObject* from;
        SimObject* expected;
    };
    // T steps forward through the ships and Y steps back, wrapping at the ends. Without Shift only
    // enemy fighters count, so two of them simply alternate. With Shift other ships count too:
    // forward from the capital ship wraps past the player to the wingman, and back from the
    // wingman passes the player and wraps to the capital ship.
    for (const Case& c : {Case{false, KeyLetter('T'), enemyA, enemyB}, Case{false, KeyLetter('T'), enemyB, enemyA},
                          Case{false, KeyLetter('Y'), enemyA, enemyB},  // only enemy fighters: wraps to B
                          Case{true, KeyLetter('T'), enemyB, capital}, Case{true, KeyLetter('T'), capital, wingman},
                          Case{true, KeyLetter('Y'), wingman, capital}}) {
        SetTarget(universe.get(), player, c.from);
        if (c.shift) Down(kKeyShift);
        Tap({c.key});
        if (c.shift) Up(kKeyShift);
        EXPECT_EQ(player->target, c.expected) << c.key << " shift " << c.shift;
        EXPECT_EQ(universe->views[0].lookTarget, c.expected);
    }
    // Shift+T never gives the ship itself: from the wingman it skips the player (slot 0).
    SetTarget(universe.get(), player, wingman);
    Down(kKeyShift);
    Tap({KeyLetter('Y')});
    EXPECT_NE(player->target, player);
}

TEST_F(InputTest, APersonFlownShipKeepsNoRadioOrder) {
    // Both ships start with the same order, so the different results below come only from who
    // flies them: the controller clears the order of the person's ship and leaves the pilot's
    // alone.
    player->orderCode = 3;
    SimObject* pilot = Ship(1, 0);
    pilot->orderCode = 3;
    pilot->aiState = 9;  // waiting: it chooses no order this tick
    pilot->aiTimer = 100000;
    Tick();
    EXPECT_EQ(player->orderCode, 0);
    EXPECT_EQ(pilot->orderCode, 3);  // taken up when its pilot next chooses an order
}

TEST_F(InputTest, RadioKeysQueueOrdersForTheNextStep) {
    Down(kKeyShift);
    Tap({KeyLetter('H')});
    Tap({KeyLetter('A')});
    // Tick has no world step to carry the orders out, so both remain in the queue in the order the
    // keys were tapped. Shift is held for both, yet toAll differs, so that flag depends on the
    // letter.
    ASSERT_EQ(player->radioCount, 2);
    EXPECT_EQ(player->radioQueue[0].code, 3);
    EXPECT_EQ(player->radioQueue[0].toAll, 1);
    EXPECT_EQ(player->radioQueue[1].code, 1);
    EXPECT_EQ(player->radioQueue[1].toAll, 0);
    EXPECT_EQ(player->radioQueue[1].sender, player->groupRef);
}

TEST_F(InputTest, ShipCommands) {
    struct Case {
        std::vector<int> keys;
        int32_t command;
    };
    SetTarget(universe.get(), player, Ship(1, 0));
    // The command is checked while the keys are still down, then a tick with them released
    // separates one row from the next. Backspace and the third hardware button lead to the same
    // command, 1.
    for (const Case& c : {Case{{kKeyBackspace}, 1}, Case{{KeyDigit(2)}, 3}, Case{{kKeyShift, KeyLetter('F')}, 18},
                          Case{{KeyLetter('O')}, 11}, Case{{KeyLetter('G')}, 13}, Case{{kKeyButton1 + 2}, 1},
                          Case{{KeyLetter('E')}, 0}}) {  // the strike is an observer's alone
        for (int k : c.keys) Down(k);
        Tick();
        EXPECT_EQ(player->command, c.command) << c.keys.back();
        for (int k : c.keys) Up(k);
        Tick();
    }
}

// Key E gives an observer flown by the player its strike command, which the film carries.
TEST_F(InputTest, ObserverStrikeKey) {
    SimObject* observer = CreateObject(universe.get(), 0, 0, 0, 37);
    ASSERT_NE(observer, nullptr);
    observer->params[0] = 1;
    observer->controller = kControlKeyboard;
    // The same key with Shift held must give no command, so the strike cannot be set off by a
    // Shift combination.
    for (bool shift : {false, true}) {
        if (shift) Down(kKeyShift);
        Down(KeyLetter('E'));
        Tick();
        EXPECT_EQ(observer->command, shift ? 0 : kCommandStrikeTarget) << shift;
        Up(KeyLetter('E'));
        if (shift) Up(kKeyShift);
        Tick();
    }
    RemoveObject(universe.get(), observer);
}

TEST_F(InputTest, HardwareButtonsLastOneTick) {
    Down(kKeyButton1);
    // No Up follows: the button is cleared by the tick that read it, so one delivery fires for
    // exactly one tick.
    Tick();
    EXPECT_EQ(player->fireLaser, 1);
    EXPECT_EQ(platform::KeyStates()[kKeyButton1], 0);
    Tick();
    EXPECT_EQ(player->fireLaser, 0);
}

TEST_F(InputTest, PanelOverridesTheKeyboard) {
    PanelState panel{1, 90, -40, 1, 33, 1};
    universe->panel = &panel;
    Tick();
    EXPECT_EQ(player->rollInput, 90);
    // The panel's single sideways value, 90, reaches both roll and yaw, just as the stick's does
    // in flight model 0.
    EXPECT_EQ(player->yawInput, 90);
    EXPECT_EQ(player->pitchInput, -40);
    EXPECT_EQ(player->throttle, 33);
    EXPECT_EQ(player->fireLaser, 1);
    // The tap is used up by the tick that reads it, so one touch does not keep firing on later
    // ticks.
    EXPECT_EQ(panel.tapFire, 0);
    // The panel is a local variable while the universe lives on into TearDown, so the pointer must
    // be dropped before the test returns.
    universe->panel = nullptr;
}

TEST_F(InputTest, StylusAutoCentreGivesFullRollAtThirtyPixels) {
    platform::WindowHandle w = platform::CreateWindow("MASTER", platform::kNoWindow, {0, 0, 240, 220},
                                                      [](platform::WindowHandle, uint32_t, intptr_t, intptr_t) -> intptr_t { return 0; },
                                                      nullptr);
    universe->window = w;
    universe->autoCentre = 1;
    player->controller = kControlStylus;
    Tick();  // confines the cursor to the view less 10 pixels and centres it
    EXPECT_EQ(universe->cursorClipped, 1);
    EXPECT_EQ(platform::CursorConfinement().width, 220);
    int cx = 0, cy = 0;
    platform::CursorPosition(&cx, &cy);
    EXPECT_EQ(cx, 120);
    platform::SetCursorPosition(cx + 30, cy);
    Tick();
    EXPECT_EQ(player->rollInput, 127);
    platform::CursorPosition(&cx, &cy);
    EXPECT_EQ(cx, 120);  // back at the centre: the next tick reads only new motion
    // Without auto-centring, half the rectangle is full deflection.
    universe->autoCentre = 0;
    // The confined rectangle is 220 wide, so full deflection lies 110 pixels from the centre. An
    // offset of 55 gives 127 * 55 / 110, which is 63 in whole numbers.
    platform::SetCursorPosition(120 + 55, cy);
    Tick();
    EXPECT_EQ(player->rollInput, 127 / 2);
    platform::ConfineCursor({});
    platform::DestroyWindow(w);
}

TEST_F(InputTest, F1HeldOpensTheKeyReferenceAfterASecond) {
    // The window procedure is a lambda without captures, so it can only reach a static counter. It
    // is reset here because a static keeps its value if the test is run again in the same process.
    static int references;
    references = 0;
    platform::WindowHandle w = platform::CreateWindow(
        "MASTER", platform::kNoWindow, {0, 0, 240, 220},
        [](platform::WindowHandle, uint32_t m, intptr_t, intptr_t) -> intptr_t {
            if (m == kMsgKeyReference) ++references;
            return 0;
        },
        nullptr);
    universe->window = w;
    View& v = universe->views[0];
    v.orbit = {32767, 0, 0};
    v.cameraMode = kCameraChaseShip;
    Down(kKeyF1);
    Tick();
    EXPECT_EQ(v.cameraMode, kCameraCockpit);  // the forward view at the press
    EXPECT_EQ(v.orbit, (foundation::Vec3{0, 0, 32767}));
    int openedAt = -1;
    // Ticks fall every 70 ms: the one at 980 is not yet past the second, the one at 1050 is. The
    // loop runs on to 1470 with the key still down to show that one hold opens the reference only
    // once.
    for (int ms = 70; ms <= 1500; ms += 70) {
        platform::headless::SetTime(10000 + ms);
        Tick();
        if (references && openedAt < 0) openedAt = ms;
    }
    EXPECT_EQ(openedAt, 1050);  // the first tick more than 1000 ms after the press
    EXPECT_EQ(references, 1);
    Up(kKeyF1);
    Tick();
    EXPECT_EQ(KeyReferenceTimer(*universe), 0u);
    platform::DestroyWindow(w);
}

TEST_F(InputTest, DeleteCyclesTheCameraModes) {
    View& v = universe->views[0];
    struct Case { int32_t from; bool target; int32_t to; };
    // The cycle runs 1, 3, 4, 5, 6 and back to 1. Modes 4 and 6 are entered only with a look
    // target: from 3 without one it goes to 5, and from 5 without one to 1. Modes 0 and 2 lead
    // into the cycle, and 7 is left unchanged.
    for (Case c : {Case{0, false, 1}, Case{6, true, 1}, Case{1, false, 3}, Case{2, false, 3}, Case{3, true, 4},
                   Case{3, false, 5}, Case{4, false, 5}, Case{5, true, 6}, Case{5, false, 1}, Case{7, false, 7}}) {
        v.cameraMode = c.from;
        v.lookTarget = c.target ? Ship(1, 0) : nullptr;
        Tap({kKeyDelete});
        EXPECT_EQ(v.cameraMode, c.to) << c.from;
    }
}

TEST_F(InputTest, ZoomAndChaseDistanceKeys) {
    View& v = universe->views[0];
    Tap({KeyLetter('W')});
    EXPECT_EQ(v.zoom, 128);
    Tap({KeyLetter('W')});
    EXPECT_EQ(v.zoom, 320);
    Down(KeyLetter('S'));
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(v.zoom, 92);
    // Adding Shift while S stays down reverses the zoom without a new press of S, and 40 ticks are
    // enough to bring it to 512.
    Down(kKeyShift);
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_EQ(v.zoom, 512);
    Up(kKeyShift);
    Up(KeyLetter('S'));
    Down(kKeyPadDivide);
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_EQ(v.chaseDistance, 1000);
}

TEST_F(InputTest, ShipsInTurnAndTakingControl) {
    SimObject* capital = Ship(2, 0);
    // Ships follow in group order, then by place in the group: player, wingman, the two enemy
    // fighters, the capital ship. The one before the first is therefore the last.
    EXPECT_EQ(NextShip(*universe, player), Ship(0, 1));
    EXPECT_EQ(PreviousShip(*universe, player), capital);  // wraps round the table
    EXPECT_EQ(NextShip(*universe, nullptr), nullptr);
    TakeControl(*universe, capital);  // not a fighter: nothing
    EXPECT_EQ(universe->player, player);
    TakeControl(*universe, Ship(0, 1));
    EXPECT_EQ(universe->player, Ship(0, 1));
    EXPECT_EQ(Ship(0, 1)->controller, kControlPlayer);
    // Taking another ship hands the old one to a computer pilot, so it goes on flying and there is
    // still a single player ship.
    EXPECT_EQ(player->controller, kControlPilot);
}

}  // namespace
}  // namespace sim::test
