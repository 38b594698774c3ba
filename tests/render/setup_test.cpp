// Facet set-up: projection, the guard-band clip and what reaches the edge tables.
#include <gtest/gtest.h>

#include "render/camera.h"
#include "render/raster.h"
#include "render/setup.h"
#include "render_support.h"

namespace {

using namespace render;
using foundation::Vec3;
using render_test::Count;
using render_test::MakeBuffer;


// A square facet of half-size h (model units, stored x 16) centred on the object.
FacetGeometry Square(int h) {
    FacetGeometry g;
    g.vertexCount = 4;
    g.vertices[0] = {-16 * h, -16 * h, 0};
    g.vertices[1] = {16 * h, -16 * h, 0};
    g.vertices[2] = {16 * h, 16 * h, 0};
    g.vertices[3] = {-16 * h, 16 * h, 0};
    return g;
}

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        fb = MakeBuffer(240, 294, 0);
        FrameBufferBegin(*fb, 320);  // Focal 240
        kIdentity = foundation::Mat3{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    }
    int Rows() const {
        int n = 0;
        for (int r = 0; r < fb->height; ++r) n += fb->edgeTable[r].xRight != kEmptyEdge;
        return n;
    }
    std::unique_ptr<FrameBuffer> fb;
    foundation::Mat3 kIdentity;
};

TEST_F(SetupTest, ProjectionCentresAFacetStraightAhead) {
    // Half-size 10 at depth 240: 10 pixels each way from the centre (the fixed-point
    // rotation may round a side one pixel inwards).
    FacetSetup(*fb, kIdentity, Square(10), {0, 0, 240}, {}, false, {}, 4);
    EXPECT_NEAR(fb->yMin, 147 - 10, 1);
    EXPECT_NEAR(fb->yMax, 147 + 10, 1);
    EXPECT_NEAR(fb->edgeTable[147].xLeft, 110, 1);
    EXPECT_NEAR(fb->edgeTable[147].xRight, 130, 1);
    // The same through the scaled-offset path and through the clipped path.
    auto plain = fb->edgeTable[150];
    FacetSetup(*fb, kIdentity, Square(10), {0, 0, 240}, {}, true, {}, 4);
    EXPECT_NEAR(fb->edgeTable[150].xLeft, plain.xLeft, 1);
    ASSERT_TRUE(FacetSetupClipped(*fb, kIdentity, Square(10), {0, 0, 240}, {}, {}, 4));
    EXPECT_NEAR(fb->edgeTable[150].xRight, plain.xRight, 1);
}

TEST_F(SetupTest, FacetsBehindTheEyeAreDropped) {
    EXPECT_FALSE(FacetSetupClipped(*fb, kIdentity, Square(10), {0, 0, -100}, {}, {}, 4));
    // Straddling the eye: only the part in front survives, within the guard band.
    FacetGeometry g;
    g.vertexCount = 3;
    g.vertices[0] = {-1600, 0, -1600};
    g.vertices[1] = {1600, 0, 1600};
    g.vertices[2] = {0, 1600, 1600};
    ASSERT_TRUE(FacetSetupClipped(*fb, kIdentity, g, {0, 0, 0}, {}, {}, 4));
    EXPECT_GT(Rows(), 0);
}

TEST_F(SetupTest, GuardBandKeepsVerticesOneAndAHalfHalfWidthsOut) {
    // A wide facet at depth 100 reaching far to the left and right of the screen.
    FacetGeometry g;
    g.vertexCount = 4;
    g.vertices[0] = {-16 * 5000, -160, 0};
    g.vertices[1] = {16 * 5000, -160, 0};
    g.vertices[2] = {16 * 5000, 160, 0};
    g.vertices[3] = {-16 * 5000, 160, 0};
    ASSERT_TRUE(FacetSetupClipped(*fb, kIdentity, g, {0, 0, 100}, {}, {}, 4));
    int32_t left = fb->edgeTable[147].xLeft, right = fb->edgeTable[147].xRight;
    // The planes lie at 1.5 half-widths: 120 + 1.5 * 120 = 300 and 120 - 180 = -60.
    EXPECT_NEAR(right, 300, 3);
    EXPECT_NEAR(left, -60, 3);
}

TEST_F(SetupTest, AnOutlineOfFourVerticesDrawsThreeLines) {
    FacetGeometry g = Square(10);
    g.outline = true;
    g.colour = 5;
    FacetSetup(*fb, kIdentity, g, {0, 0, 240}, {}, false, {}, 4);
    // Bottom, right and top are drawn; the closing left side is not.
    int top = 0, bottom = 300, left = 300, right = 0;
    for (int y = 0; y < fb->height; ++y)
        for (int x = 0; x < fb->width; ++x)
            if (render_test::At(*fb, x, y) == 15) {
                top = std::max(top, y);
                bottom = std::min(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    int width = right - left + 1, height = top - bottom + 1;
    EXPECT_EQ(Count(*fb, 15), 2 * width + height - 2);
    EXPECT_EQ(render_test::At(*fb, left, 147), 0) << "no closing side";
    EXPECT_EQ(render_test::At(*fb, right, 147), 15);
}

TEST_F(SetupTest, ShadedFacetsCarryVertexLights) {
    FacetGeometry g = Square(10);
    const Vec3 normals[4] = {{0, 0, -128}, {0, 0, -128}, {0, 0, 128}, {0, 0, 128}};
    g.normals = normals;
    SetupLighting lighting{true, {0, 0, 128}};
    FacetSetup(*fb, kIdentity, g, {0, 0, 240}, {}, false, lighting, 4);
    // Facing the light: -(-128 * 128) >> 6 = 256 at the bottom; -256 at the top.
    EXPECT_NEAR(fb->attrTable[fb->yMin].atLeft, 256, 2);
    EXPECT_NEAR(fb->attrTable[fb->yMax].atRight, -256, 2);
    EXPECT_NEAR(fb->attrTable[147].atLeft, 0, 16);
}

}  // namespace
