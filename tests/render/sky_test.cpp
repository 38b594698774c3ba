// The sky: background choice, stars at the border, galaxies off the view axis, the Milky Way
// panorama across its seam, a surface backdrop's panorama, map coordinates of directions,
// and the planet renderer's disc and shaders by screen radius.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/engine.h"
#include "assets/images.h"
#include "render/camera.h"
#include "render/coverage.h"
#include "render/draw_object.h"
#include "render/raster.h"
#include "render/sky.h"
#include "render_support.h"

namespace {

using namespace render;
using foundation::Vec3;
using render_test::At;
using render_test::Count;

class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        fb = render_test::MakeBuffer(240, 294, 0);
        BuildPalette(1.0, 15);
        saved = foundation::gEngine;
        ViewInit(view);
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        field = std::make_unique<StarField>();
        field->starCount = 0;
        for (Galaxy& g : field->galaxies) g.galaxyImage = 2;  // an empty row: not drawn
    }
    void TearDown() override {
        foundation::gEngine = saved;
        assets::ReleaseImageTable();
    }
    static void LoadImage(int row, int w, int h, uint8_t texel) {
        assets::ImageEntry& e = assets::ImageTable[row];
        e.width = w;
        e.height = h;
        e.pixels.assign(static_cast<size_t>(w) * h + 1, texel);
    }

    std::unique_ptr<FrameBuffer> fb;
    std::unique_ptr<StarField> field;
    foundation::EngineVars saved;
    View view;
};

TEST_F(SkyTest, BackgroundFillsOnlyUncoveredPixels) {
    struct Case {
        int32_t milkyWay, background;
        uint8_t expected;
    } cases[] = {{0, 0, 10}, {0, 3, 13}, {1, 4, 14}, {1, 0, 10}};  // no panorama loaded: empty sky
    for (const Case& c : cases) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        CoverageClear(*fb);
        CoverAdd(*fb, 100, 50, 60);
        foundation::gEngine.milkyWay = c.milkyWay;
        DrawSky(*field, *fb, view, c.background, {});
        EXPECT_EQ(At(*fb, 10, 10), c.expected) << c.milkyWay << " " << c.background;
        EXPECT_EQ(At(*fb, 55, 100), 0) << "a covered pixel keeps its colour";
        EXPECT_EQ(Count(*fb, c.expected), 240 * 294 - 10);
    }
}

TEST_F(SkyTest, StarAtColumnZeroIsDrawnOnlyAsOnePixel) {
    foundation::gEngine.milkyWay = 0;
    field->starCount = 1;
    Star& star = field->stars[0];
    star.starColour = 12;
    // Walk a star leftwards until a one-pixel star lands in column 0.
    int found = -1;
    for (int z = 9000; z < 11000 && found < 0; ++z) {
        star.direction = foundation::Normalize15({20000, 0, z});
        star.starKind = 1;
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        DrawSky(*field, *fb, view, 0, {});
        if (At(*fb, 0, fb->centreY) == 12) found = z;
    }
    ASSERT_GE(found, 0) << "no direction lands on column 0";
    EXPECT_EQ(Count(*fb, 12), 1);
    for (int kind : {0, 2}) {
        star.starKind = kind;
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        DrawSky(*field, *fb, view, 0, {});
        EXPECT_EQ(Count(*fb, 12), 0) << "kind " << kind << " needs its four neighbours inside";
        EXPECT_EQ(Count(*fb, 12 + 95), 0);
    }
    // Further in, the cross shows: the centre and four darker neighbours.
    star.direction = {32767, 0, 0};
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    DrawSky(*field, *fb, view, 0, {});
    EXPECT_EQ(At(*fb, fb->centreX, fb->centreY), 12);
    EXPECT_EQ(Count(*fb, 12 + 95), 4);
}

TEST_F(SkyTest, CoveredStarIsNotDrawn) {
    foundation::gEngine.milkyWay = 0;
    field->starCount = 1;
    field->stars[0] = {{32767, 0, 0}, 14, 1};
    CoverAdd(*fb, fb->centreY, fb->centreX - 2, fb->centreX + 3);
    DrawSky(*field, *fb, view, 0, {});
    EXPECT_EQ(Count(*fb, 14), 0);
}

// A view turned so that galaxy direction d lies `degrees` off its axis.
void LookAside(View& view, Vec3 d, double degrees) {
    double dv[3] = {d.x / 32767.0, d.y / 32767.0, d.z / 32767.0};
    double helper[3] = {0, 1, 0};
    if (std::abs(dv[1]) > 0.9) helper[0] = 1, helper[1] = 0;
    auto cross = [](const double* a, const double* b, double* o) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
        double l = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        for (int i = 0; i < 3; ++i) o[i] /= l;
    };
    double up[3], p[3], f[3], r[3];
    cross(dv, helper, up);
    cross(up, dv, p);
    double a = degrees * 3.14159265358979 / 180;
    for (int i = 0; i < 3; ++i) f[i] = std::cos(a) * dv[i] + std::sin(a) * p[i];
    cross(up, f, r);
    auto v = [](const double* x) {
        return Vec3{static_cast<int32_t>(x[0] * 32767), static_cast<int32_t>(x[1] * 32767),
                    static_cast<int32_t>(x[2] * 32767)};
    };
    view.forward = v(f);
    view.up = v(up);
    view.right = v(r);
    ViewDeriveMatrices(view);
}

TEST_F(SkyTest, GalaxyMoreThan65DegreesOffAxisIsSkipped) {
    foundation::gEngine.milkyWay = 0;
    foundation::gEngine.constellations = 1;
    BuildStarfield(*field);
    field->starCount = 0;
    for (Galaxy& g : field->galaxies) g.galaxyImage = 2;
    field->galaxies[0].galaxyImage = 1;
    LoadImage(1, 32, 32, 5);
    view.zoom = 64;  // a field of view wide enough to show a galaxy 66 degrees aside
    for (auto [degrees, shown] : {std::pair{0.0, true}, {60.0, true}, {66.0, false}}) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        CoverageClear(*fb);
        LookAside(view, field->galaxies[0].direction, degrees);
        DrawSky(*field, *fb, view, 0, {});
        EXPECT_EQ(Count(*fb, 15) > 0, shown) << degrees << " degrees";
    }
    // Galaxies are left out with a background colour or with the setting off.
    LookAside(view, field->galaxies[0].direction, 0);
    for (auto [setting, background] : {std::pair{0, 0}, {1, 2}}) {
        foundation::gEngine.constellations = setting;
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        CoverageClear(*fb);
        DrawSky(*field, *fb, view, background, {});
        EXPECT_EQ(Count(*fb, 15), 0);
    }
}

// A galaxy's image lies on its quad along two of the quad's edges: each quarter of the image
// shows once, about as large as the others, neither sheared nor folded over.
TEST_F(SkyTest, GalaxyImageSpansItsQuad) {
    foundation::gEngine.milkyWay = 0;
    foundation::gEngine.constellations = 1;
    // Quarters of a 32 x 32 image: texels 1, 2, 3, 4, drawn + 10.
    assets::ImageEntry& image = assets::ImageTable[1];
    image.width = image.height = 32;
    image.pixels.assign(32 * 32 + 1, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.pixels[y * 32 + x] = static_cast<uint8_t>(1 + (x >= 16) + 2 * (y >= 16));
    Galaxy& g = field->galaxies[0];
    g.galaxyImage = 1;
    g.direction = {32767, 0, 0};  // straight ahead in the reset basis
    // A square across the view axis: d + k a, d + k b, d - k a, d - k b.
    const int32_t k = 6000;
    g.corners[0] = {32767, k, 0};
    g.corners[1] = {32767, 0, k};
    g.corners[2] = {32767, -k, 0};
    g.corners[3] = {32767, 0, -k};
    DrawSky(*field, *fb, view, 0, {});
    int counts[4] = {};
    for (int i = 0; i < 4; ++i) counts[i] = Count(*fb, static_cast<uint8_t>(11 + i));
    const int total = counts[0] + counts[1] + counts[2] + counts[3];
    ASSERT_GT(total, 1000);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(counts[i], total / 4, total / 10) << "quarter " << i;
}

TEST_F(SkyTest, DirectionsToMapCoordinates) {
    struct Case {
        Vec3 v;
        int32_t lat, lon;  // expected; the arc-cosine table stops 81 units short of a quarter turn
    } cases[] = {
        {{32767, 0, 0}, 0, 8191},       // along +x: a quarter turn of longitude
        {{0, 0, 32767}, 0, 0},          // +z: longitude 0
        {{0, 0, -32767}, 0, 16384},     // -z: mirrored to half a turn
        {{-32767, 0, 0}, 0, -8191},     // -x
        {{0, 32767, 0}, 8191, 0},       // the pole
        {{0, -32767, 0}, -8191, 0},
        {{23170, 0, -23170}, 0, 16384 - 4096},
    };
    for (const Case& c : cases) {
        int32_t lat = 0, lon = 0;
        DirToSphereCoords(c.v, &lat, &lon);
        EXPECT_NEAR(lat, c.lat, 100) << c.v.x << "," << c.v.y << "," << c.v.z;
        if (std::abs(c.lat) < 8000) {
            EXPECT_NEAR(lon, c.lon, 100) << c.v.x << "," << c.v.y << "," << c.v.z;
        }
    }
}

// Exact coordinates of short, long and lopsided vectors, which the normalisation grows or
// shrinks before it takes each component's share.
TEST_F(SkyTest, DirectionsOfAnyLengthToExactMapCoordinates) {
    struct Case {
        Vec3 v;
        int32_t lat, lon;
    } cases[] = {
        {{3, 1000, -2}, 8110, 0},         {{-1, -1, 1}, -3209, -4094},     {{12, 0, -700}, 0, 16298},
        {{70000, -5, 900000}, 0, 403},    {{20000, 15000, -9000}, 3128, 10398}, {{-300, 7, 2}, 118, -8110},
        {{0, 0, 0}, 0, 0},                {{-2000000000, 5, -3}, 0, -8110},
    };
    for (const Case& c : cases) {
        int32_t lat = 0, lon = 0;
        DirToSphereCoords(c.v, &lat, &lon);
        EXPECT_EQ(lat, c.lat) << c.v.x << "," << c.v.y << "," << c.v.z << " -> " << lat << ", " << lon;
        EXPECT_EQ(lon, c.lon) << c.v.x << "," << c.v.y << "," << c.v.z << " -> " << lat << ", " << lon;
    }
}

TEST_F(SkyTest, PanoramaWrapsAcrossTheSeam) {
    foundation::gEngine.milkyWay = 1;
    foundation::gEngine.constellations = 0;
    // A map whose left and right quarters differ: columns 0-255 texel 1, 256-511 texel 2.
    assets::ImageEntry& sky = assets::ImageTable[25];
    sky.width = 512;
    sky.height = 256;
    sky.pixels.assign(512 * 256 + 1, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) sky.pixels[y * 512 + x] = x < 256 ? 1 : 2;
    // Looking along -z the seam (longitude 16384 = column 256) runs down the middle.
    view.forward = {0, 0, -32767};
    view.up = {0, 32767, 0};
    view.right = {-32767, 0, 0};
    ViewDeriveMatrices(view);
    DrawSky(*field, *fb, view, 0, {});
    int left = 0, right = 0;
    for (int x = 0; x < 240; ++x) (x < 120 ? left : right) += At(*fb, x, 147) == 11;
    // Only the two halves of the map show: nothing else is swept in between.
    EXPECT_EQ(Count(*fb, 11) + Count(*fb, 12), 240 * 294);
    EXPECT_TRUE((left == 0 && right > 100) || (right == 0 && left > 100)) << left << " " << right;
    // Looking the other way (+z, longitude 0 = column 0) across the wrap of the map.
    ViewInit(view);
    view.forward = {0, 0, 32767};
    view.right = {32767, 0, 0};
    ViewDeriveMatrices(view);
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    DrawSky(*field, *fb, view, 0, {});
    EXPECT_EQ(Count(*fb, 11) + Count(*fb, 12), 240 * 294);
    EXPECT_GT(Count(*fb, 11), 1000);
    EXPECT_GT(Count(*fb, 12), 1000);
}

TEST_F(SkyTest, ASurfaceBackdropDrawsItsLayersPanorama) {
    // One layer without tiles whose panorama is a made map, then the same layer once the
    // map is replaced: the second picture is the new map's, as a backdrop that never drew
    // the first one makes it.
    auto loadMap = [](int salt) {
        assets::ImageEntry& e = assets::ImageTable[30];
        std::vector<uint8_t> map(512 * 256 + 1);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x) map[y * 512 + x] = static_cast<uint8_t>((x * 5 + y * 11 + salt) % 253);
        e.width = 512;
        e.height = 256;
        e.pixels = std::move(map);
    };
    SurfaceLayer layer;
    layer.minAltitude = -100000;
    layer.maxAltitude = 100000;
    layer.panoramaImage = 30;
    SurfaceBackdrop backdrop;
    backdrop.layers = {layer};
    field->backdrop = &backdrop;
    ViewRotate(view, 900, -2000, 5000);
    loadMap(0);
    DrawSky(*field, *fb, view, 0, {});
    render_test::ExpectFrame(*fb, "surface_panorama", 0xc8c861a7ca127baaull);
    loadMap(77);
    FrameBufferBegin(*fb, view.zoom);
    DrawSky(*field, *fb, view, 0, {});
    const uint64_t kept = render_test::FrameHash(*fb);
    SurfaceBackdrop fresh;
    fresh.layers = {layer};
    field->backdrop = &fresh;
    FrameBufferBegin(*fb, view.zoom);
    DrawSky(*field, *fb, view, 0, {});
    EXPECT_EQ(kept, render_test::FrameHash(*fb));
}

// A sphere facet of `radius` model units with a map of two halves in longitude.
class PlanetTest : public SkyTest {
protected:
    void SetUp() override {
        SkyTest::SetUp();
        foundation::gEngine.planetThresholds[0] = 1;
        foundation::gEngine.planetThresholds[5] = 150;
        facet.kind = 2;
        facet.vertexCount = 3;
        facet.vertices[0] = {0, 100 * 16, 0};
        facet.vertices[1] = {0, 0, 0};
        facet.vertices[2] = {0, 0, -100 * 16};
        facet.size1 = 32;
        facet.size2 = 100;
        facet.colour = 7;
        map.assign(32 * 16, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) map[y * 32 + x] = x < 16 ? 3 : 5;
        light = {0, 0, 128};  // from behind the eye: the whole disc is lit
    }
    // Depth (model units) at which the facet's screen radius is r.
    int32_t DepthFor(int r) const { return facet.size2 * fb->focal / r; }
    void Draw(int32_t depth, int level) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        CoverageClear(*fb);
        const foundation::Mat3 identity{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
        DrawSphereFacet(*fb, facet, identity, {0, 0, depth}, 4, level, map.data(), 32, 16, light);
    }
    Vec3 light;
    assets::Facet facet;
    std::vector<uint8_t> map;
};

TEST_F(PlanetTest, AtTheQ0RadiusItIsADisc) {
    auto disc = render_test::MakeBuffer(240, 294, 0);
    FrameBufferBegin(*disc, view.zoom);
    disc->coverOn = 1;
    for (int level : {2, 1, 4}) {
        int32_t depth = DepthFor(1);
        Draw(depth, level);
        std::fill(disc->bits.begin(), disc->bits.end(), 0);
        CoverageClear(*disc);
        DiscWithHalo(*disc, disc->centreX, disc->centreY, 1, 7);
        EXPECT_EQ(render_test::FrameHash(*fb), render_test::FrameHash(*disc)) << "level " << level;
    }
    // Above Q0 at full detail the map shows instead: both halves of it.
    Draw(DepthFor(40), 2);
    int lit3 = 0, lit5 = 0;
    for (uint8_t p : fb->bits) {
        lit3 += p != 0 && (p - 10) % 19 == 3;
        lit5 += p != 0 && (p - 10) % 19 == 5;
    }
    EXPECT_GT(lit3, 100);
    EXPECT_GT(lit5, 100);
    // At reduced detail it stays a disc at any size.
    Draw(DepthFor(40), 1);
    EXPECT_EQ(Count(*fb, 0), 240 * 294 - [&] {
        std::fill(disc->bits.begin(), disc->bits.end(), 0);
        CoverageClear(*disc);
        DiscWithHalo(*disc, disc->centreX, disc->centreY, 40, 7);
        return 240 * 294 - Count(*disc, 0);
    }());
}

TEST_F(PlanetTest, EveryShaderFillsTheDiscAndCoversIt) {
    for (int r : {30, 50, 70, 100, 140, 200}) {
        Draw(DepthFor(r), 2);
        int expected = 0;
        for (int y = 0; y < 294; ++y)
            for (int x = 0; x < 240; ++x) {
                int dx = x - fb->centreX, dy = y - fb->centreY;
                expected += dx * dx + dy * dy <= (r - 1) * (r - 1);
            }
        int drawn = 240 * 294 - Count(*fb, 0);
        EXPECT_GE(drawn, expected) << "radius " << r;
        EXPECT_TRUE(IsCovered(*fb, fb->centreY, fb->centreX)) << "radius " << r;
        // The sky drawn afterwards leaves the planet alone.
        uint8_t centre = At(*fb, fb->centreX, fb->centreY);
        foundation::gEngine.milkyWay = 0;
        DrawSky(*field, *fb, view, 0, {});
        EXPECT_EQ(At(*fb, fb->centreX, fb->centreY), centre);
    }
}

// The shaded planet: the polar angle reaches every row of the map, and a planet lit from the
// side is lit or dark as sharply as a facet, with only a thin band between.
TEST_F(PlanetTest, MapRowsAndTerminator) {
    struct Case {
        const char* name;
        Vec3 light;
        bool rowsDiffer;  // the map's lower half holds another hue
    } cases[] = {
        {"every row of the map", {0, 0, 128}, true},
        {"sharp terminator", {127, 0, 0}, false},
    };
    const int r = 100;
    for (const Case& c : cases) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) map[y * 32 + x] = c.rowsDiffer && y >= 8 ? 5 : 3;
        light = c.light;
        Draw(DepthFor(r), 2);
        int hue3 = 0, hue5 = 0, between = 0;
        for (uint8_t p : fb->bits) {
            if (p < 10 || p > 218) continue;
            hue3 += (p - 10) % 19 == 3;
            hue5 += (p - 10) % 19 == 5;
            int level = (p - 10) / 19;
            between += level != 0 && level != 10;
        }
        if (c.rowsDiffer) {
            EXPECT_GT(hue3, 1000) << c.name;
            EXPECT_GT(hue5, 1000) << c.name;
        } else {
            EXPECT_GT(hue3, 1000) << c.name;
            EXPECT_LT(between, 6 * r) << c.name;
        }
    }
}

TEST_F(PlanetTest, DrawObjectUsesThePlanetRendererWhenTheFrameSaysSo) {
    const int32_t depth = DepthFor(40);
    Draw(depth, 2);
    const uint64_t alone = render_test::FrameHash(*fb);
    assets::Model3D planet;
    assets::Model3DInit(&planet);
    facet.detailMask = 7;
    facet.ownPixels = map;
    facet.texture = 65536;
    planet.facets = {facet};
    planet.facetCount = 1;
    const foundation::Mat3 identity{{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}};
    foundation::gEngine.renderMode = 2;
    foundation::gEngine.detailDistance1 = 1000000;
    foundation::gEngine.detailDistance2 = 2000000;
    foundation::gEngine.detailDistance3 = 50000000;
    for (bool spheres : {true, false}) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        CoverageClear(*fb);
        FrameParams frame;
        frame.light = light;
        frame.spheres = spheres;
        DrawObject(*fb, frame, planet, identity, {0, 0, depth}, nullptr, nullptr);
        if (spheres)
            EXPECT_EQ(render_test::FrameHash(*fb), alone);
        else
            EXPECT_EQ(Count(*fb, 0), 240 * 294);
    }
}

}  // namespace
