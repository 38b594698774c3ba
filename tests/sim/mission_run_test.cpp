// Whole missions with no one at the controls: two fighter groups meet and fight it out.
#include "sim/events.h"
#include "sim/film.h"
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

}  // namespace
}  // namespace sim::test
