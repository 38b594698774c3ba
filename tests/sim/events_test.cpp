// Mission events, actions, waves, goals and outcomes.
#include "foundation/language.h"
#include "foundation/strings.h"
#include "assets/scenery.h"
#include "sim/events.h"
#include "sim/groups.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

// Sets up small sceneries, starts a universe from them and then drives the mission logic directly:
// by raising or polling events, executing actions, recording outcomes or asking whether the
// mission is won or lost. Results are read back from the mission variables, the mission's run-time
// area and the groups' ship lists. References to ships hold the group in the low half and the ship
// in the high half, with 0xFFFF for the whole group. Action 8 adds one to a variable, which makes
// it a handy counter of how often an event fired.
inline int& MissionOvers() {
    static int n;
    return n;
}

class EventsTest : public VoicedSimTest {
protected:
    // The ship is destroyed: its outcome, removal and the group-leaves event when it was the last.
    void Destroy(SimObject* ship, int32_t killer = -1) {
        Universe& u = *universe;
        // Copied first, because the reference is still needed after the ship has been removed.
        uint32_t ref = ship->groupRef;
        // False means the ship was brought back by a wave of its own: it is still in play, so
        // there is neither an outcome to record nor anything to remove.
        if (!RaiseEvent(u, kEventShipGone, ref)) return;
        RecordOutcome(u, ref, kShipDestroyed, killer);
        RemoveObject(&u, ship);
        // This can be judged only after the removal, since until then the last ship still fills
        // its place in the group. The event is what brings in the group's next wave.
        if (GroupEmpty(u.scenery->groups[ref & 0xFFFF])) RaiseEvent(u, kEventGroupLeaves, AnyShipOf(ref & 0xFFFF));
    }
    // The first three arguments are the trigger, the last three the action. References are taken
    // unsigned, so values such as 0xFFFF0001 need no cast at the call. Tests that execute an
    // action directly leave the trigger part at 0.
    static SceneryEvent Event(int trigger, uint32_t triggerRef, int value, int action, uint32_t actionRef, int actionValue) {
        SceneryEvent e;
        e.triggerKind = trigger;
        e.triggerRef = static_cast<int32_t>(triggerRef);
        e.triggerValue = value;
        e.actionKind = action;
        e.actionRef = static_cast<int32_t>(actionRef);
        e.actionValue = actionValue;
        return e;
    }
};

TEST_F(EventsTest, MissionStartResetsTheRunTimeArea) {
    Scenery* scenery = MakeScenery({{10, 1}});
    // Leftovers of an earlier mission, which Start has to clear.
    universe->mission.missionResult = 0;
    universe->mission.playerKills = universe->mission.enemyLosses = 7;
    universe->missionVars[4] = 9;
    Universe& u = Start(scenery);
    EXPECT_EQ(universe->mission.missionResult, kResultUndecided);
    EXPECT_EQ(universe->mission.playerKills, 0);
    EXPECT_EQ(universe->mission.enemyLosses, 0);
    EXPECT_EQ(u.missionVars[4], 0);
}

// With no goals the mission is won when no enemy fighter is left, but it needs a player ship for
// that, and it can't be lost. The player and side are set by hand because the scenery has no
// player slot.
TEST_F(EventsTest, GoalsWithoutAPlayerOrWithoutGoals) {
    Scenery* scenery = MakeScenery({{10, 1}, {10, 1}});
    Universe& u = Start(scenery);
    EXPECT_FALSE(MissionWon(u));   // no player ship
    EXPECT_FALSE(MissionLost(u));  // never lost without goals
    u.player = scenery->groups[0].ships[0];
    universe->mission.playerSide = 0;
    EXPECT_FALSE(MissionWon(u));   // an enemy fighter is left
    Destroy(scenery->groups[1].ships[0]);
    EXPECT_TRUE(MissionWon(u));
    EXPECT_EQ(universe->mission.missionResult, kResultWon);
    EXPECT_EQ(u.bigMessageShown, 1);
    EXPECT_EQ(u.bigMessage, foundation::LanguageText(kTextMissionWon));
    EXPECT_EQ(u.bigMessageActionTimer, kMissionEndDelay);
}

// Achieved and failed are separate answers, not opposites. Kind 0 wants outcome 2 for each ship it
// covers: 2 and 1 is still open, so both are false, while a 3 makes it fail. Kinds 5 and 6 count
// as achieved in all their rows, even in those where they also fail.
TEST_F(EventsTest, GoalKinds) {
    struct Case {
        int kind;
        // For kinds 4 and 5 the halves mean something else: the low one is a variable, the high
        // one the number it is compared with, so (5u << 16) | 2 sets variable 2 against 5. Kind 4
        // wants them equal; kind 5 fails once the variable is above it.
        uint32_t ref;
        int outcome0, outcome1;  // of the two ships of group 1
        int var;                 // mission variable 2
        bool achieved, failed;
    } cases[] = {
        {0, AnyShipOf(1), 2, 2, 0, true, false},
        {0, AnyShipOf(1), 2, 1, 0, false, false},
        {0, AnyShipOf(1), 2, 3, 0, false, true},
        {0, 0x00000001u, 2, 3, 0, true, false},  // ship 0 only
        {1, AnyShipOf(1), 1, 3, 0, true, false},
        {1, AnyShipOf(1), 1, 2, 0, false, true},
        {2, AnyShipOf(1), 1, 0, 0, false, false},
        {2, AnyShipOf(1), 3, 2, 0, true, false},
        {3, AnyShipOf(1), 3, 3, 0, true, false},
        {3, AnyShipOf(1), 3, 2, 0, false, false},
        {4, (5u << 16) | 2, 1, 1, 5, true, false},
        {4, (5u << 16) | 2, 1, 1, 4, false, false},
        {5, (5u << 16) | 2, 1, 1, 5, true, false},
        {5, (5u << 16) | 2, 1, 1, 6, true, true},
        {6, AnyShipOf(1), 2, 2, 0, true, true},
        {6, AnyShipOf(1), 2, 1, 0, true, false},
        {4, (5u << 16) | 16, 1, 1, 0, true, false},  // no variable 16: not consulted
        {0, AnyShipOf(7), 1, 1, 0, true, false},     // no group 7: not consulted
        {9, 0, 1, 1, 0, true, false},
    };
    for (const Case& c : cases) {
        Scenery* scenery = MakeScenery({{10, 1}, {10, 2}});
        scenery->goalCount = 1;
        scenery->goals[0] = {c.kind, static_cast<int32_t>(c.ref)};
        Universe& u = Start(scenery);
        // Outcomes and variables are written after Start, which resets the run-time area and would
        // wipe the variables.
        universe->mission.groups[1].shipOutcome[0] = c.outcome0;
        universe->mission.groups[1].shipOutcome[1] = c.outcome1;
        u.missionVars[2] = c.var;
        EXPECT_EQ(MissionWon(u), c.achieved) << c.kind << " " << c.outcome0 << c.outcome1 << " " << c.var;
        EXPECT_EQ(MissionLost(u), c.failed) << c.kind << " " << c.outcome0 << c.outcome1 << " " << c.var;
    }
}

// The reserve of 2 includes the wave present at the start, so wavesLeft is 0 as soon as the second
// one is in. Only when that is destroyed too is the goal met, after two waves of two ships, 4
// losses in all.
TEST_F(EventsTest, DestroyGoalWaitsForTheLastWave) {
    Scenery* scenery = MakeScenery({{10, 1}, {10, 2}});
    scenery->groups[1].reserve = 2;
    scenery->goalCount = 1;
    scenery->goals[0] = {0, static_cast<int32_t>(AnyShipOf(1))};
    Universe& u = Start(scenery);
    Group& enemies = scenery->groups[1];
    Destroy(enemies.ships[0]);
    Destroy(enemies.ships[1]);
    // The second wave is in: its ships are alive again, the goal is open.
    ASSERT_NE(enemies.ships[0], nullptr);
    EXPECT_EQ(universe->mission.groups[1].shipOutcome[0], kShipAlive);
    EXPECT_EQ(universe->mission.groups[1].wavesLeft, 0);
    EXPECT_EQ(universe->mission.missionResult, kResultUndecided);
    // The ships are read from the group again, because the first wave's pointers no longer stand
    // for ships in play.
    Destroy(enemies.ships[0]);
    Destroy(enemies.ships[1]);
    EXPECT_EQ(enemies.ships[0], nullptr);
    EXPECT_EQ(universe->mission.missionResult, kResultWon);
    EXPECT_EQ(universe->mission.enemyLosses, 4);
    (void)u;
}

// In the player's group each ship has its own count of returns. With a reserve of 2 that is one:
// the first loss brings the ship back and RaiseEvent answers false, the second answers true and
// the ship is gone for good.
TEST_F(EventsTest, PlayerGroupShipsComeBackWhileTheyHaveWaves) {
    Scenery* scenery = MakeScenery({{10, 2}, {10, 1}});
    Group& own = scenery->groups[0];
    own.reserve = 2;
    own.formation = 2;
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlKeyboard;
    foundation::gEngine.invulnerable = 1;
    Universe& u = Start(scenery);
    SimObject* player = u.player;
    ASSERT_EQ(player, own.ships[0]);
    EXPECT_GE(player->params[20], 32767);  // invulnerable (and strengthened)
    SimObject* wingman = own.ships[1];
    EXPECT_EQ(wingman->wave, 1);
    wingman->pos = {1, 2, 3};
    // Gives the wingman the state of a ship whose destruction was dealt with, to show that the
    // return clears it.
    wingman->command = kCommandDestructionHandled;
    EXPECT_FALSE(RaiseEvent(u, kEventShipGone, wingman->groupRef));
    EXPECT_EQ(wingman->wave, 0);
    EXPECT_EQ(wingman->command, 0);
    // Back at its slot, not turned into the group's frame: formation 2, spacing 400.
    EXPECT_EQ(wingman->pos, (foundation::Vec3{own.position.x + 200, 0, own.position.z - 200}));
    EXPECT_TRUE(RaiseEvent(u, kEventShipGone, wingman->groupRef));  // no wave left

    u.views[0].cameraMode = 2;
    // When the player's own ship returns, the view must stay with it, in camera mode 5 instead of
    // the 2 set above.
    EXPECT_FALSE(RaiseEvent(u, kEventShipGone, player->groupRef));
    EXPECT_EQ(u.views[0].followed, player);
    EXPECT_EQ(u.views[0].cameraMode, 5);
    EXPECT_EQ(player->params[20], own.parameters[20]);  // the options are not applied again
}

// Each time group 0 is wiped out it comes back two ships larger, from 2 to 4 and then 6. The third
// time it stays at 6, and group 1, which began with no ships, enters with 2 instead.
TEST_F(EventsTest, EndlessModeGrowsGroupsAndBringsInTheNext) {
    Scenery* scenery = MakeScenery({{10, 2}, {10, 0}, {10, 1}});
    scenery->gameMode = 1;
    Universe& u = Start(scenery);
    Group& first = scenery->groups[0];
    Group& second = scenery->groups[1];
    int expected[] = {4, 6, 6};
    for (int round = 0; round < 3; ++round) {
        // Works on a copy, because destroying the last ship fills first.ships with the next wave
        // at once; a loop over the array itself could go on to destroy newcomers.
        std::vector<SimObject*> wave(std::begin(first.ships), std::end(first.ships));
        for (SimObject* ship : wave)
            if (ship) Destroy(ship);
        EXPECT_EQ(first.shipCount, expected[round]) << round;
        EXPECT_FALSE(GroupEmpty(first));
        EXPECT_EQ(universe->mission.groups[0].wavesLeft, 999);
    }
    EXPECT_EQ(second.shipCount, 2);  // joined when group 0 would have grown past 6
    EXPECT_NE(second.ships[1], nullptr);
    (void)u;
}

TEST_F(EventsTest, GroupFinishedWhenNoWaveIsLeft) {
    Scenery* scenery = MakeScenery({{10, 1}, {10, 1}});
    scenery->eventCount = 2;
    scenery->events[0] = Event(kEventGroupFinished, AnyShipOf(1), 0, 8, 0, 1);
    scenery->events[1] = Event(kEventShipGone, 0x00000001u, 0, 8, 0, 2);  // ship 0 of group 1
    Universe& u = Start(scenery);
    // Killer 0 is a real reference, ship 0 of group 0, unlike the helper's default of -1; that
    // ship is credited with the kill. Group 1 has no reserve, so this one loss also finishes the
    // group.
    Destroy(scenery->groups[1].ships[0], 0);
    EXPECT_EQ(u.missionVars[1], 1);
    EXPECT_EQ(u.missionVars[2], 1);
    EXPECT_EQ(universe->mission.groups[0].shipEnemyKills[0], 1);
}

// The event covers the whole group, so the leader's routeIndex is compared with the trigger value
// 1, whichever ship raised it. The wingman being at point 1 does nothing; the leader being there
// fires the event although the wingman is back at 0.
TEST_F(EventsTest, RoutePointOfAWholeGroupComparesTheLeader) {
    Scenery* scenery = MakeScenery({{10, 2}});
    scenery->eventCount = 1;
    scenery->events[0] = Event(kEventRoutePoint, AnyShipOf(0), 1, 8, 0, 0);
    Universe& u = Start(scenery);
    SimObject& leader = *scenery->groups[0].ships[0];
    SimObject& wingman = *scenery->groups[0].ships[1];
    wingman.routeIndex = 1;
    RaiseEvent(u, kEventRoutePoint, wingman.groupRef);
    EXPECT_EQ(u.missionVars[0], 0);
    leader.routeIndex = 1;
    wingman.routeIndex = 0;
    RaiseEvent(u, kEventRoutePoint, wingman.groupRef);
    RaiseEvent(u, kEventRoutePoint, wingman.groupRef);
    EXPECT_EQ(u.missionVars[0], 2);  // raised events fire every time they match
}

// The time must go past the trigger value: 1000 is not enough, 1001 is. The second poll finds
// eventFired set and leaves the variable at 1, unlike raised events, which fire again at each
// match.
TEST_F(EventsTest, TimerEventFiresOnce) {
    Scenery* scenery = MakeScenery({{10, 1}});
    scenery->eventCount = 1;
    scenery->events[0] = Event(kEventTimer, 0, 1000, 8, 0, 5);
    Universe& u = Start(scenery);
    u.missionTime = 1000;
    PollEvents(u);
    EXPECT_EQ(u.missionVars[5], 0);
    u.missionTime = 1001;
    PollEvents(u);
    PollEvents(u);
    EXPECT_EQ(u.missionVars[5], 1);
    EXPECT_EQ(universe->mission.eventFired[0], 1);
}

TEST_F(EventsTest, GroupsMeetWhenTheLeadersAreNear) {
    Scenery* scenery = MakeScenery({{10, 1}, {10, 1}});
    scenery->eventCount = 1;
    scenery->events[0] = Event(kEventGroupsMeet, AnyShipOf(0), 1, 5, 0, 7);
    Universe& u = Start(scenery);
    // 8200 apart is too far. Taking off 100 gives 8100, inside the limit of 8096 + 32 = 8128.
    scenery->groups[1].ships[0]->pos.x = scenery->groups[0].ships[0]->pos.x + 8200;
    PollEvents(u);
    EXPECT_EQ(u.missionVars[7], 0);
    scenery->groups[1].ships[0]->pos.x -= 100;  // within 8096 plus the fighter margin of 32
    PollEvents(u);
    EXPECT_EQ(u.missionVars[7], 1);
}

// Runs the actions one after another on the same universe, so each step builds on the last; group
// 1, for instance, is empty until action 1 brings it in.
TEST_F(EventsTest, Actions) {
    Scenery* scenery = MakeScenery({{10, 2}, {10, 2}});
    scenery->groups[1].activeAtStart = 0;
    Universe& u = Start(scenery);
    Group& second = scenery->groups[1];
    EXPECT_TRUE(GroupEmpty(second));
    ExecuteAction(u, Event(0, 0, 0, 1, AnyShipOf(1), 0));
    EXPECT_FALSE(GroupEmpty(second));
    EXPECT_EQ(u.messageQueue[u.messageRead].textId, 1196);

    // Each of these takes variable 3, and the run ends with it at 0, so the two actions 8 that
    // follow count up to exactly 2.
    for (int v : {5, 7, 8, 8, 9, 7, 6}) ExecuteAction(u, Event(0, 0, 0, v, 0, 3));
    EXPECT_EQ(u.missionVars[3], 0);
    ExecuteAction(u, Event(0, 0, 0, 8, 0, 3));
    ExecuteAction(u, Event(0, 0, 0, 8, 0, 3));
    EXPECT_EQ(u.missionVars[3], 2);
    ExecuteAction(u, Event(0, 0, 0, 8, 0, 16));   // no variable 16: ignored
    ExecuteAction(u, Event(0, 0, 0, 1, AnyShipOf(20), 0));  // no group 20: ignored

    ExecuteAction(u, Event(0, 0, 0, 3, AnyShipOf(0), 0));
    EXPECT_EQ(scenery->groups[0].ships[1]->orderCode, kRadioGoHome);

    // Action 2 only marks the ships as destroyed, first a single one and then the whole group.
    // They stay in the group's list, so their commands can still be read.
    ExecuteAction(u, Event(0, 0, 0, 2, 0x00010001u, 0));  // ship 1 of group 1
    EXPECT_EQ(second.ships[1]->command, kCommandDestroyed);
    EXPECT_EQ(second.ships[0]->command, 0);
    ExecuteAction(u, Event(0, 0, 0, 2, AnyShipOf(1), 0));
    EXPECT_EQ(second.ships[0]->command, kCommandDestroyed);

    // Engage: group 0's leader targets group 1's leader and orders its group to attack.
    ExecuteAction(u, Event(0, AnyShipOf(1), 0, 4, AnyShipOf(0), 0));
    // Action 4 needs two groups: the attackers come from the action's reference, the enemy from
    // the trigger's.
    EXPECT_EQ(scenery->groups[0].ships[0]->target, second.ships[0]);
    EXPECT_EQ(scenery->groups[0].ships[1]->orderCode, kRadioAttackGroup);
    EXPECT_EQ(scenery->groups[0].ships[1]->orderTarget, 1);

    // The action's value is the new route point. The leader gets it directly, while the wingman is
    // ordered to follow the route.
    ExecuteAction(u, Event(0, 0, 0, 10, AnyShipOf(0), 3));
    EXPECT_EQ(scenery->groups[0].ships[0]->routeIndex, 3);
    EXPECT_EQ(scenery->groups[0].ships[1]->orderCode, kRadioFollowRoute);
    ExecuteAction(u, Event(0, 0, 0, 11, AnyShipOf(0), 0));
    EXPECT_EQ(scenery->groups[0].ships[1]->orderCode, kRadioFreeCombat);

    // Unlike action 2, this empties the group at once and counts as no loss.
    ExecuteAction(u, Event(0, 0, 0, 14, AnyShipOf(1), 0));
    EXPECT_TRUE(GroupEmpty(second));
    EXPECT_EQ(universe->mission.groups[1].shipOutcome[0], kShipAlive);  // removed, no outcome recorded
}

// The list written as 3,15 is heard as 15, then 3. The text is queued with both languages still
// joined by the bar. A handle of -1 means no sound, so the second message is silent.
TEST_F(EventsTest, MessageSoundsPlayLowestFirst) {
    Scenery* scenery = MakeScenery({{10, 1}});
    scenery->messageCount = 2;
    scenery->messages[0].soundHandle = assets::packSoundList("3,15");
    std::snprintf(scenery->messages[0].text, sizeof scenery->messages[0].text, "Hello|Hola");
    scenery->messages[1].soundHandle = -1;
    Universe& u = Start(scenery);
    ExecuteAction(u, Event(0, 0, 0, 13, 0, 0));
    EXPECT_EQ(Voices(), (std::vector<int>{15, 3}));
    EXPECT_EQ(u.messageQueue[u.messageRead].text, "Hello|Hola");
    EXPECT_EQ(u.messageQueue[u.messageRead].filter, -1);
    ClearVoices();
    ExecuteAction(u, Event(0, 0, 0, 13, 0, 1));
    ExecuteAction(u, Event(0, 0, 0, 13, 0, 40));  // beyond the messages: ignored
    EXPECT_TRUE(Voices().empty());
}

// A destroyed friend still counts in playerKills, which gives 2, but is kept apart in the ship's
// own kill lists, one enemy and one friendly. A ship that leaves also counts as a loss: the friend
// shot down and the departed wingman make 2 friendlyLosses.
TEST_F(EventsTest, OutcomesAndCounters) {
    Scenery* scenery = MakeScenery({{10, 2}, {10, 2}, {10, 1}});
    scenery->groups[2].side = 0;  // a friend of group 0
    scenery->playerSlotCount = 1;
    scenery->playerSlotValue[0] = kControlKeyboard;
    Universe& u = Start(scenery);
    const uint32_t player = 0, wingman = 0x00010000u;
    RecordOutcome(u, 0x00000001u, kShipDestroyed, static_cast<int32_t>(player));
    RecordOutcome(u, 0x00010001u, kShipDestroyed, static_cast<int32_t>(wingman));
    RecordOutcome(u, 0x00000002u, kShipDestroyed, static_cast<int32_t>(player));  // a friend
    RecordOutcome(u, 0x00010000u, kShipLeft, -1);
    EXPECT_EQ(universe->mission.playerKills, 2);
    EXPECT_EQ(universe->mission.groupKills, 1);
    EXPECT_EQ(universe->mission.enemyLosses, 2);
    EXPECT_EQ(universe->mission.friendlyLosses, 2);
    EXPECT_EQ(universe->mission.groups[0].shipEnemyKills[0], 1);
    EXPECT_EQ(universe->mission.groups[0].shipFriendlyKills[0], 1);
    EXPECT_EQ(universe->mission.groups[0].shipEnemyKills[1], 1);
    EXPECT_EQ(universe->mission.groups[1].shipKiller[1], static_cast<int32_t>(wingman));
    EXPECT_EQ(universe->mission.groups[0].shipOutcome[1], kShipLeft);
}

TEST_F(EventsTest, CentreMessageEndsTheMissionAfterTenSeconds) {
    // Static, because the window procedure is a lambda without captures and could not reach an
    // ordinary local. It keeps its value between runs, hence the reset.
    static int posted;
    posted = 0;
    platform::WindowHandle w = platform::CreateWindow("TEST", platform::kNoWindow, {}, [](platform::WindowHandle, uint32_t m, intptr_t, intptr_t) -> intptr_t {
        if (m == 2050) ++posted;
        return 0;
    }, nullptr);
    universe->window = w;
    ShowCentreMessage(*universe, kTextMissionLost, -1, kMissionEndDelay);
    // 199 steps of 50 make 9950 ms, one step short of the ten seconds, so nothing may be posted
    // yet.
    for (int i = 0; i < 199; ++i) AgeCentreMessage(*universe, 50);
    platform::DeliverMessages();
    EXPECT_EQ(posted, 0);
    AgeCentreMessage(*universe, 50);  // exactly 0 left: the end
    platform::DeliverMessages();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(universe->bigMessageShown, 1);  // it stays until the mission ends
    platform::DestroyWindow(w);
}

// Group 0 entering triggers an action that brings group 0 in again, which raises the same event.
// Start sets this off by itself, so simply returning from it shows that the chain ends; by then
// wavesLeft has dropped below 0.
TEST_F(EventsTest, AnEventRaisingItselfStops) {
    Scenery* scenery = MakeScenery({{10, 1}});
    scenery->eventCount = 1;
    scenery->events[0] = Event(kEventGroupEnters, AnyShipOf(0), 0, 1, AnyShipOf(0), 0);
    Universe& u = Start(scenery);
    EXPECT_NE(scenery->groups[0].ships[0], nullptr);
    EXPECT_LT(universe->mission.groups[0].wavesLeft, 0);
    (void)u;
}

}  // namespace
}  // namespace sim::test
