// Groups: activation and formations, leaders, order lists, going home and radio orders.
#include <climits>

#include "foundation/language.h"
#include "platform/random.h"
#include "sim/events.h"
#include "sim/groups.h"
#include "sim/pilots.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

using foundation::Vec3;

class GroupsTest : public VoicedSimTest {
protected:
    // The first HUD message waiting, or 0.
    int32_t FirstMessage() const {
        return universe->messageRead == universe->messageWrite ? 0 : universe->messageQueue[universe->messageRead].textId;
    }
};

TEST_F(GroupsTest, ActivationPlacesShipsInFormationWithTheDefaultSpacing) {
    Scenery* scenery = MakeScenery({{10, 3}});
    Group& g = scenery->groups[0];
    g.spacing = 0;
    g.formation = 1;
    g.reserve = 2;
    g.facingPoint = g.position;  // faces +z after the 100 added for the activation
    Universe& u = Start(scenery);
    EXPECT_EQ(g.spacing, 0);     // restored
    EXPECT_EQ(u.mission.groups[0].wavesLeft, 1);
    for (int i = 0; i < 3; ++i) {
        SimObject* ship = g.ships[i];
        ASSERT_NE(ship, nullptr);
        // 200 times the ship scale (2^2), half of it per place in the line.
        EXPECT_NEAR(ship->pos.z, g.position.z - 400 * i, 1) << i;
        EXPECT_EQ(ship->pos.x, g.position.x);
        EXPECT_EQ(ship->groupRef, static_cast<uint32_t>(i) << 16);
        EXPECT_EQ(ship->controller, kControlPilot);
        EXPECT_EQ(ship->wave, 1);
        EXPECT_EQ(u.mission.groups[0].shipOutcome[i], kShipAlive);
        EXPECT_NEAR(ship->orient.m[2], 32767, 1);  // row 0 forward along +z
        EXPECT_EQ(ship->params[0], 100);      // the group's parameters
        EXPECT_EQ(ship->params[34], 1);       // alternate fire
        EXPECT_EQ(ship->params[35], 111);
        EXPECT_EQ(ship->params[11], 0);       // 111 x no gun mounts
        EXPECT_EQ(ship->params[40], 141);     // full store: the maximum, parameter 41
        EXPECT_EQ(ship->prevPos, ship->pos);
    }
    EXPECT_EQ(u.objectCount, 3);
}

// Kind 4 is a V: ships 1 and 2 on opposite sides, 3 and 4 farther out on opposite sides.
// Only half the index rounded up, h x ((i + 1) / 2), makes one: rounded down, ship 1 would
// sit on the leader's line and ships 2 and 3 would pair off one place too late.
TEST_F(GroupsTest, FormationSlots) {
    Group g;
    struct Case {
        int formation, index;
        Vec3 slot;
    } cases[] = {
        {1, 2, {0, 0, -400}},     {2, 2, {400, 0, -400}},    {3, 2, {-400, 0, -400}},
        {4, 1, {-200, 0, -200}},  {4, 2, {200, 0, -400}},    {4, 3, {-400, 0, -600}},
        {4, 4, {400, 0, -800}},   {0, 1, {400, 0, -400}},    {0, 2, {-800, 0, -800}},
        {0, 3, {0, 0, -2400}},    {0, 4, {0, 0, 2000}},      {0, 5, {400, 0, 1600}},
        {7, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        g.formation = c.formation;
        EXPECT_EQ(FormationSlotSpaced(g, c.index, 400), c.slot) << c.formation << " " << c.index;
    }
}

TEST_F(GroupsTest, RandomCloudRedrawsAndEndsForTinySpacing) {
    Group g;
    g.formation = 5;
    platform::Srand(5);
    for (int i = 0; i < 50; ++i) {
        Vec3 v = FormationSlotSpaced(g, 1, 400);
        EXPECT_TRUE(std::abs(v.x) >= 32 || std::abs(v.y) >= 32 || std::abs(v.z) >= 32);
        EXPECT_LE(std::abs(v.x), 400);
    }
    // A spacing below 32 can never give a coordinate of 32: the draw still ends.
    Vec3 tiny = FormationSlotSpaced(g, 1, 10);
    EXPECT_LT(std::abs(tiny.x), 32);
}

TEST_F(GroupsTest, LookAtFrameFallsBackStraightUpOrOnThePoint) {
    LookFrame level = LookAtFrame({0, 0, 0}, {0, 0, 5000});
    EXPECT_NEAR(level.forward.z, 32767, 1);
    EXPECT_NEAR(level.up.y, 32767, 1);
    for (Vec3 to : {Vec3{0, 9000, 0}, Vec3{0, -9000, 0}, Vec3{0, 0, 0}}) {
        LookFrame f = LookAtFrame({0, 0, 0}, to);
        EXPECT_NEAR(f.side.x, 32767, 1);
        EXPECT_EQ(f.side.y, 0);
        EXPECT_EQ(f.side.z, 0);
        EXPECT_NE(f.up, Vec3{});
        EXPECT_NE(f.forward, Vec3{});
        EXPECT_EQ(foundation::Dot3(f.up, f.forward), 0);
    }
}

TEST_F(GroupsTest, LeadershipPassesToEvenShipsFirst) {
    Scenery* scenery = MakeScenery({{10, 4}});
    Universe& u = Start(scenery);
    Group& g = scenery->groups[0];
    EXPECT_EQ(GroupLeader(g), g.ships[0]);
    RemoveObject(&u, g.ships[0]);
    SimObject* second = g.ships[2];
    second->aiState = kPilotFormation;
    EXPECT_EQ(GroupLeader(g), second);
    EXPECT_EQ(g.leader, 2);
    EXPECT_EQ(second->aiState, kPilotChoose);  // a leader does not fly in formation
    RemoveObject(&u, g.ships[2]);
    EXPECT_EQ(GroupLeader(g), g.ships[1]);
    RemoveObject(&u, g.ships[1]);
    RemoveObject(&u, g.ships[3]);
    EXPECT_EQ(GroupLeader(g), nullptr);
    EXPECT_TRUE(GroupEmpty(g));
}

TEST_F(GroupsTest, FighterGroupWithoutOrdersGetsTwo) {
    for (int attackClass : {0, 1}) {
        Scenery* scenery = MakeScenery({{10, 2}});
        scenery->groups[0].parameters[28] = attackClass;
        Universe& u = Start(scenery);
        SimObject& leader = *scenery->groups[0].ships[0];
        SimObject& wingman = *scenery->groups[0].ships[1];
        FighterPilot(u, leader);
        FighterPilot(u, wingman);
        EXPECT_EQ(leader.aiState, kPilotChoose);
        EXPECT_EQ(wingman.aiState, kPilotFormation);
        Group& g = scenery->groups[0];
        ASSERT_EQ(g.waypointCount, 2);
        EXPECT_EQ(g.waypointOrder[0], attackClass ? kOrderAttackNearestCapitals : kOrderAttackNearestFighters);
        EXPECT_EQ(g.waypointOrder[1], kOrderGoHomeToo);
    }
}

TEST_F(GroupsTest, OrderKinds) {
    struct Case {
        int kind;
        int parameter;
        int state;        // after ChooseOrder
        int orderIndex;   // after ChooseOrder
    } cases[] = {
        {kOrderAttackNearestFighters, 0, kPilotGoToGroup, 0},
        {kOrderAttackGroup, 0, kPilotGoToGroup, 0},
        {kOrderGoToGroup, 0, kPilotGoToGroup, 0},
        {kOrderAttackNearestCapitals, 0, kPilotChoose, 1},  // no enemy capital ship: next order
        {kOrderWait, 3, kPilotWait, 1},
        {kOrderFlyToWaypoint, 0, kPilotGoToPoint, 1},
        {kOrderFlyToNavPoint, 1, kPilotRoute, 1},
        {kOrderMessage, 0, kPilotChoose, 1},
        {kOrderEndA, 0, kPilotWait, 0},       // ends the list: a home-less leader waits
        {kOrderEndB, 0, kPilotWait, 0},
        {kOrderGoHome, 0, kPilotWait, 0},
        {14, 0, kPilotWait, 0},
    };
    for (const Case& c : cases) {
        Scenery* scenery = MakeScenery({{10, 2}, {10, 1}});
        Group& g = scenery->groups[0];
        g.waypointCount = 2;
        g.waypointOrder[0] = c.kind;
        g.waypointOrder[1] = kOrderWait;  // never reached by the kinds that end the list
        g.waypoints[0] = {{1, 2, 3}, c.parameter, 1};
        g.waypoints[1].parameter = 99;
        scenery->messageCount = 1;
        Universe& u = Start(scenery);
        SimObject& ship = *g.ships[0];
        ship.aiState = kPilotChoose;
        ChooseOrder(u, ship, false);
        EXPECT_EQ(ship.aiState, c.state) << c.kind;
        EXPECT_EQ(ship.orderIndex, c.orderIndex) << c.kind;
        if (c.state == kPilotGoToGroup) {
            EXPECT_EQ(ship.orderTarget, 1) << c.kind;
        }
        if (c.kind == kOrderWait) {
            EXPECT_EQ(ship.aiTimer, 3000);
        }
        if (c.kind == kOrderFlyToWaypoint) {
            EXPECT_EQ(ship.destination, (Vec3{1, 2, 3}));
        }
        if (c.kind == kOrderFlyToNavPoint) {
            EXPECT_EQ(ship.routeEnd, 1);
        }
        if (c.state == kPilotWait && c.kind != kOrderWait) {
            EXPECT_EQ(ship.aiTimer, kWaitForever) << c.kind;
        }
    }
}

TEST_F(GroupsTest, DestructAndRemoveOrders) {
    Scenery* scenery = MakeScenery({{10, 2}});
    Group& g = scenery->groups[0];
    g.waypointCount = 2;
    g.waypointOrder[0] = kOrderSelfDestruct;
    g.waypointOrder[1] = kOrderRemove;
    Universe& u = Start(scenery);
    SimObject& ship = *g.ships[0];
    ChooseOrder(u, ship, false);
    EXPECT_EQ(ship.command, kCommandDestroyed);
    ChooseOrder(u, ship, false);
    EXPECT_EQ(ship.state, kSlotFree);
    EXPECT_EQ(g.ships[0], nullptr);
}

TEST_F(GroupsTest, ExhaustedListsAndGoingHome) {
    // Fighters 0 (side 0), a carrier of side 0 with an approach point, a capital ship of side 1.
    Scenery* scenery = MakeScenery({{10, 2}, {15, 1}, {15, 1}});
    scenery->groups[1].side = 0;
    scenery->groups[0].homeGroup = -1;
    Universe& u = Start(scenery);
    Group& fighters = scenery->groups[0];
    SimObject& leader = *fighters.ships[0];
    SimObject& wingman = *fighters.ships[1];

    // No carrier with an approach point: the leader waits, the wingman rejoins.
    GoHome(u, leader);
    EXPECT_EQ(leader.aiState, kPilotWait);
    EXPECT_EQ(leader.aiTimer, kWaitForever);
    EXPECT_EQ(leader.throttle, 0);
    GoHome(u, wingman);
    EXPECT_EQ(wingman.aiState, kPilotFormation);
    // The player's own ship, leading, is left alone.
    u.player = &leader;
    leader.aiState = kPilotChoose;
    GoHome(u, leader);
    EXPECT_EQ(leader.aiState, kPilotChoose);
    u.player = nullptr;

    LoadedObjectType(15)->mounts.push_back({2, {0, 0, 100}});
    ClearVoices();
    GoHome(u, wingman);
    EXPECT_EQ(wingman.aiState, kPilotApproach);
    EXPECT_EQ(wingman.target, scenery->groups[1].ships[0]);  // the one of the same side
    EXPECT_EQ(wingman.orderKind, 6);
    EXPECT_EQ(Voices(), (std::vector<int>{18, 13, 14}));

    // A capital ship with an exhausted list waits for ever; sent home it jumps out.
    SimObject& capital = *scenery->groups[2].ships[0];
    ChooseOrder(u, capital, true);
    EXPECT_EQ(capital.aiState, kPilotWait);
    EXPECT_EQ(capital.aiTimer, kWaitForever);
    GoHome(u, capital);
    EXPECT_EQ(capital.aiState, kPilotJumping);
    EXPECT_EQ(capital.throttle, kMotionJumpOut);
}

TEST_F(GroupsTest, RadioOrdersTakenUpWhenChoosing) {
    struct Case {
        int code;
        int state;
        int codeAfter;
    } cases[] = {
        {kRadioAttackMyTarget, kPilotAttack, kRadioAttackMyTarget},
        {kRadioJoinFormation, kPilotFormation, 0},
        {kRadioGoHome, kPilotFormation, 0},  // home-less wingman
        {kRadioContinue, kPilotChoose, 0},
        {kRadioWait, kPilotWait, kRadioWait},
        {kRadioGoToMyTarget, kPilotGoToPoint, kRadioGoToMyTarget},
        {kRadioAttackGroup, kPilotAttack, 0},
        {kRadioFollowRoute, kPilotRoute, kRadioFollowRoute},
        {kRadioFreeCombat, kPilotAttack, kRadioFreeCombat},
    };
    for (const Case& c : cases) {
        Scenery* scenery = MakeScenery({{10, 2}, {10, 2}});
        scenery->groups[0].navPointCount = 1;
        Universe& u = Start(scenery);
        SimObject& wingman = *scenery->groups[0].ships[1];
        SimObject& enemy = *scenery->groups[1].ships[1];
        wingman.orderCode = c.code;
        wingman.radioTarget = enemy.groupRef;
        wingman.orderTarget = -1;
        wingman.aiState = kPilotChoose;
        ChooseOrder(u, wingman, false);
        EXPECT_EQ(wingman.aiState, c.state) << c.code;
        EXPECT_EQ(wingman.orderCode, c.codeAfter) << c.code;
        if (c.code == kRadioAttackMyTarget || c.code == kRadioGoToMyTarget) {
            EXPECT_EQ(wingman.target, &enemy);
        }
        if (c.code == kRadioAttackGroup) {
            EXPECT_EQ(wingman.orderTarget, 1);
        }
    }
}

// Computer pilots keep a radio order until they take it up (an event's order would be lost
// otherwise), so an order that cannot go on ends itself rather than being asked for again on
// every tick: a route without points, no enemy fighter left.
TEST_F(GroupsTest, RadioOrdersEndWhenNothingIsLeftToDo) {
    Scenery* scenery = MakeScenery({{10, 2}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[1];
    for (int code : {kRadioAttackMyTarget, kRadioGoToMyTarget, kRadioAttackGroup, kRadioFollowRoute, kRadioFreeCombat}) {
        ship.orderCode = code;
        ship.radioTarget = 0x00050000u;  // ship 5 of group 0 does not exist
        ship.aiState = kPilotChoose;
        ChooseOrder(u, ship, false);
        EXPECT_EQ(ship.orderCode, 0) << code;
    }
}

TEST_F(GroupsTest, RepliesNameTheShipAndPlayInTurn) {
    Scenery* scenery = MakeScenery({{10, 3}});
    Universe& u = Start(scenery);
    RadioReply(u, *scenery->groups[0].ships[2], kRadioWait);
    EXPECT_EQ(Voices(), (std::vector<int>{19, 13, 15}));
    EXPECT_EQ(FirstMessage(), 916);
    EXPECT_EQ(u.messageQueue[u.messageRead].filter, 0x00020000);
    // The ring holds 15 waiting messages: the 16th is dropped.
    for (int i = 0; i < 20; ++i) RadioReply(u, *scenery->groups[0].ships[1], kRadioJoinFormation);
    EXPECT_EQ((u.messageWrite - u.messageRead + kMessageRingSize) % kMessageRingSize, 15);
}

TEST_F(GroupsTest, RadioQueueKeepsTheFirstFour) {
    Scenery* scenery = MakeScenery({{10, 2}});
    Universe& u = Start(scenery);
    SimObject& ship = *scenery->groups[0].ships[0];
    for (int code = 1; code <= 6; ++code) QueueRadio(u, ship, code, code % 2 == 0);
    EXPECT_EQ(ship.radioCount, 4);
    EXPECT_EQ(ship.radioQueue[3].code, 4);
    EXPECT_EQ(ship.radioQueue[3].toAll, 1);
    EXPECT_EQ(ship.radioQueue[0].sender, ship.groupRef);
    DispatchRadio(u);
    EXPECT_EQ(ship.radioCount, 0);
}

TEST_F(GroupsTest, GroupOfOneAndWingmenCannotCommand) {
    Scenery* scenery = MakeScenery({{10, 1}, {10, 3}, {10, 1}});
    Universe& u = Start(scenery);
    SimObject& alone = *scenery->groups[0].ships[0];
    alone.target = scenery->groups[2].ships[0];
    EXPECT_FALSE(ExecuteRadioOrder(u, alone, kRadioAttackMyTarget, true));
    EXPECT_EQ(alone.orderCode, 0);

    SimObject& wingman = *scenery->groups[1].ships[1];
    u.views[0].followed = &wingman;
    wingman.target = scenery->groups[2].ships[0];
    EXPECT_FALSE(ExecuteRadioOrder(u, wingman, kRadioAttackMyTarget, false));
    EXPECT_EQ(Voices(), (std::vector<int>{30}));
    EXPECT_EQ(scenery->groups[1].ships[2]->orderCode, 0);
}

TEST_F(GroupsTest, LeaderHandsOrdersOutFromTheCursor) {
    Scenery* scenery = MakeScenery({{10, 4}, {10, 1}});
    Universe& u = Start(scenery);
    Group& g = scenery->groups[0];
    SimObject& leader = *g.ships[0];
    SimObject& enemy = *scenery->groups[1].ships[0];
    leader.target = &enemy;
    // Ship 3 nearest the enemy, ship 1 farthest.
    g.ships[1]->pos = {enemy.pos.x + 9000, 0, enemy.pos.z};
    g.ships[2]->pos = {enemy.pos.x + 5000, 0, enemy.pos.z};
    g.ships[3]->pos = {enemy.pos.x + 1000, 0, enemy.pos.z};
    EXPECT_TRUE(ExecuteRadioOrder(u, leader, kRadioAttackMyTarget, false));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(g.ships[i]->orderCode, kRadioAttackMyTarget) << i;  // each nearer than all before
        EXPECT_EQ(g.ships[i]->radioTarget, enemy.groupRef);
        EXPECT_EQ(g.ships[i]->target, &enemy);
    }
    EXPECT_EQ(u.mission.groups[0].wingmanCursor, 1);
    EXPECT_EQ(leader.orderCode, 0);

    for (int i = 1; i <= 3; ++i) g.ships[i]->orderCode = 0;
    EXPECT_TRUE(ExecuteRadioOrder(u, leader, kRadioGoToMyTarget, false));
    EXPECT_EQ(u.mission.groups[0].wingmanCursor, 2);  // ship 2 was first this time; ship 3 nearer too
    EXPECT_EQ(g.ships[1]->orderCode, 0);
    EXPECT_EQ(g.ships[3]->orderCode, kRadioGoToMyTarget);
    ExecuteRadioOrder(u, leader, kRadioGoToMyTarget, false);
    EXPECT_EQ(u.mission.groups[0].wingmanCursor, 3);
    ExecuteRadioOrder(u, leader, kRadioGoToMyTarget, false);
    EXPECT_EQ(u.mission.groups[0].wingmanCursor, 3);  // ship 0 after the cursor is the leader himself: no step

    // To all: every ship, the commander too, with the target's group as order target.
    EXPECT_TRUE(ExecuteRadioOrder(u, leader, kRadioAttackGroup, true));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.ships[i]->orderTarget, 1) << i;
    EXPECT_EQ(leader.orderCode, kRadioAttackGroup);
}

// Where a leader's orders land. The commander is never handed his own order (nearer to the
// target than his wingmen, he would take it from them), and an order to all names the
// target's group by its index, whichever ship of it is the target.
TEST_F(GroupsTest, OrdersReachTheWingmenAndNameTheTargetsGroup) {
    struct Case {
        int32_t cursor;
        bool toAll;
        int32_t code;
        int32_t wingmenCode, leaderCode, orderTarget;
    };
    const Case cases[] = {
        {2, false, kRadioAttackMyTarget, kRadioAttackMyTarget, 0, -1},  // leader visited first
        {0, false, kRadioAttackMyTarget, kRadioAttackMyTarget, 0, -1},  // leader visited last
        {1, true, kRadioAttackGroup, kRadioAttackGroup, kRadioAttackGroup, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        Scenery* scenery = MakeScenery({{10, 3}, {10, 2}});
        Universe& u = Start(scenery);
        Group& g = scenery->groups[0];
        SimObject& leader = *g.ships[0];
        SimObject& enemy = *scenery->groups[1].ships[1];  // not its group's ship 0
        leader.target = &enemy;
        leader.pos = foundation::Add3(enemy.pos, {100, 0, 0});
        g.ships[1]->pos = foundation::Add3(enemy.pos, {5000, 0, 0});
        g.ships[2]->pos = foundation::Add3(enemy.pos, {9000, 0, 0});
        for (int i = 0; i < 3; ++i) g.ships[i]->orderTarget = -1;
        u.mission.groups[0].wingmanCursor = c.cursor;
        EXPECT_TRUE(ExecuteRadioOrder(u, leader, c.code, c.toAll));
        EXPECT_EQ(leader.orderCode, c.leaderCode);
        EXPECT_EQ(g.ships[1]->orderCode, c.wingmenCode);
        EXPECT_EQ(g.ships[1]->target, &enemy);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g.ships[i]->orderTarget, c.orderTarget) << i;
    }
}

TEST_F(GroupsTest, RoutePointsRaiseTheirEventAndMoveOn) {
    Scenery* scenery = MakeScenery({{10, 1}});
    Group& g = scenery->groups[0];
    g.navPointCount = 2;
    g.navPoints[0] = {g.position.x + 500, 0, g.position.z};
    g.navPoints[1] = {g.position.x + 50000, 0, g.position.z};
    scenery->eventCount = 1;
    scenery->events[0] = {kEventRoutePoint, 0, 0, 5, 0, 3, 0};  // sets variable 3
    Universe& u = Start(scenery);
    SimObject& ship = *g.ships[0];
    CheckRoutePoint(u, ship);
    EXPECT_EQ(ship.routeIndex, 1);
    EXPECT_EQ(u.missionVars[3], 1);
    CheckRoutePoint(u, ship);
    EXPECT_EQ(ship.routeIndex, 1);  // the next point is far
}

}  // namespace
}  // namespace sim::test
