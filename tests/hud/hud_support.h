// Shared fixtures of the HUD tests: a font built in code whose every glyph can be read back
// from the frame, and a small universe with a fighter the view follows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/math.h"
#include "hud/text.h"
#include "assets/images.h"
#include "render/camera.h"
#include "tests/render/render_support.h"
#include "tests/sim/sim_fixture.h"

namespace hud_test {

// Glyph g of the test font: row 0 carries g in binary (bit i in column i, 6 bits) and the
// pixel of column 5 in row 7 is always set, so every glyph differs from a blank cell and
// advances 7 columns (its inked width and one free column). Rows of the font go to frame
// rows y ... y + 7, so row 0 of a cell lands on the text's row y.
constexpr int kTestAdvance = 7;
inline bool TestGlyphPixel(int g, int column, int row) {
    if (row == 7 && column == 5) return true;
    return row == 0 && column < 6 && ((g >> column) & 1) != 0;
}

inline assets::IabImage TestFont() {
    assets::IabImage font;
    font.width = 256;
    font.height = 16;
    font.pixels.assign(256 * 16 + 1, hud::kTransparent);
    for (int g = 0; g < 64; ++g)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 7; ++column)
                if (TestGlyphPixel(g, column, row))
                    font.pixels[static_cast<size_t>((g / 32) * 8 + row) * 256 + (g % 32) * 7 + column] = 1;
    return font;
}

// The character a glyph number stands for.
inline char CharOfGlyph(int g) {
    if (g >= 0 && g <= 9) return static_cast<char>('0' + g);
    if (g >= 10 && g <= 35) return static_cast<char>('A' + g - 10);
    const char* signs = ":%-/=.,!'?()\";";
    if (g >= 36 && g <= 49) return signs[g - 36];
    return '?';
}

// Reads `cells` characters drawn in colour fg from (x, y): a glyph takes kTestAdvance
// columns, a blank (a space or a character without a glyph) hud::kSpaceAdvance and gives
// ' '; an unknown pattern gives '?'.
inline std::string ReadText(const render::FrameBuffer& fb, int x, int y, int cells, uint8_t fg) {
    std::string out;
    int cx = x;
    for (int k = 0; k < cells; ++k) {
        auto lit = [&](int column, int row) {
            int px = cx + column, py = y + row;
            if (px < 0 || py < 0 || px >= fb.width || py >= fb.height) return false;
            return render_test::At(fb, px, py) == fg;
        };
        if (!lit(5, 7)) {
            out += ' ';
            cx += hud::kSpaceAdvance;
            continue;
        }
        int g = 0;
        for (int column = 0; column < 6; ++column)
            if (lit(column, 0)) g |= 1 << column;
        out += CharOfGlyph(g);
        cx += kTestAdvance;
    }
    return out;
}

// The test font in assets::FontImage for the test's lifetime.
class FontScope {
public:
    FontScope() : saved_(assets::FontImage) { assets::FontImage = TestFont(); }
    ~FontScope() { assets::FontImage = saved_; }

private:
    assets::IabImage saved_;
};

// A universe with a scenery of two groups (side 0: the player's, side 1), a typed fighter
// P of group 0 at the origin facing +x that view 0 follows, and helpers to add objects.
class HudTest : public sim::test::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        scenery = MakeScenery({{0, 0}, {0, 0}, {16, 0}});
        scenery->groups[0].side = 0;
        scenery->groups[1].side = 1;
        scenery->groups[2].side = 0;
        std::snprintf(scenery->groups[1].name, sizeof scenery->groups[1].name, "ALFA");
        universe->scenery = scenery;
        player = Add(0, 0, {0, 0, 0});
        view().followed = player;
        view().cameraPos = player->pos;
    }

    sim::View& view() { return universe->views[0]; }

    // A live object of row typeId in group `group` (ship index `ship`) at world pos.
    sim::SimObject* Add(int typeId, int group, foundation::Vec3 pos, int ship = 0) {
        sim::SimObject* o = sim::CreateObject(universe.get(), pos.x, pos.y, pos.z, typeId);
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        o->groupRef = static_cast<uint32_t>(group) | (static_cast<uint32_t>(ship) << 16);
        // The camera-space position the renderer would have stored (default basis).
        foundation::Vec3 d = foundation::Sub3(o->pos, view().cameraPos);
        view().cameraSpacePos[sim::ObjectIndex(*universe, o)] = {-d.z, d.y, d.x};
        return o;
    }

    // A frame buffer of width x height begun at the view's zoom (Focal set), filled with 0.
    std::unique_ptr<render::FrameBuffer> Frame(int width, int height) {
        auto fb = render_test::MakeBuffer(width, height, 0);
        render::FrameBufferBegin(*fb, view().zoom);
        return fb;
    }

    FontScope font;
    sim::Scenery* scenery = nullptr;
    sim::SimObject* player = nullptr;
};

}  // namespace hud_test
