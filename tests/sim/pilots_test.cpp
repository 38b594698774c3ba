// Computer pilots: authority, attack and evasion, targets, friendly fire, capital ships.
#include <algorithm>

#include "platform/random.h"
#include "sim/events.h"
#include "sim/groups.h"
#include "sim/headless_run.h"
#include "sim/input.h"
#include "sim/pilots.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

using foundation::Vec3;

constexpr int kFighterRow = 10;
constexpr int kCapitalRow = 15;

class PilotsTest : public SimTest {
protected:
    Universe& Start(Scenery* scenery) {
        StartUniverse(universe.get(), scenery);
        universe->frameTime = 70;
        return *universe;
    }
    // A state of the generator whose next draw is `value`.
    static uint32_t StateBefore(int value) {
        platform::Srand(1);
        for (;;) {
            uint32_t state = platform::RandState();
            if (platform::Rand() == value) return state;
        }
    }
};

TEST_F(PilotsTest, AuthorityFromCautionAndStrength) {
    struct Case {
        int caution, strength, side;
        int authority;
    } cases[] = {
        {0, 0, 1, 127}, {1, 0, 1, 103}, {2, 0, 1, 79}, {3, 0, 1, 55}, {4, 0, 1, 31}, {5, 0, 1, 15},
        {9, 0, 1, 15},  {0, 2, 1, 79},  {0, 4, 1, 31},
        {0, 4, 0, 127},  // strength counts only against the player's side
        {-1, 0, 1, 127},
    };
    for (const Case& c : cases) {
        Scenery* scenery = MakeScenery({{kFighterRow, 1}, {kFighterRow, 1}});
        scenery->playerSlotCount = 1;
        scenery->playerSlotValue[0] = kControlKeyboard;
        scenery->groups[1].caution = c.caution;
        scenery->groups[1].side = c.side;
        foundation::gEngine.difficulty = c.strength;
        Universe& u = Start(scenery);
        EXPECT_EQ(Authority(u, *scenery->groups[1].ships[0]), c.authority)
            << c.caution << " " << c.strength << " " << c.side;
    }
}

TEST_F(PilotsTest, BreakOffDrawAgainstCaution) {
    for (int caution : {0, 2}) {
        Scenery* scenery = MakeScenery({{kFighterRow, 1}, {kFighterRow, 1}});
        scenery->groups[0].caution = caution;
        Universe& u = Start(scenery);
        SimObject& ship = *scenery->groups[0].ships[0];
        SimObject& enemy = *scenery->groups[1].ships[0];
        const int threshold = 32768 - caution * 300;
        for (int draw : {32767, threshold, threshold + 1, 100}) {
            if (draw > 32767) continue;
            ship.aiState = kPilotAttack;
            ship.target = &enemy;
            platform::Srand(StateBefore(draw));
            FighterPilot(u, ship);
            bool paused = ship.aiState == kPilotPause;
            EXPECT_EQ(paused, draw > threshold) << caution << " " << draw;
            if (paused) {
                EXPECT_EQ(ship.resumeState, kPilotAttack);
                EXPECT_EQ(ship.aiTimer, 1200);
                EXPECT_EQ(ship.fireLaser, 0);
            }
        }
    }
}

TEST_F(PilotsTest, FriendlyFireHold) {
    struct Case {
        Vec3 offset;  // of the other ship from the shooter, which looks along +x
        bool friendAt;
        bool fires;
    } cases[] = {
        {{300, 0, 0}, true, false},   // a friend straight ahead
        {{300, 300, 0}, true, true},  // 45 degrees off: cos 0.71 < 25000 / 32767
        {{300, 50, 0}, true, false},
        {{600, 0, 0}, true, true},    // 513 or more on an axis: too far to matter
        {{512, 0, 0}, true, false},
        {{300, 0, 0}, false, true},   // an enemy there is fired at
        {{-300, 0, 0}, true, true},   // behind
    };
    for (const Case& c : cases) {
        Scenery* scenery = MakeScenery({{kFighterRow, 2}, {kFighterRow, 1}});
        Universe& u = Start(scenery);
        SimObject& ship = *scenery->groups[0].ships[0];
        SimObject& other = c.friendAt ? *scenery->groups[0].ships[1] : *scenery->groups[1].ships[0];
        other.pos = foundation::Add3(ship.pos, c.offset);
        ship.fireLaser = 1;
        FriendlyFireCheck(u, ship);
        EXPECT_EQ(ship.fireLaser == 1, c.fires) << c.offset.x << "," << c.offset.y << " " << c.friendAt;
    }
}

TEST_F(PilotsTest, TargetStraightBehindPullsUpWithFullAuthority) {
    Scenery* scenery = MakeScenery({{kFighterRow, 1}, {kFighterRow, 1}});
    scenery->groups[0].caution = 2;
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    SimObject& enemy = *scenery->groups[1].ships[0];
    enemy.pos = foundation::Sub3(ship.pos, {5000, 0, 0});  // the ship looks along +x
    ship.target = &enemy;
    ship.aiState = kPilotAttack;
    AttackRun(u, ship, enemy.pos, 0, {0, 0, 0});
    EXPECT_EQ(ship.pitchInput, 79);
    EXPECT_EQ(ship.aiState, kPilotEvade);  // and breaks away
    EXPECT_EQ(ship.resumeState, kPilotAttack);
    // Flying to a point behind pulls up as hard as the inputs go.
    ship.aiState = kPilotGoToPoint;
    EXPECT_EQ(FlyTo(u, ship, foundation::Sub3(ship.pos, {3000, 10, 0}), 0), 1);
    EXPECT_EQ(ship.pitchInput, 127);
}

TEST_F(PilotsTest, FlyToArrivesWithin64) {
    Scenery* scenery = MakeScenery({{kFighterRow, 1}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    EXPECT_EQ(FlyTo(u, ship, foundation::Add3(ship.pos, {40, 0, 0}), 0), 0);
    EXPECT_EQ(FlyTo(u, ship, foundation::Add3(ship.pos, {100, 0, 0}), 0), 1);
    EXPECT_GE(ship.throttle, 32);
    EXPECT_EQ(FlyTo(u, ship, foundation::Add3(ship.pos, {400, 0, 0}), 0), 1);
    EXPECT_EQ(ship.throttle, 128);  // near: slowed to the hint, at least 128
    EXPECT_EQ(FlyTo(u, ship, foundation::Add3(ship.pos, {4000, 0, 0}), 0), 1);
    EXPECT_EQ(ship.throttle, 255);
}

TEST_F(PilotsTest, AttackRandomShipNeverPicksTheCount) {
    Scenery* scenery = MakeScenery({{kFighterRow, 2}, {kFighterRow, 3}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    platform::Srand(StateBefore(32767));
    EXPECT_TRUE(AttackRandomShip(u, ship, 1));
    EXPECT_EQ(ship.target, scenery->groups[1].ships[2]);
    EXPECT_EQ(ship.aiState, kPilotAttack);
    // A missing ship is drawn again.
    RemoveObject(&u, scenery->groups[1].ships[2]);
    platform::Srand(StateBefore(32767));
    EXPECT_TRUE(AttackRandomShip(u, ship, 1));
    EXPECT_NE(ship.target, nullptr);
    EXPECT_NE(ship.target, scenery->groups[1].ships[2]);

    // A group without ships: the attacker's own group re-forms and the attack fails.
    RemoveObject(&u, scenery->groups[1].ships[0]);
    RemoveObject(&u, scenery->groups[1].ships[1]);
    scenery->groups[0].ships[1]->aiState = kPilotAttack;
    EXPECT_FALSE(AttackRandomShip(u, ship, 1));
    EXPECT_EQ(ship.aiState, kPilotChoose);
    EXPECT_EQ(ship.target, nullptr);
    EXPECT_EQ(scenery->groups[0].ships[1]->aiState, kPilotFormation);
    EXPECT_EQ(scenery->groups[0].ships[1]->orderTarget, -1);
}

TEST_F(PilotsTest, NearestEnemyFighterAndTargetAhead) {
    Scenery* scenery = MakeScenery({{kFighterRow, 1}, {kFighterRow, 2}, {kCapitalRow, 1}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    SimObject& far = *scenery->groups[1].ships[0];
    SimObject& near = *scenery->groups[1].ships[1];
    SimObject& capital = *scenery->groups[2].ships[0];
    far.pos = foundation::Add3(ship.pos, {9000, 0, 0});
    near.pos = foundation::Add3(ship.pos, {0, 3000, 0});
    capital.pos = foundation::Add3(ship.pos, {100, 0, 0});
    EXPECT_EQ(NearestEnemyFighter(u, ship), &near);
    near.deathPhase = 1;  // exploding: no longer a target
    EXPECT_EQ(NearestEnemyFighter(u, ship), &far);
    near.deathPhase = 0;

    ship.lockProgress = 500;
    TargetAhead(u, ship);  // along +x: the capital ship (first of the equals in slot order? no: nearer to the nose)
    EXPECT_EQ(ship.lockProgress, 0);
    EXPECT_TRUE(ship.target == &capital || ship.target == &far);
    capital.pos = foundation::Add3(ship.pos, {100, 100, 0});
    TargetAhead(u, ship);
    EXPECT_EQ(ship.target, &far);
}

TEST_F(PilotsTest, HitReactionEvadesAndTurnsOnTheAttacker) {
    Scenery* scenery = MakeScenery({{kFighterRow, 2}, {kFighterRow, 1}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    SimObject& friendShip = *scenery->groups[0].ships[1];
    SimObject& enemy = *scenery->groups[1].ships[0];
    ship.aiState = kPilotGoToPoint;
    HitReaction(u, ship, &friendShip);
    EXPECT_EQ(ship.aiState, kPilotEvade);
    EXPECT_EQ(ship.resumeState, kPilotGoToPoint);
    EXPECT_EQ(ship.pitchInput, 127);
    EXPECT_EQ(ship.target, nullptr);  // a friend's stray shot is forgiven
    HitReaction(u, ship, &enemy);
    EXPECT_EQ(ship.resumeState, kPilotGoToPoint);  // not overwritten from state 12
    EXPECT_EQ(ship.target, &enemy);
    ship.aiState = kPilotWait;
    ship.pitchInput = 0;
    HitReaction(u, ship, &enemy);
    EXPECT_EQ(ship.aiState, kPilotWait);
    EXPECT_EQ(ship.pitchInput, 0);
}

// What a bolt hit does to a computer pilot, by the class hit: fighters evade, a capital
// ship keeps its orders (its evade state would mean no change for good).
TEST_F(PilotsTest, HitReactionByClass) {
    struct Case {
        int row;
        int32_t state;
        int32_t stateAfter;
    };
    const Case cases[] = {
        {kFighterRow, kPilotGoToPoint, kPilotEvade},
        {kCapitalRow, kPilotRoute, kPilotRoute},
        {kCapitalRow, kPilotTurrets, kPilotTurrets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Scenery* scenery = MakeScenery({{c.row, 1}, {kFighterRow, 1}});
        Universe& u = Start(scenery);
        SimObject& ship = *scenery->groups[0].ships[0];
        SimObject& enemy = *scenery->groups[1].ships[0];
        ship.aiState = c.state;
        HitReaction(u, ship, &enemy);
        EXPECT_EQ(ship.aiState, c.stateAfter);
    }
}

// Formation flying of a wingman while its leader attacks, by the leader's group order.
TEST_F(PilotsTest, WingmanJoinsTheLeadersAttackOnlyOnAGroupOrder) {
    struct Case {
        bool groupOrder;
        int32_t wingmanAfter, leaderAfter;
    };
    // Without a group order (a radio target) the wingman keeps formation rather than
    // re-forming the group and so calling its leader off.
    const Case cases[] = {{true, kPilotAttack, kPilotAttack}, {false, kPilotFormation, kPilotAttack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupOrder);
        Scenery* scenery = MakeScenery({{kFighterRow, 2}, {kFighterRow, 1}});
        Universe& u = Start(scenery);
        SimObject& leader = *scenery->groups[0].ships[0];
        SimObject& wingman = *scenery->groups[0].ships[1];
        SimObject& enemy = *scenery->groups[1].ships[0];
        leader.aiState = kPilotAttack;
        leader.target = &enemy;
        leader.orderTarget = c.groupOrder ? 1 : -1;
        wingman.aiState = kPilotFormation;
        FighterPilot(u, wingman);
        EXPECT_EQ(wingman.aiState, c.wingmanAfter);
        EXPECT_EQ(leader.aiState, c.leaderAfter);
        EXPECT_EQ(wingman.target, c.groupOrder ? &enemy : nullptr);
    }
}

// The target-ahead request's look target, record and select sound belong to the view that
// follows the ship: a ship nobody watches chooses in silence.
TEST_F(PilotsTest, TargetAheadSoundsOnlyForTheFollowedShip) {
    for (bool followed : {true, false}) {
        SCOPED_TRACE(followed);
        Scenery* scenery = MakeScenery({{kFighterRow, 1}, {kFighterRow, 1}});
        Universe& u = Start(scenery);
        SimObject& ship = *scenery->groups[0].ships[0];
        SimObject& ahead = *scenery->groups[1].ships[0];
        ahead.pos = foundation::Add3(ship.pos, {3000, 0, 0});
        u.views[0].followed = followed ? &ship : &ahead;
        u.views[0].lookTarget = nullptr;
        std::vector<int32_t> before = Playing(&u);
        TargetAhead(u, ship);
        EXPECT_EQ(ship.target, &ahead);
        EXPECT_EQ(u.views[0].lookTarget, followed ? &ahead : nullptr);
        std::vector<int32_t> sounds = Playing(&u);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 5) - std::count(before.begin(), before.end(), 5),
                  followed ? 1 : 0);
    }
}

// The final approach leaves the tick's command alone (a pose change or a launch asked for
// earlier in the tick stays).
TEST_F(PilotsTest, FlyPreciseKeepsTheCommand) {
    Scenery* scenery = MakeScenery({{kFighterRow, 1}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    for (Vec3 offset : {Vec3{0, 0, 0}, Vec3{0, 0, 900}}) {
        ship.command = 12;
        ship.fireLaser = 1;
        FlyPrecise(u, ship, foundation::Add3(ship.pos, offset), 0);
        EXPECT_EQ(ship.command, 12);
        EXPECT_EQ(ship.fireLaser, 0);
    }
}

TEST_F(PilotsTest, CapitalShipSteersByItsInputWords) {
    Scenery* scenery = MakeScenery({{kCapitalRow, 1}, {kFighterRow, 1}});
    Universe& u = Start(scenery);
    SimObject& capital = *scenery->groups[0].ships[0];
    SimObject& enemy = *scenery->groups[1].ships[0];
    capital.target = &enemy;
    capital.aiState = kPilotGoToGroup;
    enemy.pos = foundation::Add3(capital.pos, {20000, 300, 0});
    RunControllers(u);
    EXPECT_EQ(capital.rollInput, enemy.pos.x);  // not clamped to 127
    EXPECT_EQ(capital.pitchInput, 300);
    EXPECT_EQ(capital.throttle, kMotionToPoint);
    enemy.pos = foundation::Add3(capital.pos, {2000, 0, 0});
    RunControllers(u);
    EXPECT_EQ(capital.aiState, kPilotTurrets);
    EXPECT_EQ(capital.rollInput, capital.pos.x);  // stops where it is
    RunControllers(u);
    EXPECT_EQ(capital.throttle, kMotionTurrets);
}

TEST_F(PilotsTest, FightersFlyHomeAndLand) {
    Scenery* scenery = MakeScenery({{kFighterRow, 2}, {kCapitalRow, 1}});
    Group& fighters = scenery->groups[0];
    Group& carrier = scenery->groups[1];
    carrier.side = 0;
    carrier.position = {0, 0, 30000};
    fighters.waypointCount = 1;
    fighters.waypointOrder[0] = kOrderGoHome;
    ASSERT_NE(LoadObjectType(kCapitalRow), nullptr);
    LoadedObjectType(kCapitalRow)->mounts = {{2, {0, 0, 400}}, {3, {0, 0, 40}}};
    for (int i = 0; i < kParamCount; ++i) fighters.parameters[i] = 0;
    fighters.parameters[0] = 600;
    fighters.parameters[3] = fighters.parameters[4] = fighters.parameters[5] = 500;
    // Sturdy ships: a box-shaped carrier is rammed by every fighter that reaches its hangar.
    fighters.parameters[6] = fighters.parameters[20] = 1000000000;
    carrier.parameters[1] = carrier.parameters[15] = 1000000000;
    fighters.parameters[14] = 300;
    HeadlessRunResult r;
    ASSERT_TRUE(RunMissionHeadless(scenery, HeadlessRunOptions{240000, true}, &r));
    ReleaseObjectType(kCapitalRow);
    EXPECT_EQ(r.groups[0].gone, 2);
    EXPECT_EQ(r.groups[0].alive, 0);
    EXPECT_EQ(r.groups[0].destroyed, 0);
    EXPECT_EQ(r.friendlyLosses, 2);
}

}  // namespace
}  // namespace sim::test

namespace sim::test {
namespace {

// Every "within d" of the pilots is a box of d plus the margin of the object measured from
// (32, or 1024 for a capital ship) on each axis, not a sphere: a target far off on two axes at
// once is still in range, one on a single axis just past the box is not.
TEST_F(PilotsTest, RangesAreBoxesWithTheMargin) {
    enum class Check { Attacks, FiresAhead, FlyToArrives, CapitalArrives };
    struct Case {
        Check check;
        int targetRow;
        Vec3 offset;  // of the target or point from the ship, which looks along +x
        bool yes;
    } cases[] = {
        {Check::Attacks, kFighterRow, {31990, 31990, 0}, true},  // 45,000 away, inside the box
        {Check::Attacks, kFighterRow, {32031, 0, 0}, true},
        {Check::Attacks, kFighterRow, {32032, 0, 0}, false},     // chases
        {Check::Attacks, kCapitalRow, {33000, 0, 0}, true},      // the capital ship's margin
        {Check::Attacks, kCapitalRow, {33024, 0, 0}, false},
        {Check::FiresAhead, kFighterRow, {2070, 0, 0}, true},
        {Check::FiresAhead, kFighterRow, {2080, 0, 0}, false},
        {Check::FlyToArrives, 0, {90, 90, 90}, true},
        {Check::FlyToArrives, 0, {96, 0, 0}, false},
        {Check::CapitalArrives, 0, {1100, 1100, -1100}, true},   // where its motion stops
        {Check::CapitalArrives, 0, {1152, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const bool capitalFlies = c.check == Check::CapitalArrives;
        Scenery* scenery = MakeScenery({{capitalFlies ? kCapitalRow : kFighterRow, 1},
                                        {c.targetRow ? c.targetRow : kFighterRow, 1}});
        Universe& u = Start(scenery);
        SimObject& ship = *scenery->groups[0].ships[0];
        SimObject& target = *scenery->groups[1].ships[0];
        ship.orient = target.orient = foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
        target.pos = foundation::Add3(ship.pos, c.offset);
        ship.target = &target;
        bool got = false;
        switch (c.check) {
            case Check::Attacks:
                ship.aiState = kPilotAttack;
                FighterPilot(u, ship);
                got = ship.aiState == kPilotAttack;
                break;
            case Check::FiresAhead:
                AttackRun(u, ship, target.pos, 0, {32767, 0, 0});
                got = ship.fireLaser == 1;
                break;
            case Check::FlyToArrives: got = FlyTo(u, ship, target.pos, 0) == 0; break;
            case Check::CapitalArrives:
                ship.aiState = kPilotGoToPoint;
                ship.destination = target.pos;
                RunControllers(u);
                got = ship.aiState == kPilotChoose;
                break;
        }
        EXPECT_EQ(got, c.yes) << static_cast<int>(c.check) << " " << c.offset.x << "," << c.offset.y;
    }
}

}  // namespace
}  // namespace sim::test
