// Whole missions with no one at the controls: two fighter groups meet and fight it out.
#include "sim/events.h"
#include "sim/film.h"
#include "sim/film_digest.h"
#include "sim/input_script.h"
#include "sim/groups.h"
#include "sim/headless_run.h"
#include "sim/pilots.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

constexpr int kFighterRow = 10;

// Fighters with two guns and a launcher; capital ships with an approach point and a hangar.
bool ArmedLoader(const ObjectTypeRow& row, ObjectType* type) {
    type->objectClass = row.objectClass == kClassHidden ? kClassCapital : row.objectClass;
    type->hasModel = true;
    type->scaleShift = type->objectClass == kClassCapital ? 4 : 2;
    if (type->objectClass == kClassFighter) type->mounts = {{4, {-40, 0, 60}}, {4, {40, 0, 60}}, {5, {0, -10, 40}}};
    if (type->objectClass == kClassCapital) type->mounts = {{2, {0, 0, 400}}, {3, {0, 0, 100}}};
    return true;
}

void FighterParameters(int32_t* p, int32_t hull) {
    for (int i = 0; i < kParamCount; ++i) p[i] = 0;
    p[0] = 800;     // maximum speed
    p[3] = p[4] = p[5] = 400;
    p[6] = hull;
    p[10] = 20;
    p[11] = 300;
    p[12] = 1500;   // bolt flight time
    p[14] = 400;
    p[16] = 5;      // bolt damage
    p[19] = 20;
    p[20] = hull;
    p[41] = 20000;
    p[42] = 1000;
}

class MissionRunTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        SetObjectFileLoader(ArmedLoader, nullptr);
    }
    // Group 0 (side 0, sturdy) and group 1 (side 1, fragile) 6000 apart, facing each other;
    // the goal is to destroy group 1.
    Scenery* Duel() {
        Scenery* s = MakeScenery({{kFighterRow, 2}, {kFighterRow, 2}});
        Group& a = s->groups[0];
        Group& b = s->groups[1];
        a.position = {0, 0, 0};
        a.facingPoint = {0, 0, 6000};
        b.position = {0, 0, 6000};
        b.facingPoint = {0, 0, 0};
        a.formation = b.formation = 1;
        FighterParameters(a.parameters, 400);
        FighterParameters(b.parameters, 40);
        b.caution = 3;  // cautious: slow to turn
        s->goalCount = 1;
        s->goals[0] = {0, static_cast<int32_t>(AnyShipOf(1))};
        return s;
    }
};

// A key let go in the tick it went down is held into the next tick, as a tap is, so that a
// key snapshot sees it; releases in later ticks stay where they are written.
TEST(InputScriptKeys, AReleaseInThePressTickWaitsForTheNext) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript("5 down SPACE\n5 up SPACE\n8 down R\n12 up R\n20 up T\n30 tap G\n", &script, &error))
        << error;
    struct Want {
        int32_t tick;
        ScriptAction action;
        int key;
    } want[] = {{5, ScriptAction::KeyDown, 32}, {6, ScriptAction::KeyUp, 32}, {8, ScriptAction::KeyDown, 'R'},
                {12, ScriptAction::KeyUp, 'R'}, {20, ScriptAction::KeyUp, 'T'}, {30, ScriptAction::KeyDown, 'G'},
                {31, ScriptAction::KeyUp, 'G'}};
    ASSERT_EQ(script.events.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(script.events[i].tick, want[i].tick) << i;
        EXPECT_EQ(script.events[i].action, want[i].action) << i;
        EXPECT_EQ(script.events[i].key, want[i].key) << i;
    }
}

TEST_F(MissionRunTest, TwoFighterGroupsMeetAndOneIsDestroyed) {
    HeadlessRunResult first;
    ASSERT_TRUE(RunMissionHeadless(Duel(), HeadlessRunOptions{300000, true}, &first));
    EXPECT_TRUE(first.ended);
    EXPECT_EQ(first.missionResult, kResultWon);
    ASSERT_EQ(first.groups.size(), 2u);
    EXPECT_EQ(first.groups[1].destroyed, 2);
    EXPECT_EQ(first.groups[1].alive, 0);
    EXPECT_EQ(first.enemyLosses + first.friendlyLosses, first.groups[0].destroyed + 2);
    EXPECT_GT(first.missionTime, kMissionEndDelay);
    EXPECT_EQ(gFatalErrors, 0);

    // The same scenery flies the same mission.
    HeadlessRunOptions keep{300000, true};
    keep.keepFilm = true;
    HeadlessRunResult second;
    ASSERT_TRUE(RunMissionHeadless(Duel(), keep, &second));
    EXPECT_EQ(second.missionTime, first.missionTime);
    EXPECT_EQ(second.groups[0].destroyed, first.groups[0].destroyed);
    EXPECT_EQ(second.frames, first.frames);

    // Its film replays the computer's flying from the recorded inputs alone.
    ReplayResult replay;
    ASSERT_TRUE(ReplayFilm(second.film, &replay));
    EXPECT_EQ(replay.ticks, second.frames);
    EXPECT_EQ(replay.missionTime, second.missionTime);
    EXPECT_EQ(replay.reRecording, second.film);
}

TEST_F(MissionRunTest, TimeLimitStopsAMissionWithoutEnd) {
    Scenery* s = Duel();
    s->groups[1].activeAtStart = 0;  // nobody to fight: the fighters go home and wait
    HeadlessRunResult r;
    ASSERT_TRUE(RunMissionHeadless(s, HeadlessRunOptions{20000, true}, &r));
    EXPECT_FALSE(r.ended);
    EXPECT_GE(r.missionTime, 20000);
    EXPECT_EQ(r.missionResult, kResultUndecided);
    EXPECT_EQ(r.groups[0].alive, 2);
}

// --- Films of whole missions, world for world --------------------------------------------------

class MissionFilmTest : public MissionRunTest {
protected:
    // The duel with the player in ship 0 of group 0.
    Scenery* DuelWithPlayer() {
        Scenery* s = Duel();
        s->playerSlotCount = 1;
        s->playerSlotGroup[0] = 0;
        s->playerSlotShip[0] = 0;
        s->playerSlotValue[0] = kControlPlayer;
        return s;
    }
    // Flies the duel (by the computer pilot, or by `script`'s keys alone) and keeps its film.
    HeadlessRunResult Fly(bool pilot, const std::string& script, int32_t ms = 120000) {
        std::string error;
        EXPECT_TRUE(script.empty() || ParseInputScript(script, &keys, &error)) << error;
        HeadlessRunOptions o;
        o.maxMilliseconds = ms;
        o.pilotForPlayer = pilot;
        o.keepFilm = true;
        if (!script.empty()) o.script = &keys;
        HeadlessRunResult r;
        EXPECT_TRUE(RunMissionHeadless(DuelWithPlayer(), o, &r));
        return r;
    }
    InputScript keys;
};

TEST_F(MissionFilmTest, FilmsReplayWorldForWorld) {
    struct Case {
        const char* name;
        bool pilot;
        std::string script;
        int takeovers = 0;  // pose records naming another ship than player slot 0's
    };
    const Case cases[] = {
        {"computer-flown", true, ""},
        {"computer-flown, paused twice", true, "20 tap P\n60 tap P\n90 tap P\n130 tap P\n"},
        {"person-flown, paused", false, "1 down UP\n25 tap P\n70 tap P\n80 up UP\n90 down LEFT\n140 up LEFT\n"},
        {"person-flown, flight model switched", false,
         "1 down UP\n30 down SHIFT\n31 tap P\n33 up SHIFT\n60 down LEFT\n100 up LEFT\n120 down SHIFT\n121 tap P\n"
         "123 up SHIFT\n"},
        {"person-flown, the other fighter taken over", false,
         "1 down UP\n10 tap HOME\n20 down SHIFT\n21 tap Z\n22 up SHIFT\n40 up UP\n50 down LEFT\n90 up LEFT\n"
         "95 tap T\n100 down SPACE\n140 up SPACE\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRunResult run = Fly(c.pilot, c.script);
        ASSERT_FALSE(run.digest.empty());
        ReplayResult replay;
        ASSERT_TRUE(ReplayFilm(run.film, &replay));
        DigestDifference d = CompareDigests(run.digest, replay.digest);
        EXPECT_FALSE(d.found) << DescribeDifference(d);
        EXPECT_EQ(d.ticksA, replay.ticks);
        EXPECT_EQ(replay.missionTime, run.missionTime);
        EXPECT_EQ(replay.recordsByTag[kFilmTagEnd], 1);
        EXPECT_EQ(FirstDifferingTick(run.film, replay.read, replay.reRecording, replay.written), -1);
        if (c.takeovers > 0) {
            EXPECT_EQ(replay.recordsByTag[kFilmTagPose], c.takeovers);
        }
        // The whole fight is in the film: it ended by itself, after a good while.
        EXPECT_TRUE(run.ended || run.missionTime >= 120000);
        EXPECT_GT(replay.ticks, 200);
    }
}

TEST_F(MissionFilmTest, AChangedStepIsNamedByTickObjectAndField) {
    HeadlessRunResult run = Fly(false, "1 down UP\n60 up UP\n70 down RIGHT\n200 up RIGHT\n300 stop\n");
    ReplayResult whole;
    ASSERT_TRUE(ReplayFilm(run.film, &whole));
    ASSERT_FALSE(CompareDigests(run.digest, whole.digest).found);

    // A changed byte of the film: the player's roll in the 40th frame record.
    std::vector<uint8_t> changed = run.film;
    for (const FilmRecordSpan& span : whole.read)
        if (span.tag == kFilmTagFrame && span.tick == 39) changed[static_cast<size_t>(span.start) + 4] ^= 0x40;
    ReplayResult edited;
    ASSERT_TRUE(ReplayFilm(changed, &edited));
    DigestDifference d = CompareDigests(run.digest, edited.digest);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.tick, 40);
    EXPECT_EQ(d.ref16, 0);  // group 0, ship 0: the player
    EXPECT_EQ(d.field, "inputs");

    // A perturbed object in the replay: the player's ship moved after the 50th frame is painted.
    static int painted;
    painted = 0;
    SimHost host;
    host.repaintViews = [](SimWindow& w) {
        UpkeepOnly(w);
        if (++painted == 50 && w.universe->player) w.universe->player->pos.x += 5000;
    };
    ReplayResult moved;
    ASSERT_TRUE(ReplayFilm(run.film, &moved, 0, host));
    d = CompareDigests(run.digest, moved.digest);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.tick, 51);
    EXPECT_EQ(d.ref16, 0);
    EXPECT_EQ(d.field, "position");
    EXPECT_NE(DescribeDifference(d).find("tick 51: object in slot"), std::string::npos);

    // A jump ahead replays the ticks before it without painting them, to the same world.
    static int paintedFrom;
    paintedFrom = painted = 0;
    SimHost counting;
    counting.repaintViews = [](SimWindow& w) {
        UpkeepOnly(w);
        if (++painted == 1) paintedFrom = w.universe->filmLog.readFrames;
    };
    ReplayResult jumped;
    ASSERT_TRUE(ReplayFilm(run.film, &jumped, 0, counting, 120));
    EXPECT_EQ(paintedFrom, 120);
    EXPECT_EQ(painted, jumped.ticks - 119);
    EXPECT_FALSE(CompareDigests(run.digest, jumped.digest).found);

    // A digest cut short, or not a digest at all.
    std::vector<uint8_t> shortDigest(run.digest.begin(), run.digest.begin() + 14);
    d = CompareDigests(shortDigest, whole.digest);
    EXPECT_TRUE(d.found && !d.damaged);
    EXPECT_EQ(d.tick, 1);
    EXPECT_TRUE(CompareDigests({1, 2, 3}, whole.digest).damaged);
}

}  // namespace
}  // namespace sim::test
