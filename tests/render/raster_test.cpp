// Edge walkers, the coverage mask, the flat, Gouraud and textured span fillers and the 2D
// primitives.
#include <gtest/gtest.h>

#include <vector>

#include "render/camera.h"
#include "render/coverage.h"
#include "render/raster.h"
#include "render/texfill.h"
#include "render_support.h"

namespace {

using namespace render;
using render_test::At;
using render_test::Count;
using render_test::MakeBuffer;
using render_test::Polygon;

std::vector<int> Positions(const FrameBuffer& fb, int row) {
    return std::vector<int>(fb.coverMask[row], fb.coverMask[row] + fb.coverCount[row]);
}

// Adds [a, b) to row 1 (as a pixel when b == a + 1), the pixels `covered` marks being what
// the row covered before, and checks the row covers the union and, unless a covered pixel
// left it as it was, that its positions rise strictly.
void ExpectTakenAsUnion(FrameBuffer& fb, std::vector<bool> covered, int a, int b) {
    bool added = true;
    if (b == a + 1) {
        added = !covered[a];
        EXPECT_EQ(CoverPixelIfFree(fb, 1, a), added);
    } else {
        CoverAdd(fb, 1, a, b);
    }
    for (int x = a; x < b; ++x) covered[x] = true;
    const std::vector<int> p = Positions(fb, 1);
    for (size_t k = 1; added && k < p.size(); ++k) ASSERT_LT(p[k - 1], p[k]) << k;
    for (int x = 0; x < static_cast<int>(covered.size()); ++x) ASSERT_EQ(IsCovered(fb, 1, x), covered[x]) << x;
}

// --- Edge walkers ------------------------------------------------------------------------

TEST(Edges, EitherDirectionFillsTheSameRows) {
    struct Edge {
        int x0, y0, x1, y1;
    } edges[] = {
        {10, 5, 30, 60}, {30, 5, 10, 60}, {0, 0, 239, 1}, {5, 10, 6, 200}, {100, -500, -80, 700},
        {-2000000000, -1500000000, 2000000000, 1500000000}, {50, 20, 50, 80}, {7, 33, 91, 34},
    };
    for (const Edge& e : edges) {
        auto a = MakeBuffer(240, 294);
        auto b = MakeBuffer(240, 294);
        EdgesClear(*a);
        EdgeMoveTo(*a, e.x0, e.y0);
        EdgeTo(*a, e.x1, e.y1);
        EdgesClear(*b);
        EdgeMoveTo(*b, e.x1, e.y1);
        EdgeTo(*b, e.x0, e.y0);
        int rows = 0;
        for (int r = 0; r < 294; ++r) {
            EXPECT_EQ(a->edgeTable[r].xLeft, b->edgeTable[r].xLeft) << e.x0 << "," << e.y0 << " row " << r;
            rows += a->edgeTable[r].xLeft != kEmptyEdge;
        }
        int lo = std::max(0, std::min(e.y0, e.y1)), hi = std::min(293, std::max(e.y0, e.y1));
        EXPECT_EQ(rows, hi - lo + 1) << "every row of the edge inside the buffer is reached";
        EXPECT_EQ(a->penX, e.x1);
    }
}

// The rows of the vertices walked to are kept ascending, sixteen at most: a row above all
// sixteen is left out, a lower one pushes the highest out.
TEST(Edges, VertexRowsAreKeptAscending) {
    const struct {
        std::vector<int> rows;  // rows walked to, from row 50
        std::vector<int> want;  // the list's leading entries; the rest stay empty
    } cases[] = {
        {{20, 80, 20, 50}, {20, 20, 50, 80}},
        {{5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11},
         {-11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        auto fb = MakeBuffer(64, 100);
        EdgesClear(*fb);
        EdgeMoveTo(*fb, 0, 50);
        for (size_t i = 0; i < c.rows.size(); ++i) EdgeTo(*fb, static_cast<int32_t>(i % 60), c.rows[i]);
        std::vector<int> want = c.want;
        want.resize(16, kEmptyEdge);
        EXPECT_EQ(std::vector<int>(fb->yList, fb->yList + 16), want);
    }
}

TEST(Edges, ColumnsStepEvenlyAlongTheEdge) {
    auto fb = MakeBuffer(240, 100);
    EdgesClear(*fb);
    EdgeMoveTo(*fb, 0, 0);
    EdgeTo(*fb, 40, 10);
    for (int r = 0; r <= 10; ++r) EXPECT_EQ(fb->edgeTable[r].xLeft, 4 * r) << r;
    EXPECT_EQ(fb->yMin, 0);
    EXPECT_EQ(fb->yMax, 10);
}

TEST(Edges, ARowHitBySingleEdgeIsNotFilled) {
    auto fb = MakeBuffer(64, 64, 0);
    Polygon(*fb, {{10, 10}, {50, 10}, {30, 40}});
    EXPECT_EQ(fb->edgeTable[40].xLeft, 30);
    EXPECT_EQ(fb->edgeTable[40].xRight, kEmptyEdge);
    FillFlat(*fb, 99);
    for (int x = 0; x < 64; ++x) EXPECT_NE(At(*fb, x, 40), 99);
    EXPECT_EQ(At(*fb, 30, 20), 99);
}

TEST(Edges, ShadedEdgesCarryLightsAndRejectWildOnes) {
    auto fb = MakeBuffer(64, 64);
    EdgesClear(*fb);
    EdgeMoveTo(*fb, 10, 0);
    EdgeToShaded(*fb, 10, 20, 0, 200);
    EdgeToShaded(*fb, 40, 20, 200, 999);  // the far end is out of range: takes 200
    EXPECT_EQ(fb->attrTable[0].atLeft, 0);
    EXPECT_EQ(fb->attrTable[10].atLeft, 100);
    EXPECT_EQ(fb->attrTable[20].atRight, 200);
    EXPECT_EQ(fb->edgeTable[20].xRight, 40);
}

// --- Coverage mask -------------------------------------------------------------------------

TEST(Coverage, AddMergesAndKeepsPositionsSorted) {
    struct Case {
        std::vector<std::pair<int, int>> adds;
        std::vector<int> want;
    } cases[] = {
        {{{10, 20}}, {10, 20}},
        {{{10, 20}, {30, 40}}, {10, 20, 30, 40}},
        {{{10, 20}, {20, 30}}, {10, 30}},          // touching intervals merge
        {{{10, 20}, {15, 25}}, {10, 25}},          // start inside: the end is raised
        {{{10, 20}, {30, 40}, {15, 35}}, {10, 40}},  // raised into the next one: merged
        {{{10, 20}, {30, 40}, {5, 50}}, {5, 50}},  // swallows both
        {{{10, 20}, {12, 18}}, {10, 20}},
        {{{10, 20}, {20, 20}}, {10, 20}},          // empty span: nothing
        {{{30, 40}, {10, 30}}, {10, 40}},
    };
    for (const Case& c : cases) {
        auto fb = MakeBuffer(64, 4);
        for (auto [a, b] : c.adds) CoverAdd(*fb, 1, a, b);
        EXPECT_EQ(Positions(*fb, 1), c.want);
    }
}

// Random spans, and single pixels covered where free, against a plain bitmap of the row:
// the positions are always the covered runs of the union, strictly increasing; a full row
// skips a span that starts on a free pixel and swallows no interval whole.
TEST(Coverage, SpansAddUpToTheirUnion) {
    const struct {
        int width, spans, longest;
    } cases[] = {{200, 300, 40}, {600, 2000, 12}, {900, 3000, 3}};
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (const auto& c : cases) {
        auto fb = MakeBuffer(c.width, 4, 0);
        std::vector<bool> covered(static_cast<size_t>(c.width) + 1, false);
        auto runs = [&] {
            std::vector<int> p;
            for (int x = 0; x <= c.width; ++x)
                if (x < c.width && covered[x] && (x == 0 || !covered[x - 1])) p.push_back(x);
                else if (x > 0 && covered[x - 1] && (x == c.width || !covered[x])) p.push_back(x);
            return p;
        };
        for (int i = 0; i < c.spans; ++i) {
            const int a = next(c.width), b = std::min(c.width, a + 1 + next(c.longest));
            const std::vector<int> before = runs();
            bool swallows = false;
            for (size_t k = 0; k + 1 < before.size(); k += 2) swallows = swallows || (before[k] >= a && before[k + 1] <= b);
            const bool skipped = before.size() >= 128 && !covered[a] && !swallows;
            const bool wasFree = !covered[a];
            if (!skipped)
                for (int x = a; x < b; ++x) covered[x] = true;
            if (b == a + 1 && i % 2 == 0) {
                EXPECT_EQ(CoverPixelIfFree(*fb, 1, a), wasFree) << a;
            } else {
                CoverAdd(*fb, 1, a, b);
            }
            ASSERT_EQ(Positions(*fb, 1), runs()) << c.width << " span " << i << ": " << a << " " << b;
        }
    }
}

// A row whose positions do not rise strictly (an empty pair, as a span wholly left of the
// buffer leaves on an empty row), wherever the pair lies, still takes a span or a pixel as
// the union of what it covers, and rises strictly once it took one.
TEST(Coverage, ARowWithAnEmptyPairTakesSpansAsTheirUnion) {
    const struct {
        int emptyAt;  // index of the empty pair among 20 intervals
        int a, b;     // the span added; b == a + 1 adds it as a pixel
    } cases[] = {{0, 0, 1}, {0, 41, 45}, {4, 22, 23}, {9, 57, 58}, {9, 44, 70}, {15, 151, 152}, {19, 3, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.emptyAt << ": " << c.a << " " << c.b);
        auto fb = MakeBuffer(256, 4, 0);
        std::vector<bool> covered(256, false);
        int n = 0;
        for (int i = 0; i < 20; ++i) {
            const int x = 10 * i;
            if (i == c.emptyAt) {  // [x, x): covers nothing
                fb->coverMask[1][n++] = static_cast<uint16_t>(x);
                fb->coverMask[1][n++] = static_cast<uint16_t>(x);
                continue;
            }
            fb->coverMask[1][n++] = static_cast<uint16_t>(x + 2);
            fb->coverMask[1][n++] = static_cast<uint16_t>(x + 6);
            for (int p = x + 2; p < x + 6; ++p) covered[p] = true;
        }
        fb->coverCount[1] = static_cast<uint16_t>(n);
        ExpectTakenAsUnion(*fb, covered, c.a, c.b);
    }
}

// Two touching intervals (the end of one the start of the next) also break the strict
// rise; wherever the touching end lies among the row's positions, at the seam of eight or
// within, in a short row or one near full, a span or pixel is still taken as the union.
TEST(Coverage, ARowWithTouchingIntervalsTakesSpansAsTheirUnion) {
    const struct {
        int intervals;
        int touchAt;  // this interval ends where the next starts
        int a, b;     // the span added; b == a + 1 adds it as a pixel
    } cases[] = {{6, 3, 500, 501}, {6, 3, 35, 36}, {6, 3, 43, 44}, {10, 7, 71, 72},
                 {10, 7, 0, 1},    {10, 4, 3, 60}, {62, 60, 617, 618}, {62, 60, 602, 603},
                 {62, 2, 640, 641}, {62, 60, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intervals << " " << c.touchAt << ": " << c.a << " " << c.b);
        auto fb = MakeBuffer(700, 4, 0);
        std::vector<bool> covered(700, false);
        int n = 0;
        for (int i = 0; i < c.intervals; ++i) {
            const int from = 10 * i + 2, to = i == c.touchAt ? 10 * i + 12 : 10 * i + 6;
            fb->coverMask[1][n++] = static_cast<uint16_t>(from);
            fb->coverMask[1][n++] = static_cast<uint16_t>(to);
            for (int p = from; p < to; ++p) covered[p] = true;
        }
        fb->coverCount[1] = static_cast<uint16_t>(n);
        ExpectTakenAsUnion(*fb, covered, c.a, c.b);
    }
}

TEST(Coverage, FreeRunsOfASpan) {
    auto fb = MakeBuffer(64, 4);
    fb->coverOn = 1;
    CoverAdd(*fb, 0, 10, 20);
    CoverAdd(*fb, 0, 30, 40);
    std::vector<std::pair<int, int>> runs;
    ForEachFreeRun(*fb, 0, 5, 50, [&](int a, int b) { runs.push_back({a, b}); });
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{5, 9}, {20, 29}, {40, 50}}));
    runs.clear();
    ForEachFreeRun(*fb, 0, 12, 35, [&](int a, int b) { runs.push_back({a, b}); });
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{20, 29}}));
    runs.clear();
    ForEachFreeRun(*fb, 0, 12, 18, [&](int a, int b) { runs.push_back({a, b}); });
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(IsCovered(*fb, 0, 10));
    EXPECT_FALSE(IsCovered(*fb, 0, 20));
}

TEST(Coverage, AFullRowTakesNoNewIntervalButStillHidesItsOwn) {
    auto fb = MakeBuffer(512, 4, 0);
    fb->coverOn = 1;
    for (int i = 0; i < 64; ++i) CoverAdd(*fb, 2, 8 * i, 8 * i + 6);
    ASSERT_EQ(fb->coverCount[2], 128);
    CoverAdd(*fb, 2, 515, 520);
    EXPECT_EQ(fb->coverCount[2], 128);
    EXPECT_FALSE(IsCovered(*fb, 2, 516));
    fb->yMin = 2;
    fb->yMax = 2;
    fb->edgeTable[2] = {0, 511};
    FillFlat(*fb, 7);
    EXPECT_EQ(At(*fb, 11, 2), 0) << "covered pixel kept";
    EXPECT_EQ(At(*fb, 14, 2), 7) << "free pixel drawn";
    EXPECT_EQ(At(*fb, 9, 2), 7) << "two pixels past a run's end";
    // A span that swallows the intervals replaces them.
    EXPECT_EQ(Positions(*fb, 2), (std::vector<int>{0, 511}));
}

TEST(Coverage, PolygonWhollyCoveredWritesNothing) {
    auto fb = MakeBuffer(64, 64, 0);
    fb->coverOn = 1;
    for (int r = 0; r < 64; ++r) CoverAdd(*fb, r, 0, 64);
    Polygon(*fb, {{5, 5}, {50, 8}, {40, 50}});
    FillFlat(*fb, 3);
    FillGouraud(*fb, 5);
    fb->focal = 64;
    foundation::Vec3 axes[3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    uint8_t texels[4] = {1, 2, 3, 4};
    TexUnlitFixed(*fb, axes, {0, 0, 100}, TextureScale{}, 2, 2, 0, 0, texels);
    EXPECT_EQ(Count(*fb, 0), 64 * 64);
    for (int r = 0; r < 64; ++r) EXPECT_EQ(Positions(*fb, r), (std::vector<int>{0, 64}));
}

TEST(Coverage, FlatFillCoversItsSpanAndTheNextSeesIt) {
    auto fb = MakeBuffer(64, 16, 0);
    fb->coverOn = 1;
    Polygon(*fb, {{10, 2}, {30, 2}, {30, 12}, {10, 12}});
    FillFlat(*fb, 1);
    EXPECT_EQ(Positions(*fb, 5), (std::vector<int>{10, 31}));
    Polygon(*fb, {{0, 2}, {60, 2}, {60, 12}, {0, 12}});
    FillFlat(*fb, 2);
    EXPECT_EQ(At(*fb, 20, 5), 1);
    EXPECT_EQ(At(*fb, 5, 5), 2);
    EXPECT_EQ(At(*fb, 40, 5), 2);
}

// --- Span fillers --------------------------------------------------------------------------

TEST(FillFlat, WritesTwoPixelsPastEachRunWithinTheRow) {
    auto fb = MakeBuffer(64, 16, 0);
    fb->yMin = fb->yMax = 3;
    fb->edgeTable[3] = {10, 20};
    FillFlat(*fb, 9);
    EXPECT_EQ(At(*fb, 9, 3), 0);
    EXPECT_EQ(At(*fb, 10, 3), 9);
    EXPECT_EQ(At(*fb, 22, 3), 9);
    EXPECT_EQ(At(*fb, 23, 3), 0);
    fb->edgeTable[3] = {50, 500};  // clipped at the last column
    FillFlat(*fb, 8);
    EXPECT_EQ(At(*fb, 63, 3), 8);
    EXPECT_EQ(At(*fb, 0, 4), 0) << "nothing spills into the next row";
}

TEST(FillGouraud, InterpolatesTheLightAndWritesExactlyTheSpan) {
    auto fb = MakeBuffer(64, 8, 0);
    BuildShadeTable(256, 0);
    BuildRemap();
    fb->yMin = fb->yMax = 2;
    fb->edgeTable[2] = {10, 30};
    fb->attrTable[2] = {160, -73};
    FillGouraud(*fb, 4);
    EXPECT_EQ(At(*fb, 9, 2), 0);
    EXPECT_EQ(At(*fb, 31, 2), 0);
    EXPECT_EQ(At(*fb, 10, 2), 10 + 4);            // brightest level
    EXPECT_EQ(At(*fb, 30, 2), 10 + 19 * 10 + 4);  // darkest level
    for (int x = 11; x <= 30; ++x) EXPECT_GE(At(*fb, x, 2), At(*fb, x - 1, 2)) << x;
    // Clipped at the left edge the light is taken where the span enters the buffer.
    fb->edgeTable[2] = {-20, 20};
    fb->attrTable[2] = {-73, 160};
    FillGouraud(*fb, 4);
    EXPECT_EQ(At(*fb, 0, 2), ShadedIndex(ShadeOf(-73 + (160 + 73) * 20 / 40), 4));
}

// A square of the full buffer, textured with a 2 x 2 texture over the plane z = 100.
struct TexturedSquare {
    std::unique_ptr<FrameBuffer> fb = MakeBuffer(32, 32, 0);
    foundation::Vec3 axes[3] = {{-16 * 100 / 32, -16 * 100 / 32, 0},
                                {16 * 100 / 32, -16 * 100 / 32, 0},
                                {-16 * 100 / 32, 16 * 100 / 32, 0}};
    TexturedSquare() {
        fb->focal = 32;
        Polygon(*fb, {{0, 0}, {31, 0}, {31, 31}, {0, 31}});
    }
    TextureScale scale{0, 1, 1};  // the axes in buffer units
};

TEST(TexturedFillers, TransparentAndRawTexels) {
    BuildPalette(1.0, 15);
    const TextureFiller fillers[] = {TexUnlitFixed, TexFlatFixed, TexGouraudFixed,
                                     TexUnlitFloat, TexFlatFloat, TexGouraudFloat};
    for (TextureFiller fill : fillers) {
        TexturedSquare s;
        std::fill(s.fb->bits.begin(), s.fb->bits.end(), 77);
        const uint8_t texels[4] = {247, 250, 250, 247};
        fill(*s.fb, s.axes, {0, 0, 100}, s.scale, 2, 2, 10, 0, texels);
        int raw = Count(*s.fb, 250), kept = Count(*s.fb, 77);
        EXPECT_GT(raw, 300);
        EXPECT_GT(kept, 300) << "transparent texels leave the pixel below";
        EXPECT_EQ(raw + kept, 32 * 32);
        EXPECT_EQ(At(*s.fb, 2, 2), 77);
        EXPECT_EQ(At(*s.fb, 29, 2), 250);
    }
}

TEST(TexturedFillers, LitMembersDarkenColourCodes) {
    BuildPalette(1.0, 15);
    const uint8_t texels[4] = {3, 3, 3, 3};
    {
        TexturedSquare s;
        TexUnlitFixed(*s.fb, s.axes, {0, 0, 100}, s.scale, 2, 2, 0, 0, texels);
        EXPECT_EQ(At(*s.fb, 10, 10), 13);
    }
    {
        TexturedSquare s;
        TexFlatFloat(*s.fb, s.axes, {0, 0, 100}, s.scale, 2, 2, 10 + 19 * 3, 0, texels);
        EXPECT_EQ(At(*s.fb, 10, 10), 10 + 19 * 3 + 3);
    }
}

// The float members keep two more fraction bits and scale the coordinates by as much: both
// kinds lay the same texels, the whole texture across the facet.
TEST(TexturedFillers, FixedAndFloatMembersAgreeOnAPerspectivePlane) {
    BuildPalette(1.0, 15);
    std::vector<uint8_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) texels[i] = static_cast<uint8_t>((i % 64 / 8 + i / 64 / 8) % 2 ? 1 : 2);
    auto a = MakeBuffer(120, 100, 0), b = MakeBuffer(120, 100, 0);
    a->focal = b->focal = 120;
    const TextureScale scale{0, 1, 1};
    // A floor receding from the eye.
    foundation::Vec3 axes[3] = {{-400, -100, 0}, {400, -100, 0}, {-400, -100, 2000}};
    for (FrameBuffer* fb : {a.get(), b.get()}) Polygon(*fb, {{0, 0}, {119, 0}, {119, 45}, {0, 45}});
    TexUnlitFixed(*a, axes, {0, 0, 100}, scale, 64, 64, 0, 0, texels.data());
    TexUnlitFloat(*b, axes, {0, 0, 100}, scale, 64, 64, 0, 0, texels.data());
    int differ = 0;
    for (size_t i = 0; i < a->bits.size(); ++i) differ += a->bits[i] != b->bits[i];
    EXPECT_LT(differ, 119 * 45 / 50) << "only rounding at checker edges may differ";
    EXPECT_GT(Count(*a, 11) + Count(*a, 12), 119 * 45);
}

TEST(TexturedFillers, ZeroDeterminantDrawsNothing) {
    TexturedSquare s;
    const uint8_t texels[4] = {1, 2, 3, 4};
    foundation::Vec3 flat[3] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};  // no plane at all
    TexFlatFixed(*s.fb, flat, {0, 0, 100}, s.scale, 2, 2, 10, 0, texels);
    TexGouraudFloat(*s.fb, flat, {0, 0, 100}, s.scale, 2, 2, 10, 0, texels);
    EXPECT_EQ(Count(*s.fb, 0), 32 * 32);
    // A plane through the eye: the ray of its own row lies in it.
    foundation::Vec3 edgeOn[3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
    s.fb->yMin = s.fb->yMax = s.fb->centreY;
    s.fb->edgeTable[s.fb->centreY] = {2, 30};
    TexUnlitFixed(*s.fb, edgeOn, {0, 0, 100}, s.scale, 2, 2, 10, 0, texels);
    EXPECT_EQ(Count(*s.fb, 0), 32 * 32);
}

// A determinant that reaches zero at a segment's end, on the polygon's first row: the
// segments before it are drawn and nothing after it, in that row or the next ones.
TEST(TexturedFillers, ZeroDeterminantInsideARowEndsThePolygonThere) {
    BuildPalette(1.0, 15);
    const TextureFiller fillers[] = {TexUnlitFixed, TexFlatFixed, TexGouraudFixed,
                                     TexUnlitFloat, TexFlatFloat, TexGouraudFloat};
    // The plane's directions hold the ray of column 48 (dx = 16 at focal 32); the exact
    // points of a row are at columns 0, 24, 48 and 63.
    const foundation::Vec3 axes[3] = {{0, 0, 0}, {0, 100, 0}, {100, 0, 200}};
    const uint8_t texels[4] = {5, 6, 7, 8};
    for (TextureFiller fill : fillers) {
        auto fb = MakeBuffer(64, 8, 77);
        fb->focal = 32;
        Polygon(*fb, {{0, 0}, {63, 0}, {63, 7}, {0, 7}});
        fill(*fb, axes, {0, 0, 100}, {0, 1, 1}, 2, 2, 10, 0, texels);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 64; ++x) {
                EXPECT_EQ(At(*fb, x, y) != 77, y == 0 && x < kTextureSegment) << x << "," << y;
            }
        }
    }
}

TEST(TexturedFillers, NoTexelsFillFlatWithTheColour) {
    TexturedSquare s;
    TexUnlitFixed(*s.fb, s.axes, {0, 0, 100}, s.scale, 2, 2, 0, 42, nullptr);
    EXPECT_EQ(At(*s.fb, 5, 5), 42);
}

// --- 2D primitives -------------------------------------------------------------------------

TEST(PutPixel, ColumnZeroAndRowZeroAreNeverDrawn) {
    auto fb = MakeBuffer(16, 16, 0);
    struct Case {
        int x, y;
        bool drawn;
    } cases[] = {{0, 5, false}, {5, 0, false}, {1, 1, true}, {15, 15, true}, {16, 5, false}, {5, 16, false}, {-1, 5, false}};
    for (const Case& c : cases) {
        std::fill(fb->bits.begin(), fb->bits.end(), 0);
        PutPixel(*fb, c.x, c.y, 5);
        EXPECT_EQ(Count(*fb, 5), c.drawn ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST(DrawLine, EndsCoverageAndPen) {
    auto fb = MakeBuffer(64, 64, 0);
    fb->penX = 2;
    fb->penY = 3;
    DrawLine(*fb, 40, 20, 5);
    EXPECT_EQ(At(*fb, 2, 3), 15);
    EXPECT_EQ(At(*fb, 40, 20), 15);
    EXPECT_EQ(Count(*fb, 15), 39) << "one pixel per column of the major axis";
    EXPECT_EQ(fb->penX, 40);
    // With coverage: covered pixels are kept, drawn ones are covered.
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    fb->coverOn = 1;
    CoverAdd(*fb, 10, 0, 64);
    fb->penX = 10;
    fb->penY = 0;
    DrawLine(*fb, 10, 63, 1);
    EXPECT_EQ(At(*fb, 10, 10), 0);
    EXPECT_EQ(At(*fb, 10, 11), 11);
    EXPECT_TRUE(IsCovered(*fb, 11, 10));
    EXPECT_FALSE(IsCovered(*fb, 11, 11));
    // Far outside the buffer: nothing drawn and no endless walk.
    fb->penX = -2000000000;
    fb->penY = 5;
    DrawLine(*fb, 2000000000, 6, 2);
    EXPECT_GT(Count(*fb, 12), 0);
}

TEST(FillDisc, RadiusAndCoverage) {
    auto fb = MakeBuffer(64, 64, 0);
    FillDisc(*fb, 32, 32, -1, 3);
    EXPECT_EQ(Count(*fb, 13), 0);
    FillDisc(*fb, 32, 32, 10, 3);
    EXPECT_EQ(At(*fb, 32, 32), 13);
    EXPECT_EQ(At(*fb, 22, 32), 13);
    EXPECT_EQ(At(*fb, 42, 32), 0) << "rows are filled over [x - b, x + b)";
    EXPECT_EQ(At(*fb, 32, 42), 13);
    EXPECT_EQ(At(*fb, 40, 40), 0);
    // Discs drawn with the mask on keep what is in front of them.
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    fb->coverOn = 1;
    FillDisc(*fb, 20, 20, 5, 1);
    FillDisc(*fb, 24, 20, 8, 2);
    EXPECT_EQ(At(*fb, 20, 20), 11);
    EXPECT_EQ(At(*fb, 30, 20), 12);
    FillDisc(*fb, 10, 10, 2000000000, 4);  // huge: clipped, finishes
    EXPECT_EQ(At(*fb, 20, 20), 11);
}

TEST(DiscWithHalo, BrightCoreInsideDimmerHalo) {
    BuildPalette(1.0, 15);
    auto fb = MakeBuffer(64, 64, 0);
    fb->coverOn = 1;
    DiscWithHalo(*fb, 32, 32, 20, 5);
    EXPECT_EQ(At(*fb, 32, 32), ShadeOf(256) + 5);
    EXPECT_EQ(At(*fb, 32, 50), ShadeOf(128) + 5);
    DiscWithHalo(*fb, 10, 10, 5, 230);  // a fixed colour for the halo
    EXPECT_EQ(At(*fb, 10, 14), 240);
}

TEST(DrawSprite, TexelsRotateAndTransparentOnesAreLeft) {
    foundation::BuildMathTables();
    auto fb = MakeBuffer(64, 64, 0);
    // 2 x 2 texture: left column colour 1, right column transparent.
    const uint8_t texels[4] = {1, 247, 1, 247};
    DrawSprite(*fb, 32, 32, 10, 0, 1, texels);
    EXPECT_EQ(At(*fb, 26, 32), 11);
    EXPECT_EQ(At(*fb, 38, 32), 0);
    // A half turn (angle * 128 = 16384) swaps the sides.
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    DrawSprite(*fb, 32, 32, 10, 128, 1, texels);
    EXPECT_EQ(At(*fb, 26, 32), 0);
    EXPECT_EQ(At(*fb, 38, 32), 11);
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    DrawSprite(*fb, 32, 32, 0, 0, 1, texels);
    EXPECT_EQ(Count(*fb, 0), 64 * 64);
}

TEST(ImageCopies, BlitAndStretchAreClippedAndOffsetByTen) {
    auto fb = MakeBuffer(16, 16, 0);
    const uint8_t image[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2, top row first
    ImageBlit(*fb, 0, 0, image, 3, 2);
    EXPECT_EQ(At(*fb, 0, 1), 11);
    EXPECT_EQ(At(*fb, 2, 0), 16);
    ImageBlit(*fb, 14, 15, image, 3, 2);  // mostly outside: no harm
    EXPECT_EQ(At(*fb, 15, 15), 15);
    std::fill(fb->bits.begin(), fb->bits.end(), 0);
    ImageStretch(*fb, image, 0, 0, 6, 4, 3, 2);
    EXPECT_EQ(At(*fb, 0, 3), 11);
    EXPECT_EQ(At(*fb, 1, 3), 11);
    EXPECT_EQ(At(*fb, 5, 0), 16);
    ImageStretch(*fb, image, -100, -100, 1000, 1000, 3, 2);
}

TEST(ClearToIndex, FillsEveryFreePixelOnly) {
    auto fb = MakeBuffer(16, 4, 0);
    ClearToIndex(*fb, 10);
    EXPECT_EQ(Count(*fb, 10), 16 * 4);
    fb->coverOn = 1;
    CoverAdd(*fb, 1, 4, 8);
    ClearToIndex(*fb, 20);
    EXPECT_EQ(Count(*fb, 20), 16 * 4 - 4);
    EXPECT_EQ(At(*fb, 4, 1), 10);
    EXPECT_EQ(At(*fb, 8, 1), 20);
    CoverSpans(*fb);
    CoverageClear(*fb);
    EXPECT_EQ(fb->coverCount[1], 0);
}

TEST(NoDraw, PrimitivesLeaveTheBufferAlone) {
    auto fb = MakeBuffer(32, 32, 0);
    fb->noDraw = 1;
    Polygon(*fb, {{1, 1}, {30, 1}, {30, 30}});
    FillFlat(*fb, 1);
    FillDisc(*fb, 10, 10, 5, 1);
    DrawLine(*fb, 20, 20, 1);
    ClearToIndex(*fb, 3);
    EXPECT_EQ(Count(*fb, 0), 32 * 32);
}

}  // namespace
