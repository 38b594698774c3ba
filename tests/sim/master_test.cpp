/*
 * Checks the machinery that drives the simulation: the frame clock, the live tick and world step,
 * the per-frame control bytes of a film, and the windows whose timers run it all. A timer calls
 * the window's tick function. A live tick measures time, reads input, records the film and steps
 * the world, while a film tick takes its times from the recording and sleeps to keep pace. Tests
 * drive ticks directly or advance the headless platform's clock, which makes frame counts and
 * times exact. Windows own their universes, so the window tests drop the fixture's own first.
 */
#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/strings.h"
#include "audio/mixer.h"
#include "platform/files.h"
#include "platform/random.h"
#include "sim/film.h"
#include "sim/groups.h"
#include "sim/input.h"
#include "sim/motion.h"
#include "film_support.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {



// --- Frame clock ---------------------------------------------------------------------------

struct ClockStep {
    uint32_t now;        // system tick count at the tick
    int32_t sample;      // the sample stored
    int32_t frameTime;
};

class FrameClockTest : public SimTest {
protected:
    // Runs ticks at the given times, as the live tick does.
    void Run(std::initializer_list<ClockStep> steps) {
        int n = 0;
        for (const ClockStep& s : steps) {
            SCOPED_TRACE(n++);
            // The index is read before the clock runs, because the tick moves on to the next slot
            // and the sample just stored could no longer be found through sampleIndex.
            int index = universe->sampleIndex;
            uint32_t t = FrameClockBegin(universe.get(), s.now);
            EXPECT_EQ(universe->frameSamples[index], s.sample);
            EXPECT_EQ(universe->frameTime, s.frameTime);
            // The value returned by FrameClockBegin has to be passed on to FrameClockEnd, which
            // closes the tick; the next step is measured from there.
            FrameClockEnd(universe.get(), t);
        }
    }
};

TEST_F(FrameClockTest, SettlesFrom55To70OverEightTicks) {
    universe->lastTickCount = 10000;
    universe->prevScaledTime = 10000;
    // The eight samples start at 55, and each tick replaces one of them. The first gives (70 + 7 *
    // 55) / 8 = 455 / 8 = 56 and the second (140 + 330) / 8 = 58, with fractions dropped. After
    // eight ticks every sample is 70 and the average stays there.
    Run({{10070, 70, 56}, {10140, 70, 58}, {10210, 70, 60}, {10280, 70, 62},
         {10350, 70, 64}, {10420, 70, 66}, {10490, 70, 68}, {10560, 70, 70}, {10630, 70, 70}});
}

TEST_F(FrameClockTest, SameMillisecondCountsAs27) {
    universe->lastTickCount = 5000;
    universe->prevScaledTime = 5000;
    // A zero difference is replaced by 27, and the clock's last time is moved on by the same 27.
    // After the tick at 5000 it stands at 5027, so the tick at 5027 again finds no time passed and
    // moves it to 5054. The averages are 51 and 48.
    Run({{5000, 27, (27 + 7 * 55) / 8}, {5027, 27, (2 * 27 + 6 * 55) / 8}});
    EXPECT_EQ(universe->lastTickCount, 5054u);  // the second tick also met its predecessor
}

TEST_F(FrameClockTest, SuspensionGivesOneOrdinarySample) {
    universe->lastTickCount = 1000;
    universe->prevScaledTime = 1000;
    // The gap from 1070 to 6070 is 5000 ms, far too long for a frame, so 55 is stored in its
    // place. It replaces another 55, so the average stays at 56. The following tick is measured
    // from 6070 and is ordinary again.
    Run({{1070, 70, (70 + 7 * 55) / 8}, {6070, 55, (70 + 7 * 55) / 8}, {6140, 70, (2 * 70 + 6 * 55) / 8}});
}

TEST_F(FrameClockTest, ClockWrapIsAnOrdinarySample) {
    universe->lastTickCount = 0xFFFFFFF0u;
    universe->prevScaledTime = static_cast<int32_t>(0xFFFFFFF0u);
    // Unsigned subtraction carries the difference across the wrap: 0x30 - 0xFFFFFFF0 is 0x40, or
    // 64 ms. Compared as signed numbers or in a wider type, the same step would look like a huge
    // jump.
    Run({{0x00000030u, 64, (64 + 7 * 55) / 8}});
}

TEST_F(FrameClockTest, TimeScaleSlowsTheClock) {
    universe->timeScale = 8;  // half speed
    universe->lastTickCount = 2000;
    // The previous scaled time must be in scaled units: 2000 at half speed is 1000. The tick at
    // 2100 scales to 1050, which leaves a sample of 50 for 100 real milliseconds.
    universe->prevScaledTime = 1000;
    Run({{2100, 50, (50 + 7 * 55) / 8}});
}

// --- The tick and the world step ------------------------------------------------------------

// The tags of the film recorded so far, the end tag left out.
std::vector<int32_t> FilmTagsOf(const Universe& u) {
    ReplayResult replay;
    ReplayFilm(RecordedFilm(u), &replay);
    std::vector<int32_t> tags = Tags(replay.read);
    // Dropping the end tag lets callers compare the last tags in the list with what the latest
    // tick recorded.
    if (!tags.empty() && tags.back() == kFilmTagEnd) tags.pop_back();
    return tags;
}

class TickTest : public SimTest {
protected:
    void TearDown() override {
        // Keys live in the platform, outside the universe, so any still down have to be released
        // here or the next test would start with them pressed.
        for (int k = 1; k < 256; ++k)
            if (platform::KeyStates()[k]) platform::DeliverKey(k, false);
        SimTest::TearDown();
    }
    std::vector<int32_t> FilmTags() const { return FilmTagsOf(*universe); }
    SimWindow window;  // a record without a system window: the tick needs none
};

TEST_F(TickTest, LiveTickRunsItsStepsInOrder) {
    Scenery* scenery = MakeScenery({{10, 1}, {15, 1}, {31, 1}});
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlKeyboard;
    StartUniverse(universe.get(), scenery);
    Universe& u = *universe;
    SimObject* fighter = scenery->groups[0].ships[0];
    SimObject* capital = scenery->groups[1].ships[0];
    // The missile and the bolt are created outside the scenery, so the tick has to find them in
    // the object table and not through a group.
    SimObject* missile = CreateObject(&u, 0, 0, 0, 1);  // no group
    SimObject* bolt = CreateObject(&u, 0, 0, 0, -1);
    bolt->state = kSlotBolt;
    bolt->lifeLeft = 500;
    missile->lifeLeft = 5000;
    StartJumpIn(capital);
    // Taken after StartJumpIn has set the progress, so any drop seen later comes from the tick
    // alone.
    const float jumpLeft = capital->jumpProgress;
    const foundation::Vec3 boltStart = bolt->pos;
    fighter->targetChanged = 1;
    fighter->radioQueue[0] = RadioOrder{fighter->groupRef, kRadioGoHome, 1};
    fighter->radioCount = 1;
    // Starting the universe already records tags. Counting them first proves that the last three
    // compared below were added by this tick.
    const size_t before = FilmTags().size();
    platform::DeliverKey(kKeyButton1, true);  // fires, then is cleared at the tick's end

    // The tick is called directly, with no timer or message loop, so what is checked below is the
    // work of exactly one tick.
    EXPECT_EQ(LiveTick(u, window), 1);
    EXPECT_EQ(u.frameNumber, 1);
    EXPECT_EQ(u.playingFilm, 0);
    EXPECT_EQ(u.missionTime, u.frameTime);
    // The controllers read the button before it was cleared.
    EXPECT_EQ(fighter->fireLaser, 1);
    EXPECT_EQ(platform::KeyStates()[kKeyButton1], 0);
    // The film took the target change and the order, then the frame; the order was carried
    // out after it was filmed.
    std::vector<int32_t> tags = FilmTags();
    ASSERT_GE(tags.size(), before + 3);
    EXPECT_EQ(std::vector<int32_t>(tags.end() - 3, tags.end()),
              (std::vector<int32_t>{kFilmTagTargetChange, kFilmTagOrder, kFilmTagFrame}));
    EXPECT_EQ(fighter->targetChanged, 0);
    EXPECT_EQ(fighter->radioCount, 0);
    // The jumping ship jumped instead of its class step; the bolt flew and swept.
    EXPECT_LT(capital->jumpProgress, jumpLeft);
    // prevPos holds where the bolt was before this step. Together with pos it gives the path
    // flown, which a hit test needs for something this fast.
    EXPECT_EQ(bolt->prevPos, boltStart);
    EXPECT_NE(bolt->pos, boltStart);
    EXPECT_LT(missile->lifeLeft, 5000);  // the missile flew its step
}

TEST_F(TickTest, PausedTickStepsNothingButStillReadsInput) {
    Scenery* scenery = MakeScenery({{38, 1}});
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlKeyboard;
    StartUniverse(universe.get(), scenery);
    Universe& u = *universe;
    window.paused = 1;
    // Counts only frame tags, because the film may hold other records from the start of the
    // universe that say nothing about whether time was filmed.
    auto frames = [&] {
        std::vector<int32_t> tags = FilmTags();
        return std::count(tags.begin(), tags.end(), kFilmTagFrame);
    };
    platform::DeliverKey(kKeyLeft, true);
    const foundation::Mat3 orient = u.player->orient;
    LiveTick(u, window);
    EXPECT_EQ(u.missionTime, 0);
    // The frame number counts ticks, not simulated time, so it goes up during a pause while
    // missionTime stays at 0.
    EXPECT_EQ(u.frameNumber, 1);
    EXPECT_NE(u.player->rollInput, 0);     // the keys were read
    EXPECT_EQ(u.player->orient, orient);  // but nothing moved
    EXPECT_EQ(frames(), 0);               // nor was a frame filmed
    // The left key is still down from before, so the only thing changed for the second tick is
    // params[0]. The movement that follows comes from that alone.
    u.player->params[0] = 1;  // an observer still moves while paused
    LiveTick(u, window);
    EXPECT_NE(u.player->orient, orient);
    EXPECT_EQ(u.missionTime, 0);
}

TEST_F(TickTest, KeySnapshotsAlternate) {
    platform::headless::PressKey('A');
    // Each swap fills the snapshot that was not current: 0 is current at the start, so the first
    // call writes 1 and the second writes 0. Keeping the older one intact is what lets a reader
    // tell a new press from a key that is still held.
    SwapKeySnapshots(universe.get());
    EXPECT_EQ(universe->currentSnapshot, 1);
    EXPECT_EQ(universe->keySnapshots[1]['A'], 128);
    platform::headless::ReleaseKey('A');
    SwapKeySnapshots(universe.get());
    EXPECT_EQ(universe->currentSnapshot, 0);
    EXPECT_EQ(universe->keySnapshots[0]['A'], 0);
    EXPECT_EQ(universe->keySnapshots[1]['A'], 128);  // the previous tick's keys stay readable
}

TEST_F(TickTest, WorldStepSweepsAndRemovesTheDestroyed) {
    Scenery* scenery = MakeScenery({{10, 2}});
    StartUniverse(universe.get(), scenery);
    SimObject* a = scenery->groups[0].ships[0];
    SimObject* b = scenery->groups[0].ships[1];
    a->throttle = 255;
    a->params[0] = 800;  // flying at full speed
    foundation::Vec3 start = a->pos;
    // Ship b is put at the very end of its destruction, so a single step is enough to remove it
    // and the test need not play the explosion.
    b->command = kCommandDestroyed;
    b->deathPhase = 6;  // its explosion is over
    WorldStep(*universe, 50);
    EXPECT_EQ(universe->missionTime, 50);
    EXPECT_EQ(universe->frameTime, 50);
    ASSERT_NE(a->pos, start);
    // The expected points use a shift, not a division, so a negative distance rounds down: from
    // 100 to 95, three quarters is -15 >> 2 = -4, giving 96, where dividing would give 97. The
    // 64-bit product keeps long distances from overflowing when multiplied by 3.
    auto along = [](int32_t from, int32_t to, int num, int shift) {
        return static_cast<int32_t>(from + ((int64_t{to} - from) * num >> shift));
    };
    EXPECT_EQ(a->prevPos, start);
    EXPECT_EQ(a->midPos, (foundation::Vec3{along(start.x, a->pos.x, 1, 1), along(start.y, a->pos.y, 1, 1),
                                           along(start.z, a->pos.z, 1, 1)}));
    EXPECT_EQ(a->quarterPos, (foundation::Vec3{along(start.x, a->pos.x, 1, 2), along(start.y, a->pos.y, 1, 2),
                                               along(start.z, a->pos.z, 1, 2)}));
    EXPECT_EQ(a->threeQuarterPos, (foundation::Vec3{along(start.x, a->pos.x, 3, 2), along(start.y, a->pos.y, 3, 2),
                                                    along(start.z, a->pos.z, 3, 2)}));
    EXPECT_EQ(b->state, kSlotFree);
    // Removal must clear the group's entry as well as free the slot, since the group would
    // otherwise still point at an object that may be reused.
    EXPECT_EQ(scenery->groups[0].ships[1], nullptr);
    EXPECT_EQ(universe->objectCount, 1);
}

TEST_F(TickTest, DrawOrderIsResortedEachStep) {
    Universe* u = universe.get();
    SimObject* near = CreateObject(u, 100, 0, 0, 36);
    SimObject* far = CreateObject(u, 9000, 0, 0, 36);
    // Ten more objects lie between the two, so near and far have to travel the whole list of
    // twelve and not just change places with a neighbour.
    for (int i = 0; i < 10; ++i) CreateObject(u, 3000 + i, 0, 0, 36);
    View& v = u->views[0];
    EXPECT_EQ(v.drawOrder[0], ObjectIndex(*u, far));
    // The renderer's last frame saw the two swap places.
    v.cameraSpacePos[ObjectIndex(*u, near)].z = 90000;
    v.cameraSpacePos[ObjectIndex(*u, far)].z = -10;  // depth counts by magnitude
    WorldStep(*u, 55);
    EXPECT_EQ(v.drawOrder[0], ObjectIndex(*u, near));
    EXPECT_EQ(v.drawOrder[11], ObjectIndex(*u, far));
    // Checks the whole list, since the right first and last entries would not show that the ones
    // between are in order.
    for (int i = 0; i + 1 < v.drawCount; ++i)
        EXPECT_GE(std::abs(v.cameraSpacePos[v.drawOrder[i]].z), std::abs(v.cameraSpacePos[v.drawOrder[i + 1]].z));
}

// --- Film control record -----------------------------------------------------------------

TEST_F(TickTest, FilmControlsRoundTrip) {
    Universe* u = universe.get();
    SimObject* fighter = CreateObject(u, 0, 0, 0, 10);
    SimObject* capital = CreateObject(u, 0, 0, 0, 15);
    SimObject* steering = CreateObject(u, 0, 0, 0, 16);
    SimObject* observer = CreateObject(u, 0, 0, 0, 38);
    SimObject* buoy = CreateObject(u, 0, 0, 0, 39);
    SimObject* pilot = CreateObject(u, 0, 0, 0, 11);  // not film-driven
    SimObject* podHunter = CreateObject(u, 0, 0, 0, 15);
    // Film control is what puts an object in the record. The pilot is left out of the list, so its
    // controls must be neither written nor changed on reading.
    for (SimObject* o : {fighter, capital, steering, observer, buoy, podHunter}) o->controller = kControlFilm;
    // Only ships of a group can be named: the pilot is ship 2 of group 3, the buoy in none.
    Scenery* scenery = MakeScenery({{11, 0}, {11, 0}, {11, 0}, {11, 0}});
    // The group was made with no ships, so the pilot is placed by hand. Its reference 0x20003, set
    // below, has to agree with this place: group 3 in the low half, ship 2 in the high half.
    // Decoding finds the target through both.
    scenery->groups[3].ships[2] = pilot;
    u->scenery = scenery;
    observer->params[0] = 1;
    buoy->params[0] = 0;
    fighter->rollInput = -127;
    fighter->pitchInput = 5;
    fighter->yawInput = 100;
    fighter->throttle = 300;  // clamped to 255
    fighter->command = 13;
    fighter->selectAhead = 7;
    fighter->fireLaser = 1;
    capital->command = 5;
    capital->target = pilot;
    pilot->groupRef = 0x20003;
    podHunter->command = 5;
    podHunter->target = buoy;
    steering->command = 1;
    // 70000 is 0x11170, too large for one byte or two, so it shows that a steering capital ship's
    // inputs are stored in four bytes, low byte first, while a fighter's take one byte each.
    steering->rollInput = 70000;
    steering->yawInput = -3;
    observer->throttle = 9;
    pilot->rollInput = 55;

    std::vector<uint8_t> bytes;
    EncodeFilmControls(*u, &bytes);
    // The bytes carry no object numbers, so writer and reader must visit the same objects in the
    // same order. The fighter's last byte packs the command above two one-bit flags: 13 * 4 + 2 +
    // 1 = 55. A selectAhead of 7 is stored as 1. The buoy and the pilot add no bytes.
    const std::vector<uint8_t> expected = {
        0x81, 5, 100, 255, 13 * 4 + 2 + 1,               // fighter
        5, 0x03, 0x00, 0x02, 0x00,                      // capital: command 5 and its target
        1, 0x70, 0x11, 0x01, 0x00, 0, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF,  // steering capital
        0, 0, 0, 9, 0,                                  // observer
        5, 0xFF, 0xFF, 0xFF, 0x7F,                      // a target outside any group: none
    };
    EXPECT_EQ(bytes, expected);

    // The fields are overwritten first, so values such as -127, 255 and 13 can only come back from
    // the bytes. The 1 left in the capital ship's throttle shows that decoding clears controls
    // that its record does not hold.
    for (SimObject* o : {fighter, capital, steering, observer, podHunter}) {
        o->rollInput = o->pitchInput = o->yawInput = 1;
        o->throttle = o->command = o->selectAhead = o->fireLaser = 1;
        o->target = nullptr;
    }
    ASSERT_TRUE(DecodeFilmControls(*u, bytes));
    EXPECT_EQ(fighter->rollInput, -127);
    EXPECT_EQ(fighter->yawInput, 100);
    EXPECT_EQ(fighter->throttle, 255);
    EXPECT_EQ(fighter->command, 13);
    EXPECT_EQ(fighter->selectAhead, 1);
    EXPECT_EQ(fighter->fireLaser, 1);
    EXPECT_EQ(capital->command, 5);
    EXPECT_EQ(capital->target, pilot);
    EXPECT_EQ(podHunter->target, nullptr);
    EXPECT_EQ(capital->throttle, 0);  // a capital ship's controls are cleared first
    EXPECT_EQ(steering->rollInput, 70000);
    EXPECT_EQ(steering->yawInput, -3);
    EXPECT_EQ(observer->throttle, 9);
    EXPECT_EQ(pilot->rollInput, 55);

    // Decoding must use up the record exactly. One byte too few and one too many are both refused,
    // which catches a film whose objects no longer match those of the universe.
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(DecodeFilmControls(*u, shortBytes));
    bytes.push_back(0);
    EXPECT_FALSE(DecodeFilmControls(*u, bytes));
}

// --- The window, the timer and headless play ------------------------------------------------

class WindowTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        universe.reset();  // the window owns its universe
        // MainProc has no fixture to reach, so the messages it collects go to a static list. It
        // has to be emptied before the parent window exists, or a test could see those of the one
        // before.
        gForwarded.clear();
        parent = platform::CreateWindow("MAIN", platform::kNoWindow, {0, 0, 240, 320}, MainProc, nullptr);
    }
    void TearDown() override {
        if (platform::IsWindow(parent)) platform::DestroyWindow(parent);
        // Counted after the parent has gone and before the base class tears down, so a test that
        // leaves a mission or film window open fails here instead of disturbing the next one.
        EXPECT_EQ(OpenSimWindowCount(), 0);
        SimTest::TearDown();
    }
    static intptr_t MainProc(platform::WindowHandle, uint32_t message, intptr_t wParam, intptr_t) {
        if (message == kMsgMissionOver || message == kMsgAbandon)
            gForwarded.push_back({message, static_cast<platform::WindowHandle>(wParam)});
        // The sender's handle travels in wParam, which is how the main window can tell which
        // simulation has ended when several are open.
        return 0;
    }
    SimWindow* OpenMission(Scenery* scenery, const SimHost& host = {}) {
        platform::WindowHandle w = OpenMissionWindow(parent, scenery, host);
        return SimWindowOf(w);
    }

    static inline std::vector<std::pair<uint32_t, platform::WindowHandle>> gForwarded;
    platform::WindowHandle parent = platform::kNoWindow;
};

TEST_F(WindowTest, MissionWindowLayoutAndTimer) {
    // Static so that the callbacks can store the handles without capturing anything.
    static platform::WindowHandle view, panel;
    SimHost host;
    host.createViewWindow = [](SimWindow& sw) {
        return view = platform::CreateWindow("PAINTPLANE", sw.window, {}, [](platform::WindowHandle, uint32_t, intptr_t, intptr_t) -> intptr_t { return 0; }, nullptr);
    };
    host.createPanel = [](SimWindow& sw) {
        return panel = platform::CreateWindow("PANEL", sw.window, {}, [](platform::WindowHandle, uint32_t, intptr_t, intptr_t) -> intptr_t { return 0; }, nullptr);
    };
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}), host);
    EXPECT_EQ(sw->viewWindows[0], view);
    EXPECT_EQ(sw->panelWindow, panel);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(OpenSimWindowCount(), 1);
    EXPECT_EQ(sw->isMission, 1);
    EXPECT_EQ(sw->tick, &LiveTick);
    EXPECT_EQ(sw->timerPeriod, 70);
    platform::SendMessage(sw->window, platform::kMsgSize);
    // The parent is 320 high: the view takes the upper 220 and the panel the 100 below it,
    // starting at y = 220.
    EXPECT_EQ(platform::WindowRect(view).height, 220);
    EXPECT_EQ(platform::WindowRect(panel).y, 220);
    EXPECT_EQ(platform::WindowRect(panel).height, 100);

    // A period of 0 asks for no new value: the window keeps its 70 ms, so 700 ms bring ten ticks.
    StartSimTimer(sw, 0);
    platform::headless::AdvanceTime(700);
    EXPECT_EQ(sw->universe->frameNumber, 10);
    platform::PostMessage(sw->window, kMsgStopTimer);
    platform::headless::AdvanceTime(700);
    EXPECT_EQ(sw->universe->frameNumber, 10);
    // A period of 0 in the window marks a stopped timer. The start message then brings back the 70
    // ms period, since one more tick arrives after exactly that time.
    EXPECT_EQ(sw->timerPeriod, 0);
    platform::PostMessage(sw->window, kMsgStartTimer);
    platform::headless::AdvanceTime(70);
    EXPECT_EQ(sw->universe->frameNumber, 11);
    platform::DestroyWindow(sw->window);
    // Advancing the clock past the next due time would run the callback on a destroyed window if
    // its timer had survived.
    platform::headless::AdvanceTime(70);  // its timer went with it
}

TEST_F(WindowTest, TheHostShowsTheKeyReferenceAndAppliesTheOptions) {
    static int keyReferences, optionsApplied;
    keyReferences = optionsApplied = 0;
    SimHost host;
    host.showKeyReference = [](SimWindow&) { ++keyReferences; };
    host.applyPlayerOptions = [] { ++optionsApplied; };
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}), host);
    ASSERT_NE(sw, nullptr);
    // The options are applied once while the window opens, before any tick has run.
    EXPECT_EQ(optionsApplied, 1);
    platform::SendMessage(sw->window, kMsgKeyReference);
    EXPECT_EQ(keyReferences, 1);
    platform::DestroyWindow(sw->window);

    // The default host makes no child windows.
    sw = OpenMission(MakeScenery({{10, 1}}));
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->viewWindows[0], platform::kNoWindow);
    EXPECT_EQ(sw->panelWindow, platform::kNoWindow);
    platform::DestroyWindow(sw->window);
}

TEST_F(WindowTest, ManyTicksHeadlessAreDeterministic) {
    auto run = [&]() {
        Scenery* scenery = MakeScenery({{10, 3}, {11, 2}, {15, 1}});
        SimWindow* sw = OpenMission(scenery);
        EXPECT_NE(sw, nullptr);
        StartSimTimer(sw, 70);
        platform::headless::AdvanceTime(70 * 300);
        Universe& u = *sw->universe;
        EXPECT_EQ(u.frameNumber, 300);
        EXPECT_EQ(u.frameTime, 70);
        std::vector<int32_t> state{u.missionTime};
        // Positions of the live objects are enough to compare two runs: any difference in a
        // control, a random draw or a hit soon shows in where a ship is, or in how many there are.
        for (const SimObject& o : u.objects)
            if (o.state == kSlotLive) state.insert(state.end(), {o.pos.x, o.pos.y, o.pos.z, o.prevPos.x});
        platform::DestroyWindow(sw->window);
        return state;
    };
    std::vector<int32_t> first = run();
    std::vector<int32_t> second = run();
    EXPECT_EQ(first, second);
    // The first sample spans the whole clock since zero, so it counts as 55; then it settles.
    EXPECT_EQ(first[0], 55 + 56 + 58 + 60 + 62 + 64 + 66 + 68 + 70 * 292);
    EXPECT_GT(first.size(), 1u + 4 * 2);  // a fight with ships still in it (the pilots draw from the generator)
}

// Two mission windows open at once fly as each flies alone: each window's timer ticks its
// own universe, and the player's input state (the auto target pressing R every other tick
// while nothing is locked) and the film recorded are each universe's own.
TEST_F(WindowTest, TwoMissionWindowsFlyAsEachAlone) {
    // A lone player fighter; or one with an enemy fighter far off the line of fire, which the
    // auto target locks at its first press.
    auto mission = [&](bool withEnemy) {
        Scenery* s = withEnemy ? MakeScenery({{10, 1}, {11, 1}}) : MakeScenery({{10, 1}});
        s->playerSlotCount = 1;
        s->playerSlotValue[0] = kControlPlayer;
        if (withEnemy) {
            // The enemy has to be present to be locked, but far enough away that the shots fired
            // by the script do not hit it.
            s->groups[1].position = {0, 30000, 20000};
            s->groups[1].facingPoint = {1000, 30000, 20000};
        }
        return s;
    };
    struct Key { int tick; int32_t key; bool down; };
    const Key keys[] = {{2, kKeyUp, true}, {4, kKeySpace, true}, {6, kKeySpace, false}, {9, kKeyUp, false},
                        {10, kKeyLeft, true}, {14, kKeyLeft, false}};
    constexpr int kTicks = 30;
    auto fly = [&](std::initializer_list<Scenery*> missions) {
        // Every flight starts from the same clock value, since the films are compared byte for
        // byte and recorded times must not depend on what was flown before.
        platform::headless::SetTime(10000);
        std::vector<SimWindow*> windows;
        for (Scenery* s : missions) {
            SimWindow* sw = OpenMission(s);
            // Computer pilots in two windows would take turns drawing random numbers, and neither
            // would get the sequence it gets alone. Switching them off leaves only state that
            // belongs to one universe.
            for (SimObject& o : sw->universe->objects)  // no computer pilot: they draw from one generator
                if (o.state == kSlotLive && &o != sw->universe->player) o.controller = kControlNone;
            windows.push_back(sw);
        }
        // Timers start only after all windows are open, so both missions tick at the same moments
        // and see the same scripted keys.
        for (SimWindow* sw : windows) StartSimTimer(sw, 70);
        for (int tick = 1; tick <= kTicks; ++tick) {
            // Keys are delivered before the clock advances, so a key listed for a tick is already
            // down when that tick takes its snapshot. All windows read the same key table.
            for (const Key& k : keys)
                if (k.tick == tick) platform::DeliverKey(k.key, k.down);
            platform::headless::AdvanceTime(70);
        }
        std::vector<std::vector<uint8_t>> films;
        for (SimWindow* sw : windows) {
            EXPECT_EQ(sw->universe->frameNumber, kTicks);
            films.push_back(RecordedFilm(*sw->universe));
            platform::DestroyWindow(sw->window);
        }
        return films;
    };
    std::vector<uint8_t> lone = fly({mission(false)})[0];
    std::vector<uint8_t> hunter = fly({mission(true)})[0];
    // The comparison below means something only if the two missions record different films. Were
    // they equal, state leaking from one window to the other could go unnoticed.
    ASSERT_NE(lone, hunter);
    std::vector<std::vector<uint8_t>> together = fly({mission(false), mission(true)});
    ASSERT_EQ(together.size(), 2u);
    EXPECT_EQ(together[0], lone);
    EXPECT_EQ(together[1], hunter);
    EXPECT_EQ(gFatalErrors, 0);
}

TEST_F(WindowTest, NestedTimerMessageReturnsAtOnce) {
    SimHost host;
    // The repaint happens inside the timer callback, so this calls it again while the first call
    // is still running. Without the busy flag the two would call each other without end.
    host.repaintViews = [](SimWindow& w) { SimTimerCallback(&w); };  // as a modal box would
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}), host);
    StartSimTimer(sw, 70);
    platform::headless::AdvanceTime(70);
    EXPECT_EQ(sw->universe->frameNumber, 1);
    // The flag must be lowered again when the outer call ends, or every later tick would be turned
    // away.
    EXPECT_EQ(sw->busy, 0);
    platform::DestroyWindow(sw->window);
}

TEST_F(WindowTest, RepaintEngineVoiceAndMixerAfterATick) {
    static int repaints;
    repaints = 0;
    SimHost host;
    host.repaintViews = [](SimWindow&) { ++repaints; };
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}), host);
    StartSimTimer(sw, 70);
    Universe& u = *sw->universe;
    audio::SoundMixer& mixer = audio::gSoundMixer;
    ASSERT_NE(u.engineVoice, nullptr);  // the timer switched the sound on
    // How far the mixer has written beyond what is being played. Mixing ahead covers the time
    // until the next tick, so this distance follows the frame time.
    auto ahead = [&] { return static_cast<int32_t>(mixer.mixPosition - audio::PlaybackPosition(mixer)); };
    platform::headless::AdvanceTime(70);
    ASSERT_NE(u.engineVoice->sample, nullptr);
    EXPECT_EQ(u.engineVoice->sample->index, 8);  // row 10's engine sound, view in cockpit
    EXPECT_EQ(u.engineVoice->enabled, 1);
    // The first frame counts as 55 ms and the mixer works 100 units ahead for each, which gives
    // 5500.
    EXPECT_EQ(ahead(), 100 * 55);
    // Outside the cockpit the engine voice is disabled but kept, so coming back needs no new
    // voice.
    u.views[0].cameraMode = 2;
    platform::headless::AdvanceTime(70);
    EXPECT_EQ(u.engineVoice->enabled, 0);
    // Two ticks have run, so slot 0 is not the one written next and this sample stays in the
    // average. It adds 8000 / 8 = 1000 ms by itself, which would put the mixer 100000 units ahead;
    // the cap holds it at 65000.
    u.frameSamples[0] = 1000 * 8;  // a long frame: the mixer step is capped
    platform::headless::AdvanceTime(70);
    EXPECT_EQ(ahead(), 65000);
    EXPECT_EQ(repaints, 3);
    platform::DestroyWindow(sw->window);
}

TEST_F(WindowTest, PauseTwiceShowsTheNoticeOnlyWhilePaused) {
    Scenery* scenery = MakeScenery({{10, 1}});
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlKeyboard;
    SimWindow* sw = OpenMission(scenery);
    StartSimTimer(sw, 70);
    Universe& u = *sw->universe;
    platform::headless::AdvanceTime(140);
    int32_t before = u.missionTime;
    // Counts the pose records in the film. One is written on leaving the pause and none on
    // entering it.
    auto poses = [&] {
        std::vector<int32_t> tags = FilmTagsOf(u);
        return std::count(tags.begin(), tags.end(), kFilmTagPose);
    };
    ASSERT_NE(u.engineVoice, nullptr);

    RequestPause(&u);
    // RequestPause only posts a message, so nothing changes until the messages are delivered. That
    // keeps the pause from starting in the middle of a tick.
    platform::DeliverMessages();
    EXPECT_EQ(sw->paused, 1);
    EXPECT_EQ(sw->pauseToggled, 1);
    EXPECT_EQ(u.bigMessageShown, 1);
    EXPECT_EQ(u.bigMessage, foundation::LanguageText(755));
    EXPECT_EQ(u.engineVoice, nullptr);  // the sound is off
    EXPECT_EQ(audio::gSoundMixer.deviceOpen, 0);
    platform::headless::AdvanceTime(700);
    EXPECT_EQ(u.missionTime, before);   // the world does not move
    // Two ticks before the pause and ten during it: the timer keeps running, because input must
    // still be read for the pause to be ended.
    EXPECT_EQ(u.frameNumber, 12);       // but the ticks go on
    EXPECT_EQ(poses(), 0);

    RequestPause(&u);
    platform::DeliverMessages();
    EXPECT_EQ(sw->paused, 0);
    EXPECT_EQ(u.bigMessageShown, 0);
    EXPECT_EQ(poses(), 1);  // the player's state, to re-synchronise the film
    EXPECT_NE(u.engineVoice, nullptr);
    platform::headless::AdvanceTime(70);
    EXPECT_GT(u.missionTime, before);
    platform::DestroyWindow(sw->window);
}

TEST_F(WindowTest, PausingOverAShownMessageHidesIt) {
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}));
    sw->universe->bigMessage = "MISION CUMPLIDA";
    sw->universe->bigMessageShown = 1;
    TogglePause(sw);
    EXPECT_EQ(sw->paused, 1);
    // Only the shown flag is cleared. The text itself stays, and the pause notice does not replace
    // it.
    EXPECT_EQ(sw->universe->bigMessageShown, 0);
    EXPECT_EQ(sw->universe->bigMessage, "MISION CUMPLIDA");
    platform::DestroyWindow(sw->window);
}

TEST_F(WindowTest, EndAndAbandonAreForwardedToTheMainWindow) {
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}));
    platform::WindowHandle w = sw->window;
    EndMission(sw->universe.get());
    // Posting lets the caller finish with the universe before the main window hears of the end and
    // perhaps destroys it.
    EXPECT_TRUE(gForwarded.empty());  // posted, not sent
    platform::DeliverMessages();
    platform::PostMessage(w, kMsgAbandon);
    platform::DeliverMessages();
    EXPECT_EQ(gForwarded, (std::vector<std::pair<uint32_t, platform::WindowHandle>>{{kMsgMissionOver, w}, {kMsgAbandon, w}}));
    platform::DestroyWindow(w);
}

// --- Film playback ---------------------------------------------------------------------------

TEST_F(WindowTest, FilmTickPlaysFramesInRealTimeAndEnds) {
    // A film of three frames in a file of a temporary folder.
    Scenery* scenery = MakeScenery({{10, 2}, {11, 2}, {15, 1}});
    for (int g = 0; g < scenery->groupCount; ++g) scenery->groups[g].spacing = 6000;
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlPlayer;
    FilmBuilder b;
    // The frame times differ widely, 60, 500 and 40, so the test shows that playback uses the
    // recorded values without averaging or limiting them.
    b.Scenery(*scenery).Options().View(5).Frame(60).Frame(500).View(5).Frame(40);
    std::string folder = testing::TempDir() + "master_film_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/help.fli";
    const std::vector<uint8_t> film = b.Film();
    ASSERT_TRUE(platform::WriteWholeFile(path, film.data(), film.size()));

    platform::WindowHandle w = OpenFilmWindow(parent, path, {});
    SimWindow* sw = SimWindowOf(w);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->isMission, 0);
    Universe& u = *sw->universe;

    TogglePause(sw);  // P does nothing during playback
    EXPECT_EQ(sw->paused, 0);

    // The headless clock moves when the tick sleeps, so the time that passes here is the sleep
    // itself: 60 ms for the first frame and 560 in all after the second.
    uint32_t start = platform::TickCount();
    EXPECT_EQ(FilmTick(u, *sw), 60);
    EXPECT_EQ(u.playingFilm, 1);
    EXPECT_EQ(u.missionTime, 60);
    EXPECT_EQ(platform::TickCount() - start, 60u);  // slept until real time caught up
    EXPECT_EQ(FilmTick(u, *sw), 500);
    EXPECT_EQ(platform::TickCount() - start, 560u);
    platform::headless::AdvanceTime(1000);         // behind real time: no sleep
    uint32_t late = platform::TickCount();
    EXPECT_EQ(FilmTick(u, *sw), 40);
    EXPECT_EQ(platform::TickCount(), late);
    // With no frames left the tick returns 0 and posts the end message, which reaches the main
    // window only when messages are delivered.
    EXPECT_EQ(FilmTick(u, *sw), 0);
    EXPECT_TRUE(gForwarded.empty());
    platform::DeliverMessages();
    ASSERT_EQ(gForwarded.size(), 1u);
    EXPECT_EQ(gForwarded[0].first, kMsgMissionOver);
    platform::DestroyWindow(w);
    platform::DeleteFile(path);
    platform::DeleteFolder(folder);
}

TEST_F(WindowTest, UnreadableFilmEndsAtOnce) {
    platform::WindowHandle w = OpenFilmWindow(parent, "missing.fli", {});
    // The window opens even though the file cannot be read. The failure is reported as an ordinary
    // mission end, so the caller needs no separate path for it.
    ASSERT_NE(w, platform::kNoWindow);
    platform::DeliverMessages();
    ASSERT_EQ(gForwarded.size(), 1u);
    EXPECT_EQ(gForwarded[0].first, kMsgMissionOver);
    platform::DestroyWindow(w);
}


// Deactivation stops a running timer; re-activation restarts only a timer stopped that way,
// at 1 ms, so the world is stepped as often as the clock allows while it catches up.
TEST_F(WindowTest, ReactivationRestartsTheTimerAtOneMillisecond) {
    SimWindow* sw = OpenMission(MakeScenery({{10, 1}}));
    ASSERT_NE(sw, nullptr);
    StartSimTimer(sw, 70);
    platform::headless::AdvanceTime(140);
    const int32_t before = sw->universe->frameNumber;
    platform::SendMessage(sw->window, platform::kMsgActivate, 0);
    EXPECT_EQ(sw->timerPeriod, 0);
    platform::headless::AdvanceTime(700);
    // Time passing while inactive brings no ticks, which shows that the timer really stopped and
    // that the period was not merely set to 0.
    EXPECT_EQ(sw->universe->frameNumber, before);
    platform::SendMessage(sw->window, platform::kMsgActivate, 1);
    EXPECT_EQ(sw->timerPeriod, 1);
    platform::headless::AdvanceTime(10);
    // Ten milliseconds at a 1 ms period allow up to ten ticks; at the usual 70 ms there might be
    // none.
    EXPECT_GE(sw->universe->frameNumber, before + 5);
    // A timer stopped on purpose stays stopped when the application comes back.
    platform::SendMessage(sw->window, kMsgStopTimer);
    platform::SendMessage(sw->window, platform::kMsgActivate, 0);
    platform::SendMessage(sw->window, platform::kMsgActivate, 1);
    EXPECT_EQ(sw->timerPeriod, 0);
    platform::DestroyWindow(sw->window);
}

}  // namespace
}  // namespace sim::test
