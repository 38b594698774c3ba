// The view's basis and rotation, and placing objects relative to the camera.
#include <gtest/gtest.h>

#include <climits>

#include "foundation/engine.h"
#include "render/camera.h"

namespace {

using namespace render;
using foundation::Vec3;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::BuildMathTables();
        ViewInit(view);
        foundation::gEngine.zoomShift = 2;
    }
    View view;
};

TEST_F(CameraTest, InitialBasisLooksDownTheWorldX) {
    EXPECT_EQ(view.zoom, 320);
    EXPECT_EQ(view.forward, (Vec3{32767, 0, 0}));
    EXPECT_EQ(view.right, (Vec3{0, 0, -32767}));
    // 32767 stands for 1.0 in these matrices, a shade less than 32768, so 1000 comes out as 1000 x
    // 32767 / 32768 = 999.97, cut to 999.
    Vec3 ahead = foundation::MatVec(view.worldToCamera, {1000, 0, 0});
    EXPECT_EQ(ahead, (Vec3{0, 0, 999}));
    EXPECT_EQ(view.cameraToWorld, foundation::MatTranspose(view.worldToCamera));
}

TEST_F(CameraTest, RotationTurnsTheBasisAndSumsTheAngles) {
    ViewRotate(view, 0, 8192, 0);  // a quarter pitch: forward becomes up
    EXPECT_NEAR(view.forward.y, 32767, 2);
    EXPECT_NEAR(view.up.x, -32767, 2);
    ViewRotate(view, 100, 0, -50);
    EXPECT_EQ(view.angleSum[0], 100);
    EXPECT_EQ(view.angleSum[1], 8192);
    EXPECT_EQ(view.angleSum[2], -50);
    // Puts both the basis and the sums back, so the quarter turn below starts from the first basis
    // and not from a pitched one.
    ViewReset(view);
    EXPECT_EQ(view.forward, (Vec3{32767, 0, 0}));
    EXPECT_EQ(view.angleSum[1], 0);
    ViewRotate(view, 0, 0, 8192);  // a quarter turn: forward becomes right
    EXPECT_NEAR(view.forward.z, -32767, 2);
}

// The expected shifts fit 4 + halvings - exponent, kept within 0 to 4. With five halvings,
// exponent 7 gives 2; exponent 0 gives 9, so t is shifted back up by the surplus 5; exponent 12
// gives -3, so t goes down by 3 more and the shift stays 0.
TEST_F(CameraTest, PlacementScalesAndSetsTheCoordinateShift) {
    struct Case {
        Vec3 position;
        int typeClass, exponent;
        Vec3 wantT;
        int wantShift;
        int32_t wantFullZ;
    } cases[] = {
        {{1000, 0, 0}, 5, 0, {0, 0, 7999}, 4, 8000},            // x 8, no halving
        {{1000, 0, 0}, 1, 0, {0, 0, 3999}, 4, 4000},            // a craft: x 4 (zoom shift 2)
        {{100000, 0, 0}, 5, 0, {0, 0, 799999 & ~31}, 4, 800000}, // halved 5 times, shifted back
        {{100000, 0, 0}, 5, 7, {0, 0, 24999}, 2, 800000},       // large model: the shift drops
        {{100000, 0, 0}, 5, 12, {0, 0, 24999 >> 3}, 0, 800000}, // below zero: t shifted down
    };
    for (const Case& c : cases) {
        Placement at = PlaceObject(view, {c.position, c.typeClass, c.exponent});
        EXPECT_NEAR(at.t.z, c.wantT.z, 64) << c.position.x << " e" << c.exponent;
        EXPECT_EQ(at.t.x, 0);
        EXPECT_EQ(at.coordShift, c.wantShift) << c.exponent;
        EXPECT_NEAR(at.fullScale.z, c.wantFullZ, 64) << "full scale, for the HUD";
    }
}

TEST_F(CameraTest, FarPositionsKeepTheirDirectionInsteadOfWrapping) {
    // The true distance, about 2^32, does not fit 32 bits: a wrapped subtraction would give -21
    // and put the object just behind the eye. The z offset of 2^20 is about 4096 times smaller,
    // which leaves room for the factor of 1000 below.
    view.cameraPos = {INT_MIN + 10, 0, 0};
    Placement at = PlaceObject(view, {{INT_MAX - 10, 0, 1 << 20}, 5, 0});
    Vec3 t = at.t, full = at.fullScale;
    EXPECT_GT(t.z, 1 << 29);
    EXPECT_LT(t.x, 0) << "world z is camera -x";
    EXPECT_LT(-int64_t{t.x} * 1000, int64_t{t.z});
    EXPECT_GT(full.z, 0);
}

TEST_F(CameraTest, ObjectToCameraOfAnUnturnedObject) {
    foundation::Mat3 rows = foundation::MatFromAngles(0, 0, 0);
    foundation::Mat3 m = ObjectToCamera(view, rows);
    // With the angles at 0 its nose lies along world x, where the first view looks, so it lands on
    // camera z.
    Vec3 nose = foundation::MatVec(m, {100, 0, 0});  // the object's forward
    EXPECT_NEAR(nose.z, 100, 1);
}

}  // namespace
