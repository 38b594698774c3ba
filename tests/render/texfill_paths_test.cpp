// The textured fillers take a 32-bit walk with table look-ups for polygons of a few hundred
// pixels and more, and the 64-bit walk for smaller ones. Each row of a polygon is drawn on
// its own terms, so drawing a large polygon whole must give the same pixels as drawing it
// one row at a time (every row alone is small). Random textures (transparent and raw
// texels, widths that are not powers of two), random covered intervals that split the
// spans into several runs, and every member.
#include <gtest/gtest.h>

#include <vector>

#include "render/camera.h"
#include "render/coverage.h"
#include "render/edges.h"
#include "render/palette.h"
#include "render/raster.h"
#include "render/texfill.h"
#include "tests/render/render_support.h"

namespace {

using namespace render;
using render_test::MakeBuffer;

struct Member {
    const char* name;
    TextureFiller fill;
};

const Member kMembers[] = {
    {"TexUnlitFixed", TexUnlitFixed}, {"TexFlatFixed", TexFlatFixed},
    {"TexGouraudFixed", TexGouraudFixed}, {"TexUnlitFloat", TexUnlitFloat},
    {"TexFlatFloat", TexFlatFloat}, {"TexGouraudFloat", TexGouraudFloat},
};

struct Size {
    int32_t w, h;
};

// A shaded quadrilateral over most of the buffer.
void ShadedQuad(FrameBuffer& fb, int seed) {
    EdgesClear(fb);
    EdgeMoveTo(fb, 3 + seed % 7, 2);
    EdgeToShaded(fb, fb.width - 5, 6 + seed % 5, -90, 250);
    EdgeToShaded(fb, fb.width - 12, fb.height - 3, 250, 40);
    EdgeToShaded(fb, 8, fb.height - 9 - seed % 4, 40, -200);
    EdgeToShaded(fb, 3 + seed % 7, 2, -200, -90);
}

// Keeps only `row` of the edge tables.
void OnlyRow(FrameBuffer& fb, const EdgeRow* edges, const AttrRow* attrs, int row) {
    for (int r = 0; r < kEdgeRows; ++r) {
        fb.edgeTable[r] = r == row ? edges[r] : EdgeRow{};
        fb.attrTable[r] = r == row ? attrs[r] : AttrRow{};
    }
    fb.yMin = row;
    fb.yMax = row;
}

TEST(TexturedPaths, WholePolygonMatchesRowByRow) {
    BuildPalette(1.0, 15);
    const Size sizes[] = {{64, 64}, {100, 48}, {37, 129}, {128, 32}, {1, 16}};
    uint32_t state = 4242;  // a local generator: the test leaves the game's one alone
    auto next = [&] {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767);
    };
    for (int trial = 0; trial < 12; ++trial) {
        const Size size = sizes[trial % 5];
        std::vector<uint8_t> texels(static_cast<size_t>(size.w) * size.h);
        for (uint8_t& t : texels) {
            int r = next() % 100;
            t = r < 8 ? kTransparentIndex : r < 15 ? static_cast<uint8_t>(209 + r) : static_cast<uint8_t>(next() % 209);
        }
        auto whole = MakeBuffer(160, 120, 3), rows = MakeBuffer(160, 120, 3);
        whole->focal = rows->focal = 160;
        const TextureScale scale{trial % 3 == 0 ? 4 : 0, 1 + trial % 3, 1 + trial % 2};
        const foundation::Vec3 axes[3] = {{-900 - trial * 37, -300, 100}, {900, -260 + trial * 11, 0},
                                          {-900, -150, 2600 + trial * 50}};
        const foundation::Vec3 t{trial * 3, -trial, 300 + trial * 20};
        for (const Member& m : kMembers) {
            SCOPED_TRACE(testing::Message() << m.name << " trial " << trial << " texture " << size.w << "x" << size.h);
            for (FrameBuffer* fb : {whole.get(), rows.get()}) {
                std::fill(fb->bits.begin(), fb->bits.end(), 3);
                fb->coverOn = trial % 2;
                CoverageClear(*fb);
                for (int row = 0; row < fb->height; row += 3) {
                    CoverAdd(*fb, row, 20 + row % 17, 31 + row % 23);
                    CoverAdd(*fb, row, 70 + row % 9, 72 + row % 40);
                }
            }
            ShadedQuad(*whole, trial);
            std::vector<EdgeRow> edges(whole->edgeTable, whole->edgeTable + kEdgeRows);
            std::vector<AttrRow> attrs(whole->attrTable, whole->attrTable + kEdgeRows);
            const int yMin = whole->yMin, yMax = whole->yMax;
            m.fill(*whole, axes, t, scale, size.w, size.h, 10 + 19 * 2, 7, texels.data());
            for (int row = yMin; row <= yMax; ++row) {
                OnlyRow(*rows, edges.data(), attrs.data(), row);
                m.fill(*rows, axes, t, scale, size.w, size.h, 10 + 19 * 2, 7, texels.data());
            }
            int differ = 0;
            for (size_t i = 0; i < whole->bits.size(); ++i) differ += whole->bits[i] != rows->bits[i];
            EXPECT_EQ(differ, 0);
            EXPECT_GT(render_test::Count(*whole, 3), 0) << "covered pixels stay";
            if (whole->coverOn) {
                for (int row = 0; row < whole->height; ++row) {
                    ASSERT_EQ(whole->coverCount[row], rows->coverCount[row]) << row;
                    for (int k = 0; k < whole->coverCount[row]; ++k) {
                        ASSERT_EQ(whole->coverMask[row][k], rows->coverMask[row][k]) << row;
                    }
                }
            }
        }
    }
}

}  // namespace
