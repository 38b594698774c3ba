// Golden frames of the fillers that carry most of a frame's pixels: the textured members
// over a floor in perspective and over a plane seen nearly edge on far away (where the
// texture coordinates are huge), on textures that are and are not a power of two wide;
// the flat filler with and without the coverage mask; the sky panorama on a map that is
// and is not a power of two wide, from several directions; particles as points and
// streaks. Any change of a rounding in
// them shows here as a changed hash.
#include <gtest/gtest.h>

#include <vector>

#include "render/camera.h"
#include "render/coverage.h"
#include "render/edges.h"
#include "render/effects.h"
#include "render/palette.h"
#include "render/raster.h"
#include "render/sky.h"
#include "render/texfill.h"
#include "tests/render/render_support.h"

namespace {

using namespace render;
using foundation::Vec3;

constexpr int kW = 240, kH = 294;

// The whole frame as one polygon, with lights running across it.
void FullFrame(FrameBuffer& fb) {
    EdgesClear(fb);
    EdgeMoveTo(fb, 0, 0);
    EdgeToShaded(fb, kW - 1, 0, -60, 200);
    EdgeToShaded(fb, kW - 1, kH - 1, 200, 100);
    EdgeToShaded(fb, 0, kH - 1, 100, -60);
    EdgeToShaded(fb, 0, 0, -60, -60);
}

// Texels with transparent and raw ones among them.
std::vector<uint8_t> Texture(int w, int h) {
    std::vector<uint8_t> t(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < t.size(); ++i) {
        uint32_t k = static_cast<uint32_t>(i) * 2654435761u >> 20;
        t[i] = k % 53 == 0 ? kTransparentIndex : k % 17 == 0 ? static_cast<uint8_t>(209 + k % 30)
                                                            : static_cast<uint8_t>(k % 209);
    }
    return t;
}

// Some covered intervals on every fifth row, so that spans break into runs.
void SomeCover(FrameBuffer& fb) {
    fb.coverOn = 1;
    CoverageClear(fb);
    for (int row = 0; row < kH; row += 5) {
        CoverAdd(fb, row, 30 + row % 40, 60 + row % 50);
        CoverAdd(fb, row, 150 + row % 7, 151 + row % 7);
    }
}

struct Plane {
    const char* name;
    Vec3 axes[3];
    Vec3 t;
    TextureScale scale;
    int32_t texW, texH;
};

const Plane kPlanes[] = {
    {"floor", {{-3000, -1000, 0}, {3000, -1000, 0}, {-3000, -200, 6000}}, {0, 0, 400}, {0, 2, 2}, 128, 128},
    {"floor_odd", {{-3000, -1000, 0}, {3000, -1000, 0}, {-3000, -200, 6000}}, {0, 0, 400}, {0, 3, 1}, 100, 48},
    {"edge_on_far", {{-30000, -40, 0}, {30000, -40, 0}, {-30000, -38, 90000}}, {100, -20, 31000}, {9, 7, 5}, 64, 64},
    {"tilted_near", {{-400, 300, 50}, {500, -200, 80}, {-300, -350, 900}}, {5, -3, 60}, {2, 1, 4}, 37, 129},
};

struct Member {
    const char* name;
    TextureFiller fill;
};

const Member kMembers[] = {
    {"unlit_fixed", TexUnlitFixed}, {"flat_fixed", TexFlatFixed},   {"gouraud_fixed", TexGouraudFixed},
    {"unlit_float", TexUnlitFloat}, {"flat_float", TexFlatFloat},   {"gouraud_float", TexGouraudFloat},
};

// One golden hash per plane (rows) and member (columns), the mask on.
const uint64_t kTextured[4][6] = {
    {0x6e122c70801198e9ull, 0x20c5ff1e8fd1bf94ull, 0x872fb5b09488dcd9ull,
     0xf9f5ca65bbc44e01ull, 0xbcca8cec4a663440ull, 0x731475375f51857bull},
    {0xf5b891091aa53a82ull, 0x88f6f9861be71987ull, 0xec9a4bb99a65de99ull,
     0x654867d745335c2eull, 0x4ce14b2869d59cfaull, 0xdde4978064ce02b1ull},
    {0x46a6e4b19e01674cull, 0x463db2826931128bull, 0x7c12c40f7309c498ull,
     0xa0ca5a0bed21eaf9ull, 0x2e217a9018604ec9ull, 0x968839c3571e5650ull},
    {0x0c5fb708764079d9ull, 0xc6c3276ee61e6efeull, 0xfddc112dbad719acull,
     0x7562a065539d63afull, 0x69a730873f3fe9baull, 0x2ccea6f5bdd7ad51ull},
};

TEST(GoldenFills, TexturedMembers) {
    BuildPalette(1.0, 15);
    for (int p = 0; p < 4; ++p) {
        const Plane& plane = kPlanes[p];
        const std::vector<uint8_t> texels = Texture(plane.texW, plane.texH);
        for (int m = 0; m < 6; ++m) {
            auto fb = render_test::MakeBuffer(kW, kH, 3);
            FrameBufferBegin(*fb, 320);
            SomeCover(*fb);
            FullFrame(*fb);
            kMembers[m].fill(*fb, plane.axes, plane.t, plane.scale, plane.texW, plane.texH, 10 + 19 * 2, 7,
                             texels.data());
            render_test::ExpectFrame(*fb, std::string(plane.name) + "_" + kMembers[m].name, kTextured[p][m]);
        }
    }
}

// The same members on textures without a transparent texel, which the fillers draw without
// the transparency test; the mask on and off.
TEST(GoldenFills, TexturedMembersOpaque) {
    BuildPalette(1.0, 15);
    const struct {
        int plane;
        bool cover;
        uint64_t golden[6];
    } cases[] = {
        {0, true, {0x89eb55cdacb4762cull, 0x727f99e7d8df20edull, 0xa4d8b78144f0d1dcull,
                  0xe45bd7d0faf296eeull, 0xc7494446efc77da3ull, 0x48d62c264c81ab68ull}},
        {1, false, {0x580e34a10d640059ull, 0x94bf48aa06ff4145ull, 0xb6613a1726277015ull,
                  0x5bb38457f3eafa28ull, 0x83f9bc5d3d03c301ull, 0xe6efd1d0de584394ull}},
        {3, true, {0x446a7da5f1107693ull, 0x636fcd6f4573ce80ull, 0x9544c2d8bfd9083aull,
                  0xe4503ae026b881f3ull, 0xbad714fbed109a92ull, 0xd0c77486757a0be1ull}},
    };
    for (const auto& c : cases) {
        const Plane& plane = kPlanes[c.plane];
        std::vector<uint8_t> texels = Texture(plane.texW, plane.texH);
        for (uint8_t& t : texels) t = t == kTransparentIndex ? 246 : t;
        for (int m = 0; m < 6; ++m) {
            auto fb = render_test::MakeBuffer(kW, kH, 3);
            FrameBufferBegin(*fb, 320);
            if (c.cover) SomeCover(*fb);
            FullFrame(*fb);
            kMembers[m].fill(*fb, plane.axes, plane.t, plane.scale, plane.texW, plane.texH, 10 + 19 * 2, 7,
                             texels.data());
            render_test::ExpectFrame(*fb, std::string(plane.name) + "_opaque_" + kMembers[m].name, c.golden[m]);
        }
    }
}

// Polygons too small for the fillers' tables, a few on each frame, the mask on.
TEST(GoldenFills, TexturedMembersSmall) {
    BuildPalette(1.0, 15);
    const struct {
        int plane;
        uint64_t golden[6];
    } cases[] = {
        {0, {0x733a77514c73f6acull, 0x4ac8c0be41bcea39ull, 0xaef259b2cf510128ull,
             0x430a6d7f1d6c007eull, 0x87c081d5509a31aaull, 0xa0e03a2c0f297665ull}},
        {3, {0x1449b69717c1faf9ull, 0xb3d33cd17c0b0795ull, 0x6d5c7078c2b98a38ull,
             0x3c0551f7e283f84bull, 0xa895e9090a63fb29ull, 0x54b3006849a8201bull}},
    };
    for (const auto& c : cases) {
        const Plane& plane = kPlanes[c.plane];
        const std::vector<uint8_t> texels = Texture(plane.texW, plane.texH);
        for (int m = 0; m < 6; ++m) {
            auto fb = render_test::MakeBuffer(kW, kH, 3);
            FrameBufferBegin(*fb, 320);
            SomeCover(*fb);
            for (int k = 0; k < 6; ++k) {
                const int x = 7 + k * 37, y = 11 + k * 45;
                EdgesClear(*fb);
                EdgeMoveTo(*fb, x, y);
                EdgeToShaded(*fb, x + 17, y + 2, -60 + k * 40, 200 - k * 30);
                EdgeToShaded(*fb, x + 14, y + 19, 200 - k * 30, 100);
                EdgeToShaded(*fb, x - 2, y + 16, 100, -60 + k * 40);
                EdgeToShaded(*fb, x, y, -60 + k * 40, -60 + k * 40);
                kMembers[m].fill(*fb, plane.axes, plane.t, plane.scale, plane.texW, plane.texH, 10 + 19 * 2, 7,
                                 texels.data());
            }
            render_test::ExpectFrame(*fb, std::string(plane.name) + "_small_" + kMembers[m].name, c.golden[m]);
        }
    }
}

TEST(GoldenFills, FlatWithAndWithoutMask) {
    const struct {
        const char* name;
        bool cover;
        uint64_t golden;
    } cases[] = {{"flat_plain", false, 0xed0c2d35817824cbull}, {"flat_covered", true, 0xe32114db326c4549ull}};
    for (const auto& c : cases) {
        auto fb = render_test::MakeBuffer(kW, kH, 3);
        FrameBufferBegin(*fb, 320);
        if (c.cover) SomeCover(*fb);
        // A slanted polygon, so rows start and end at different columns.
        EdgesClear(*fb);
        EdgeMoveTo(*fb, 20, 5);
        EdgeTo(*fb, 200, 30);
        EdgeTo(*fb, 235, 280);
        EdgeTo(*fb, 2, 250);
        EdgeTo(*fb, 20, 5);
        FillFlat(*fb, 77);
        render_test::ExpectFrame(*fb, c.name, c.golden);
    }
}

TEST(GoldenFills, Panorama) {
    // Beside the usual map: one too narrow and one too tall for the 32-bit lanes, and a
    // buffer whose last segment is cut short, with rows in the middle of a band covered whole.
    const struct {
        const char* name;
        int32_t mapW, mapH;
        foundation::Angle a, b, c;
        bool cover;
        uint64_t golden;
        int width = kW;
    } cases[] = {
        {"panorama_ahead", 512, 256, 0, 0, 0, false, 0x24869710a68246a5ull},
        {"panorama_up_turned", 512, 256, 1200, 3000, 9000, true, 0xa42c3156308e9649ull},
        {"panorama_pole", 512, 256, 0, 8000, 100, false, 0x5ba4828cb708fcb0ull},
        {"panorama_odd_map", 300, 150, 500, -2500, 14000, true, 0xac0711210ec6bbedull},
        {"panorama_four_wide", 4, 8, 700, 1500, -3000, true, 0xe13d2ba973c8dd5cull},
        {"panorama_tall_map", 16, 20000, -900, 2500, 6000, false, 0x6ffca210c6c10f99ull},
        {"panorama_cut_segment", 512, 256, 300, -1200, 2000, true, 0x182afea211144d8full, 228},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> map(static_cast<size_t>(c.mapW) * c.mapH);
        for (int y = 0; y < c.mapH; ++y)
            for (int x = 0; x < c.mapW; ++x)
                map[static_cast<size_t>(y) * c.mapW + x] = static_cast<uint8_t>((x * 7 + y * 13) % 251);
        View view;
        ViewInit(view);
        ViewRotate(view, c.a, c.b, c.c);
        // The kept pixels first come from another map of the same size, which must not
        // show; the second draw reuses what the first made.
        const std::vector<uint8_t> other(map.size(), 3);
        PanoramaPixels mapped;
        const uint8_t* const own = map.data();
        for (const uint8_t* texels : {other.data(), own, own}) {
            auto fb = render_test::MakeBuffer(c.width, kH, 3);
            FrameBufferBegin(*fb, view.zoom);
            if (c.cover) SomeCover(*fb);
            if (c.width != kW)
                for (int row = 37; row < 46; ++row) CoverAdd(*fb, row, 0, c.width);
            SetProjection(*fb, view.zoom);
            DrawPanorama(*fb, view, texels, c.mapW, c.mapH, mapped);
            if (texels == own) render_test::ExpectFrame(*fb, c.name, c.golden);
        }
    }
}

TEST(GoldenFills, Particles) {
    // Points and streaks scattered past every edge of the buffer and behind the eye, some
    // on covered pixels, some dead, in emitters at several places of a turned view.
    const struct {
        const char* name;
        bool streak, cover;
        uint64_t golden;
    } cases[] = {
        {"particles_points", false, false, 0xe2788d2b1dad7487ull},
        {"particles_points_covered", false, true, 0x2daf780806bd668cull},
        {"particles_streaks", true, true, 0xf67401129549a4acull},
    };
    for (const auto& c : cases) {
        Emitter e;
        e.count = kMaxParticles;
        e.colour = 18;
        e.streak = c.streak;
        for (int i = 0; i < kMaxParticles; ++i) {
            Particle& p = e.particles[i];
            p.life = i % 7 == 6 ? 0 : 100;
            p.pos = {((i * 37) % 400 - 200) * 3, ((i * 53) % 500 - 250) * 3, (i * 29) % 300 - 60};
            p.prevPos = {p.pos.x + 40, p.pos.y - 30, p.pos.z + 10};
            p.colour = 20 + i;
        }
        auto fb = render_test::MakeBuffer(kW, kH, 3);
        View view;
        ViewInit(view);
        ViewRotate(view, 700, -1500, 300);
        FrameBufferBegin(*fb, view.zoom);
        if (c.cover) {
            SomeCover(*fb);
            for (int row = 0; row < kH; row += 2) CoverAdd(*fb, row, 0, kW / 2);
        }
        SetProjection(*fb, view.zoom);
        for (const Vec3 t : {Vec3{0, 0, 400}, Vec3{-300, 120, 250}, Vec3{500, -400, 900}, Vec3{40, 60, 90}})
            DrawParticles(*fb, view.worldToCamera, e, t);
        render_test::ExpectFrame(*fb, c.name, c.golden);
    }
}

}  // namespace
