#include <cstdlib>

#include "sim/cameras.h"
#include "sim/film.h"
#include "sim_fixture.h"

namespace sim::test {
namespace {

using foundation::Vec3;

class CameraTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ship = CreateObject(universe.get(), 1000, 2000, 3000, 10);
        other = CreateObject(universe.get(), 1000, 2000, 8000, 11);
        universe->frameTime = 70;
        view = &universe->views[0];
        view->followed = ship;
    }
    // The ship's rows, row 0 forward: a rotation of the reset orientation about its forward axis.
    void Roll(int32_t c, int32_t s) {
        ship->orient = {{32767, 0, 0, 0, c, s, 0, s, -c}};
        RebuildDerived(ship);
    }
    SimObject* ship = nullptr;
    SimObject* other = nullptr;
    View* view = nullptr;
};

bool Near(Vec3 a, Vec3 b, int32_t tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

TEST(CameraAngles, DirectionAnglesOfTheMainDirections) {
    foundation::BuildMathTables();
    struct Case {
        Vec3 v;
        int32_t pitch, heading;
    };
    for (Case c : {Case{{0, 0, 32767}, 0, 0}, Case{{32767, 0, 0}, 0, 8191}, Case{{0, 0, -32767}, 0, 16384},
                   Case{{0, 32767, 0}, 8191, 0}, Case{{0, -32767, 0}, -8191, 0}}) {
        int32_t pitch = 0, heading = 0;
        DirectionAngles(c.v, &pitch, &heading);
        // The arc-cosine table's last entry is 81: a quarter turn comes out as 8110.
        EXPECT_NEAR(pitch, c.pitch, 82) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_NEAR(heading, c.heading, 82) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
}

TEST_F(CameraTest, LookingBackTurnsOverSeveralTicks) {
    view->cameraMode = kCameraCockpit;
    view->orbit = view->smoothedOrbit = {0, 0, 32767};
    UpdateCameras(*universe);
    view->orbit = {0, 0, -32767};  // F2: exactly opposite once both are normalised
    UpdateCameras(*universe);
    Vec3 first = view->smoothedOrbit;
    EXPECT_GT(first.z, 0);        // not turned at once
    EXPECT_GT(first.y, 0);        // the nudge: exactly opposite vectors would never turn
    int ticks = 1;
    while (view->smoothedOrbit.z > -32000 && ticks < 100) {
        UpdateCameras(*universe);
        ++ticks;
    }
    EXPECT_GT(ticks, 5);
    EXPECT_LT(ticks, 40);
    EXPECT_EQ(view->inCockpit, 1);
}

TEST_F(CameraTest, LookingDownStopsAt1280) {
    view->cameraMode = kCameraCockpit;
    view->orbit = view->smoothedOrbit = {0, -32767, 0};
    UpdateCameras(*universe);
    EXPECT_EQ(view->lookAngles[0], kLookPitchMin);
    View up = *view;
    up.lookAngles[0] = 40000;
    ClampLookPitch(up);
    EXPECT_EQ(up.lookAngles[0], kLookPitchMax);
}

TEST_F(CameraTest, PadlockWithoutATargetIsTheForwardCockpitView) {
    view->cameraMode = kCameraPadlock;
    view->orbit = {32767, 0, 0};
    view->smoothedOrbit = {0, 0, 32767};
    UpdateCameras(*universe);
    EXPECT_TRUE(Near(view->orbit, {0, 0, 32767}, 2));
    EXPECT_EQ(view->inCockpit, 1);
    EXPECT_TRUE(Near(view->forward, {32767, 0, 0}, 40));
    // With a target it keeps it in sight, and drops it when it fades away.
    ship->target = other;
    view->lookTarget = other;
    UpdateCameras(*universe);
    EXPECT_EQ(view->lookTarget, other);
    // The target lies along +z of the world, the ship's right is -z: it is to the left.
    EXPECT_LT(view->orbit.x, -32000);
    other->deathPhase = 5;
    UpdateCameras(*universe);
    EXPECT_EQ(view->lookTarget, nullptr);
}

TEST_F(CameraTest, MountCamerasCycle) {
    // Without camera mounts: the six built-in points in turn.
    for (int i = 0; i < 7; ++i) {
        NextMountCamera(*universe, *view);
        EXPECT_EQ(view->cameraMode, kCameraMount);
        EXPECT_EQ(view->mountCamPos, kBuiltInCameraPoints[i % 6].pos) << i;
        EXPECT_EQ(view->mountCamLook, kBuiltInCameraPoints[i % 6].look);
        View rebuilt = *view;
        rebuilt.mountCamPos = rebuilt.mountCamLook = {};
        MountCameraFromCursor(rebuilt);  // what a film's view record brings back
        EXPECT_EQ(rebuilt.mountCamPos, view->mountCamPos);
    }
    // Two camera mounts among others: they alternate, each looking at the mount after it.
    other->mountCursor = 0;
    other->type->mounts = {{0, {0, 5, 10}}, {6, {1, 1, 1}}, {4, {2, 2, 2}}, {6, {3, 3, 3}}, {5, {4, 4, 4}}};
    view->followed = other;
    std::vector<Vec3> seen, looks;
    for (int i = 0; i < 4; ++i) {
        NextMountCamera(*universe, *view);
        seen.push_back(view->mountCamPos);
        looks.push_back(view->mountCamLook);
    }
    EXPECT_EQ(seen, (std::vector<Vec3>{{1, 1, 1}, {3, 3, 3}, {1, 1, 1}, {3, 3, 3}}));
    EXPECT_EQ(looks, (std::vector<Vec3>{{2, 2, 2}, {4, 4, 4}, {2, 2, 2}, {4, 4, 4}}));
    UpdateCameras(*universe);
    EXPECT_NE(view->cameraPos, other->pos);
    other->type->mounts.clear();
}

TEST_F(CameraTest, ChaseCameraRollsWithTheShipOnlyInShipAxes) {
    Roll(0, 32767);  // rolled a quarter turn: the ship's up is the world's +z
    view->orbit = {0, 0, 32767};
    view->cameraMode = kCameraChaseShip;
    UpdateCameras(*universe);
    EXPECT_TRUE(Near(view->up, {0, 0, 32767}, 300));
    EXPECT_LT(view->cameraPos.x, ship->pos.x);  // behind the ship along its forward axis
    view->cameraMode = kCameraChaseWorld;
    UpdateCameras(*universe);
    EXPECT_TRUE(Near(view->up, {0, 32767, 0}, 300));
}

TEST_F(CameraTest, FlyByCameraGivesWayToTheChaseWhenLeftBehind) {
    auto recorder = [this] { return RecordedFilm(*universe).size(); };
    StartUniverse(universe.get(), MakeScenery({{10, 1}}));
    SimObject* f = universe->views[0].followed;
    ASSERT_NE(f, nullptr);
    view->cameraMode = kCameraFlyBy;
    view->cameraPos = f->pos;
    view->cameraPos.x += 16000;
    UpdateCameras(*universe);
    EXPECT_EQ(view->cameraMode, kCameraFlyBy);  // within 16384 + 32
    EXPECT_TRUE(Near(view->forward, {-32767, 0, 0}, 600));  // looking at the ship (to a degree)
    size_t before = recorder();
    view->cameraPos.x += 500;
    UpdateCameras(*universe);
    EXPECT_EQ(view->cameraMode, kCameraChaseShip);
    EXPECT_EQ(recorder(), before + 2 + kFilmViewPayload + 4);  // the change went to the film
}

TEST_F(CameraTest, MissileCameraFallsBackToTheCockpit) {
    view->cameraMode = kCameraMissile;
    UpdateCameras(*universe);
    EXPECT_EQ(view->cameraMode, kCameraCockpit);
    SimObject* missile = CreateObject(universe.get(), 1000, 2000, 3500, 1);
    ship->lastMissile = missile;
    view->cameraMode = kCameraMissile;
    view->chaseDistance = 200;
    UpdateCameras(*universe);
    EXPECT_EQ(view->cameraMode, kCameraMissile);
    EXPECT_EQ(view->inCockpit, 0);
    EXPECT_LT(view->cameraPos.x, missile->pos.x);  // behind it ...
    EXPECT_GT(view->cameraPos.y, missile->pos.y);  // ... and above its line
}

TEST_F(CameraTest, WithoutAFollowedObjectTheCameraStays) {
    view->followed = nullptr;
    view->cameraPos = {5, 6, 7};
    for (int32_t mode : {2, 3, 4, 5, 6, 8}) {
        view->cameraMode = mode;
        UpdateCameras(*universe);
        EXPECT_EQ(view->cameraPos, (Vec3{5, 6, 7})) << mode;
    }
}

}  // namespace
}  // namespace sim::test
