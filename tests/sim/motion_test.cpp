// Flight model and motion: speed ramps, rotations, orthonormalisation, the per-class
// steps, bolts, class-5 lifetimes, hyperspace jumps and the inside test.
#include <gtest/gtest.h>

#include "assets/object_params.h"
#include "combat_fixture.h"
#include "platform/random.h"
#include "sim/input.h"

namespace sim::test {
namespace {

using foundation::Vec3;

class MotionTest : public CombatTest {};

// Orientation is three rows of fixed-point axes with 32767 standing for 1.0: row 0, the nose,
// points along +x, row 1 along +y and row 2 along -z.
constexpr foundation::Mat3 kReset{{32767, 0, 0, 0, 32767, 0, 0, 0, -32767}};

// The speed starts at from in params[14]. firstStep is the signed change after one call, and
// after200 is the speed once 200 calls have been made.
struct RampCase {
    int32_t throttle, maxSpeed, from, dt, firstStep, after200;
};

TEST_F(MotionTest, FighterSpeedRampsUpSlowerThanItBrakes) {
    // The speed settles at (throttle * maxSpeed) >> 8, so throttle 255 of 1000 gives 996, not
    // 1000, and throttle 128 gives 500.
    const RampCase cases[] = {
        {255, 1000, 0, 70, 5, 996},     // (70 * 20) >> 8 per step up to 996
        {0, 1000, 996, 70, -16, 0},     // (70 * 60) >> 8 per step down
        {128, 1000, 0, 140, 10, 500},   // a bigger dt ramps faster, to 500
        {255, 1000, 990, 70, 5, 996},   // the last step is only what is left
    };
    for (const RampCase& c : cases) {
        SimObject* f = Make(kFighterRow);
        f->throttle = c.throttle;
        f->params[0] = c.maxSpeed;
        f->params[14] = c.from;
        u->frameTime = c.dt;
        FighterSpeed(u, f);
        // A rising speed may not pass its goal, so the expected first step is capped by the
        // distance left. For a falling speed that distance is negative, and the table's negative
        // step is used as it stands.
        EXPECT_EQ(f->params[14] - c.from, std::min(c.firstStep, c.after200 - c.from > 0 ? c.after200 - c.from : c.firstStep))
            << c.throttle << " from " << c.from;
        // The count starts at 1 because one call is already made. The first row needs all 200: 199
        // steps of 5 reach 995 and the last adds 1.
        for (int i = 1; i < 200; ++i) FighterSpeed(u, f);
        EXPECT_EQ(f->params[14], c.after200);
        RemoveObject(u, f);
    }
}

TEST_F(MotionTest, ZeroRotationRebuildsOnly) {
    SimObject* o = Make(kFighterRow);
    // Both derived matrices are cleared first, so the values expected below can only come from the
    // call, even though all its angles are zero.
    o->orientReversed = {};
    o->orientTransposed = {};
    RotateObject(o, 0, 0, 0);
    EXPECT_EQ(o->orient, kReset);
    // The reversed matrix holds the rows of orient in the order 2, 1, 0, which puts the nose axis
    // last.
    EXPECT_EQ(o->orientReversed, (foundation::Mat3{{0, 0, -32767, 0, 32767, 0, 32767, 0, 0}}));
    EXPECT_EQ(o->orientTransposed, foundation::MatTranspose(o->orientReversed));
}

TEST_F(MotionTest, RotationOrderIsPitchYawRoll) {
    // A quarter pitch then a quarter yaw differs from the yaw alone: the order is fixed.
    SimObject* a = Make(kFighterRow);
    SimObject* b = Make(kFighterRow);
    // The arguments are roll, pitch and yaw, with 32768 to a full turn, so 8192 is a quarter. The
    // second object takes the same two turns in the opposite order and must end up facing
    // elsewhere.
    RotateObject(a, 0, 8192, 8192);
    RotateObject(b, 0, 0, 8192);
    RotateObject(b, 0, 8192, 0);
    EXPECT_NE(a->orient, b->orient);
    EXPECT_EQ(a->turnAngles[1], 8192);
    EXPECT_EQ(a->turnAngles[2], 8192);
    // Pitch turns the nose toward row 1.
    SimObject* c = Make(kFighterRow);
    RotateObject(c, 0, 8192, 0);
    EXPECT_NEAR(c->orient.m[1], 32767, 8);
    EXPECT_NEAR(c->orient.m[0], 0, 8);
}

// Whatever turns an object, the world-to-model matrix and its transpose follow its
// orientation, and a fighter's turns compose as the three single-axis rotations do.
TEST_F(MotionTest, TurnsKeepTheDerivedMatricesInStep) {
    struct TurnCase {
        int row;
        int32_t roll, pitch, yaw;  // inputs
        int32_t deathPhase;
    };
    const TurnCase cases[] = {
        {kFighterRow, 127, -90, 40, 0},
        {kFighterRow, 0, 0, -127, 0},
        {kFighterRow, 0, 0, 0, 1},   // exploding: a spin and no inputs
        {1, 60, -127, 0, 0},          // a missile: roll and pitch only
    };
    // Rebuilds a copy from orient alone and compares. A motion step that changed orient without
    // refreshing the two derived matrices would differ here.
    auto expectDerived = [](const SimObject& o, const char* what) {
        SimObject rebuilt = o;
        RebuildDerived(&rebuilt);
        EXPECT_EQ(o.orientReversed, rebuilt.orientReversed) << what;
        EXPECT_EQ(o.orientTransposed, rebuilt.orientTransposed) << what;
    };
    u->frameTime = 70;
    for (const TurnCase& c : cases) {
        SimObject* o = Make(c.row);
        RotateObject(o, 1000, 2000, 3000);  // start from a turned frame
        o->rollInput = c.roll, o->pitchInput = c.pitch, o->yawInput = c.yaw;
        o->deathPhase = c.deathPhase;
        // The three rates differ, so a step that applied one axis's rate to another would give a
        // different orientation.
        o->params[3] = 300, o->params[4] = 200, o->params[5] = 100;  // the turn rates
        const SimObject before = *o;
        if (c.row == kFighterRow) {
            FighterMotion(u, o);
            SimObject single = before;
            // An exploding fighter gets an extra roll of 8 units per millisecond, 560 for this
            // frame of 70, applied before the ordinary turns.
            if (c.deathPhase == 1) RotateObject(&single, 70 * 8, 0, 0);
            const int32_t dt = u->frameTime;
            // Both shifts must happen in this order to match bit for bit. An input of 127 at rate
            // 300 gives 127 * 70 >> 3 = 1111, then 1111 * 300 >> 8 = 1301. Negative products round
            // downward: -90 * 70 >> 3 is -788.
            auto amount = [dt](int32_t input, int32_t rate) { return ((input * dt >> 3) * rate) >> 8; };
            const bool still = c.deathPhase == 1;
            RotateObject(&single, amount(still ? 0 : c.roll, single.params[assets::fighter::kRoll]), 0, 0);
            RotateObject(&single, 0, amount(still ? 0 : c.pitch, single.params[assets::fighter::kPitch]), 0);
            RotateObject(&single, 0, 0, amount(still ? 0 : c.yaw, single.params[assets::fighter::kYaw]));
            EXPECT_EQ(o->orient, single.orient) << c.roll << " " << c.pitch << " " << c.yaw;
        } else {
            // The missile needs flight time left, since one that runs out during its step is
            // marked destroyed.
            o->lifeLeft = 1000;
            MissileMotion(u, o);
            EXPECT_NE(o->orient, before.orient);
        }
        expectDerived(*o, "after the motion");
        Orthonormalize(o);
        expectDerived(*o, "after orthonormalising");
        RemoveObject(u, o);
    }
}

TEST_F(MotionTest, OrthonormalizeKeepsTheResetAxes) {
    // The unit length of the normalisation is 32766 (its root table ends there), so the
    // reset axes keep their directions at that length, and stay put from then on.
    SimObject* o = Make(kFighterRow);
    Orthonormalize(o);
    const foundation::Mat3 settled{{32766, 0, 0, 0, 32766, 0, 0, 0, -32766}};
    EXPECT_EQ(o->orient, settled);
    Orthonormalize(o);
    EXPECT_EQ(o->orient, settled);
    EXPECT_EQ(o->orientReversed, (foundation::Mat3{{0, 0, -32766, 0, 32766, 0, 32766, 0, 0}}));
}

TEST_F(MotionTest, OrthonormalizeRepairsDrift) {
    SimObject* o = Make(kFighterRow);
    for (int i = 0; i < 500; ++i) RotateObject(o, 333, 517, 129);
    // Adds an error much larger than the rounding of the 500 turns, in row 1 only, so row 0 can
    // serve as the reference for the checks below.
    o->orient.m[3] += 3000;  // row 1 knocked off square
    Orthonormalize(o);
    Vec3 r0{o->orient.m[0], o->orient.m[1], o->orient.m[2]};
    Vec3 r1{o->orient.m[3], o->orient.m[4], o->orient.m[5]};
    Vec3 r2{o->orient.m[6], o->orient.m[7], o->orient.m[8]};
    // Dot3 keeps the fixed-point scale: a unit row with itself gives about 32767 and perpendicular
    // rows give 0. A tolerance of 200 is about 0.6 percent in length, or a third of a degree in
    // angle.
    EXPECT_NEAR(foundation::Dot3(r0, r1), 0, 200);
    EXPECT_NEAR(foundation::Dot3(r0, r2), 0, 200);
    EXPECT_NEAR(foundation::Dot3(r0, r0), 32767, 200);
}

TEST_F(MotionTest, MoveForwardFollowsRowZero) {
    SimObject* o = Make(kFighterRow, {1000, 0, 0});
    u->frameTime = 64;
    MoveForward(u, o, 1024);
    // ((((256 * 32767) >> 8) * 64) >> 15) * 1024 >> 10 = 63
    EXPECT_EQ(o->pos, (Vec3{1063, 0, 0}));
    EXPECT_EQ(o->heading, (Vec3{32767, 0, 0}));
    // A motionScale of 256 is normal speed, so 512 doubles it. Truncation comes after the
    // doubling: (65534 * 64) >> 15 is 127, not twice 63.
    u->motionScale = 512;
    MoveForward(u, o, 1024);
    EXPECT_EQ(o->pos.x, 1063 + 127);
}

TEST_F(MotionTest, SpinningCapitalShipTurnsOnceIn8Seconds) {
    SimObject* s = Make(kCapitalRow, {500, 600, 700});
    s->params[25] = 1;
    s->params[0] = 500;
    int32_t ms = 0;
    // A full turn is 32768 units, so 8192 ms means 4 units per millisecond. The loop can overshoot
    // by part of a frame, hence the tolerance of 70 below.
    while (s->turnAngles[2] < 32768) {
        CapitalMotion(u, s);
        ms += u->frameTime;
    }
    EXPECT_NEAR(ms, 8192, 70);
    // The ship has a maximum speed but must neither move nor build up any speed in params[13]
    // while it spins.
    EXPECT_EQ(s->pos, (Vec3{500, 600, 700}));
    EXPECT_EQ(s->params[13], 0);
}

TEST_F(MotionTest, CapitalShipReachesADestinationAboveAndBeside) {
    SimObject* s = Make(kCapitalRow);
    s->params[0] = 4000;
    s->params[3] = 256;
    s->throttle = 1;
    // With throttle 1 these three inputs are not turn rates but the x, y and z of a destination,
    // which the step stores in savedPos.
    s->rollInput = 20000, s->pitchInput = 30000, s->yawInput = -25000;
    CapitalMotion(u, s);
    s->throttle = 2;  // keep the destination
    // The bound of 3000 steps ends the test if the ship circles without arriving. The check after
    // the loop uses the literal point, so a wrongly stored savedPos fails too.
    for (int i = 0; i < 3000 && !Near(s, s->savedPos, 128); ++i) {
        CapitalMotion(u, s);
        Orthonormalize(s);
    }
    EXPECT_TRUE(Near(s, (Vec3{20000, 30000, -25000}), 128));
}

// A capital ship's step moves along the heading it starts with; the turn toward its
// destination shows in the next step's travel.
TEST_F(MotionTest, CapitalShipMovesAlongTheHeadingItStartsWith) {
    SimObject* s = Make(kCapitalRow);
    // Starting at full speed gives the very first step a travel that can be measured.
    s->params[0] = s->params[13] = 4000;
    s->params[3] = 256;
    s->throttle = 1;
    s->rollInput = 0, s->pitchInput = 90000, s->yawInput = 0;  // above: the ship pitches up
    CapitalMotion(u, s);
    EXPECT_GT(s->pos.x, 0);
    EXPECT_EQ(s->pos.y, 0);  // the first step still along +x
    EXPECT_GT(s->orient.m[1], 0);
    CapitalMotion(u, s);
    EXPECT_GT(s->pos.y, 0);
}

// A jump's position is the single-precision sum from + delta * t^2, truncated once: far out,
// where a float holds only even numbers, it lands on one.
TEST_F(MotionTest, JumpPositionIsOneSinglePrecisionSum) {
    struct Case {
        int32_t from, to;
        float progress;
        int32_t at;
    };
    // Progress 1500 is the whole way, so 750 gives t = 1/2. In the second row exact integers would
    // give 16777217 + 250 = 16777467; the float sum starts from 16777216 and gives 16777466.
    const Case cases[] = {
        {100, 1100, 750.0f, 350},                  // t^2 = 1/4
        {16777217, 16778217, 750.0f, 16777466},   // 2^24 + 1 is held as 2^24
        {-16777217, -16776217, 750.0f, -16776966},
        {0, 1000, 1500.0f, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SimObject* s = Make(kCapitalRow);
        s->jumpFrom = {c.from, 0, 0};
        s->jumpTo = {c.to, 0, 0};
        s->jumpState = 1;
        s->jumpProgress = c.progress;
        // A frame time of zero keeps the call from advancing jumpProgress, so the position belongs
        // to exactly the progress in the table.
        u->frameTime = 0;
        AdvanceJump(u, s);
        EXPECT_EQ(s->pos.x, c.at);
        u->frameTime = 70;
        RemoveObject(u, s);
    }
}

TEST_F(MotionTest, CapitalShipStopModeHoldsStill) {
    SimObject* s = Make(kCapitalRow, {5, 6, 7});
    s->params[0] = 400;
    s->params[13] = 100;
    // Throttle 0 skips the movement without braking: the stored speed of 100 is left as it was.
    s->throttle = 0;
    CapitalMotion(u, s);
    EXPECT_EQ(s->pos, (Vec3{5, 6, 7}));
    EXPECT_EQ(s->params[13], 100);
}

TEST_F(MotionTest, BoltWaitsOneStepThenFlies) {
    SimObject* b = CreateObject(u, 0, 0, 0, -1);
    b->state = kSlotBolt;
    // A non-zero command marks a bolt that has yet to wait. The first step only clears it, without
    // moving the bolt or looking at its life, which is why a life of 0 survives that step.
    b->command = 9;
    b->lifeLeft = 0;
    BoltStep(u, b);
    EXPECT_EQ(b->state, kSlotBolt);
    EXPECT_EQ(b->pos, Vec3{});
    EXPECT_EQ(b->command, 0);
    BoltStep(u, b);
    EXPECT_EQ(b->state, kSlotFree);

    SimObject* c = CreateObject(u, 0, 0, 0, -1);
    c->state = kSlotBolt;
    c->lifeLeft = 100;
    BoltStep(u, c);
    EXPECT_EQ(c->pos, (Vec3{139, 0, 0}));  // ((70 * 2 * 256) >> 8) * 32767 >> 15
    EXPECT_EQ(c->lifeLeft, 30);
    // The life goes 100, 30, -40, so the slot must be free by the third step.
    BoltStep(u, c);
    BoltStep(u, c);
    EXPECT_EQ(c->state, kSlotFree);
}

TEST_F(MotionTest, ClassFiveLifetime) {
    struct Case {
        int32_t life;
        int stepsAlive;  // -1: never expires
    } cases[] = {{0, 0}, {-1, -1}, {70, 1}, {140, 2}, {141, 2}};
    // The steps survived are life / 70 rounded down: 140 and 141 both give 2, as a remainder of 1
    // does not buy another step. The value -1 is a marker and must not be counted down.
    for (const Case& c : cases) {
        SimObject* o = Make(kBuoyRow);
        o->params[7] = c.life;
        int steps = 0;
        // The cap of 100 steps is what ends the loop for the object that never expires.
        while (steps < 100 && o->state == kSlotLive) {
            OtherObjectStep(u, o);
            if (o->state == kSlotLive) ++steps;
        }
        if (c.stepsAlive < 0) {
            EXPECT_EQ(o->state, kSlotLive);
            EXPECT_EQ(o->params[7], -1);
            // Only the object that never expires is removed here; the step itself has already
            // freed the others.
            RemoveObject(u, o);
        } else {
            EXPECT_EQ(steps, c.stepsAlive) << c.life;
        }
    }
}

TEST_F(MotionTest, ClassFiveRandomSpinsAndWrapAround) {
    SimObject* o = Make(kBuoyRow, {900, -900, 0});
    // 32767 in a spin parameter asks for a random rate, which replaces the marker on the first
    // step.
    o->params[4] = o->params[5] = o->params[6] = 32767;
    o->params[7] = -1;
    o->params[13] = 500;
    u->views[0].cameraPos = {0, 0, 0};
    platform::Srand(kRandomSeed);
    int32_t expected[3];
    for (int32_t& e : expected) e = ((platform::Rand() - 16383) * 1024) / 32767;
    // Seeding again lets the step draw the same three numbers. This holds only while it fills
    // params 4, 5 and 6 in that order and draws nothing before them.
    platform::Srand(kRandomSeed);
    OtherObjectStep(u, o);
    EXPECT_EQ(o->params[4], expected[0]);
    EXPECT_EQ(o->params[5], expected[1]);
    EXPECT_EQ(o->params[6], expected[2]);
    // The object is kept within 500 of the camera on each axis by moving it a whole box width: 900
    // - 1000 = -100, and -900 + 1000 = 100.
    EXPECT_EQ(o->pos, (Vec3{-100, 100, 0}));
}

TEST_F(MotionTest, JumpInTakes12SecondsAndEndsAtItsPoint) {
    Scenery* scenery = MakeScenery({{kCapitalRow, 1}});
    CountRaises(*scenery, 9, 0xFFFF0000u, 0);
    StartUniverse(u, scenery);
    SimObject* s = scenery->groups[0].ships[0];
    Vec3 arrival = s->pos;
    StartJumpIn(s);
    // The ship starts five nose vectors behind its arrival point, 5 * 32767 = 163835 units back.
    EXPECT_EQ(s->pos, foundation::Sub3(arrival, {5 * s->orient.m[0], 5 * s->orient.m[1], 5 * s->orient.m[2]}));
    int steps = 0;
    u->frameTime = 70;
    while (s->jumpState != 0 && steps < 1000) {
        AdvanceJump(u, s);
        ++steps;
    }
    // The division is in integers: 70 / 8 is 8, so 187 steps cover 1496 and the 188th finishes.
    // The nominal 1500 * 8 ms is 12 seconds, but at this frame time the jump takes 188 * 70 =
    // 13160 ms.
    EXPECT_EQ(steps, 188);  // 1500 / (70 / 8), the last step past 0
    EXPECT_EQ(s->pos, arrival);
    EXPECT_EQ(u->missionVars[0], 1);  // the group has arrived, once
}

TEST_F(MotionTest, JumpOutLeavesTheMission) {
    Scenery* scenery = MakeScenery({{kCapitalRow, 1}});
    CountRaises(*scenery, 2, 0xFFFF0000u, 0);
    StartUniverse(u, scenery);
    SimObject* s = scenery->groups[0].ships[0];
    u->frameTime = 70;
    // Throttle 6 orders the jump. The motion step only sets it up, recording jumpFrom and state
    // -1, and AdvanceJump then does the travelling.
    s->throttle = 6;
    CapitalMotion(u, s);
    EXPECT_EQ(s->jumpState, -1);
    Vec3 from = s->jumpFrom;
    for (int i = 0; i < 100; ++i) AdvanceJump(u, s);
    EXPECT_GT(s->pos.x, from.x);
    // The loop must watch the state, because completing the jump frees the slot. The ship then
    // counts as having left, not as destroyed, and its group's pointer to it is cleared.
    for (int i = 0; i < 200 && s->state == kSlotLive; ++i) AdvanceJump(u, s);
    EXPECT_EQ(s->state, kSlotFree);
    EXPECT_EQ(scenery->groups[0].ships[0], nullptr);
    EXPECT_EQ(u->mission.groups[0].shipOutcome[0], kShipLeft);
    EXPECT_EQ(u->mission.groups[0].gone, 1);
    EXPECT_EQ(u->missionVars[0], 1);  // the group is gone
}

// A cube of side 100 about the origin, as six flat facets with stored outward normals.
struct Cube {
    // The facets point into this array, so a copied Cube would still refer to the vertices of the
    // one it was copied from.
    Vec3 v[6][4];
    ShapeFacet facets[6];
    explicit Cube(bool storedNormals) {
        const int h = 50;
        // Corners are ordered so that the cross product of the first two edges points outward: for
        // +z, +x crossed with +y. Without stored normals this order is all that tells a facet's
        // outer side.
        Vec3 quads[6][4] = {
            {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},      // +z
            {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}},  // -z
            {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}},      // +x
            {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}},  // -x
            {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}},      // +y
            {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},  // -y
        };
        Vec3 normals[6] = {{0, 0, 127}, {0, 0, -127}, {127, 0, 0}, {-127, 0, 0}, {0, 127, 0}, {0, -127, 0}};
        for (int f = 0; f < 6; ++f) {
            for (int i = 0; i < 4; ++i) v[f][i] = quads[f][i];
            facets[f].kind = 0;
            facets[f].vertexCount = 4;
            facets[f].vertices = v[f];
            facets[f].normal = storedNormals ? normals[f] : Vec3{};
            facets[f].centre = quads[f][0];
        }
    }
};

TEST_F(MotionTest, PointInsideMeshCountsCrossings) {
    struct Case {
        Vec3 p;
        int32_t inside;
    } cases[] = {{{0, 0, 0}, 1}, {{10, -20, 30}, 1}, {{0, 0, 80}, 0}, {{70, 0, 0}, 0}, {{0, -60, 0}, 0}};
    for (bool stored : {true, false}) {
        Cube cube(stored);
        for (const Case& c : cases) {
            MeshCrossings counts;
            EXPECT_EQ(PointInsideFacets(cube.facets, 6, 0, c.p.x, c.p.y, c.p.z, 1, &counts), c.inside)
                << c.p.x << "," << c.p.y << "," << c.p.z << " stored " << stored;
            // A line through a point inside a convex shape leaves it once in each direction, hence
            // one crossing in front and one behind.
            if (c.inside) {
                EXPECT_EQ(counts.inFront, 1);
                EXPECT_EQ(counts.behind, 1);
            }
        }
    }
    // With an applied shift the point is scaled up to the model's coordinates.
    Cube cube(true);
    // The shift multiplies by 4: 10 becomes 40, inside the half side of 50, while 14 becomes 56
    // and falls outside.
    EXPECT_EQ(PointInsideFacets(cube.facets, 6, 2, 10, 10, 10, 1), 1);
    EXPECT_EQ(PointInsideFacets(cube.facets, 6, 2, 14, 0, 0, 1), 0);
}

TEST_F(MotionTest, PointInsideWithoutAModelIsABox) {
    SimObject* o = Make(kFighterRow, {1000, 0, 0});
    o->model = nullptr;
    // The point is already in local coordinates, so the object's own position at 1000 does not
    // matter. The limit is exclusive: 419 is inside and 420 is not.
    EXPECT_EQ(PointInside(*o, {419, -419, 0}, 420), 1);
    EXPECT_EQ(PointInside(*o, {420, 0, 0}, 420), 0);
    // The local point is 8 times the offset, shifted down by the scale shift (2 here).
    EXPECT_EQ(LocalPoint(*o, {1100, 0, 0}), (Vec3{0, 0, 199}));  // 200 * 32767 >> 15
}

TEST_F(MotionTest, NearUsesTheClassMargin) {
    SimObject* f = Make(kFighterRow);
    SimObject* s = Make(kCapitalRow);
    // The class adds 32 for a fighter and 1024 for a capital ship to the given distance, and the
    // sum is exclusive: 100 + 32 = 132 and 100 + 1024 = 1124 already fail.
    EXPECT_TRUE(Near(f, {131, 0, 0}, 100));
    EXPECT_FALSE(Near(f, {132, 0, 0}, 100));
    EXPECT_TRUE(Near(s, {0, -1123, 0}, 100));
    EXPECT_FALSE(Near(s, {0, 0, 1124}, 100));
    EXPECT_FALSE(Near(nullptr, {}, 100));
}

TEST_F(MotionTest, MissileSpendsItsFlightTime) {
    SimObject* target = Make(kFighterRow, {0, 0, 90000});
    SimObject* m = Make(1);
    m->target = target;
    // The count is set by hand because no launch happens here. Destroying the missile has to give
    // it back, or the target would go on counting a missile that is gone.
    target->incomingMissiles = 1;
    m->lifeLeft = 100;
    m->params[6] = 2000;
    MissileMotion(u, m);
    EXPECT_EQ(m->command, 0);
    EXPECT_GT(m->pos.x, 0);
    // The first step left 30 of the 100, less than a frame. Running out only sets the command;
    // AdvanceDestruction does the removal.
    MissileMotion(u, m);
    EXPECT_EQ(m->command, kCommandDestroyed);
    AdvanceDestruction(u, m);
    EXPECT_EQ(target->incomingMissiles, 0);
    EXPECT_EQ(m->state, kSlotFree);  // spent: straight to phase 6 and removed
}

// The observer's step: keys 1 ... 5 set its throttle while a person flies it (a film carries
// the throttle instead); its strike command, which key E gives and a film repeats, destroys
// its target.
TEST_F(MotionTest, ObserverKeysAndStrike) {
    struct Case {
        int32_t controller;
        int digit;
        int32_t command;
        int32_t throttle;
        bool targetDestroyed;
    };
    const Case cases[] = {
        {kControlPlayer, 1, 0, 128, false},   {kControlKeyboard, 3, 0, 32, false},
        {kControlStylus, 5, 0, 8, false},     {kControlFilm, 2, 0, 100, false},
        {kControlPlayer, 0, 0, 100, false},   {kControlPlayer, 0, kCommandStrikeTarget, 100, true},
        {kControlFilm, 0, kCommandStrikeTarget, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller * 100 + c.digit);
        SimObject* target = Make(kFighterRow, {0, 0, 5000});
        SimObject* observer = Make(37);
        observer->params[0] = 1;
        observer->controller = c.controller;
        // 100 is a throttle that none of the tested digit keys gives, so an unchanged value shows
        // that the key was ignored.
        observer->throttle = 100;
        observer->target = target;
        observer->command = c.command;
        if (c.digit) SetSnapshotKey(*u, KeyDigit(c.digit), true);
        OtherObjectStep(u, observer);
        // The key is released again so that the next row does not see it held.
        if (c.digit) SetSnapshotKey(*u, KeyDigit(c.digit), false);
        EXPECT_EQ(observer->throttle, c.throttle);
        // A strike only marks the target through its command, so the target still exists and is
        // removed below.
        EXPECT_EQ(target->command == kCommandDestroyed, c.targetDestroyed);
        RemoveObject(u, observer);
        RemoveObject(u, target);
    }
}

TEST_F(MotionTest, PausedObserverFliesButDoesNotStrike) {
    SimObject* target = Make(kFighterRow, {0, 0, 5000});
    SimObject* observer = Make(37);
    observer->params[0] = 1;
    observer->target = target;
    observer->command = kCommandStrikeTarget;
    // ObserverStep alone leaves the strike command without effect; the strike is carried out in
    // OtherObjectStep, which the previous test calls.
    ObserverStep(u, observer);  // as the paused tick runs it
    EXPECT_EQ(target->command, 0);
}

TEST_F(MotionTest, PlanetSpinsPerStep) {
    SimObject* p = Make(kPlanetRow);
    p->params[14] = 30;
    // Each step adds params[14] to the yaw angle as it stands: 10 * 30 = 300.
    for (int i = 0; i < 10; ++i) PlanetStep(u, p);
    EXPECT_EQ(p->turnAngles[2], 300);
}

}  // namespace
}  // namespace sim::test
