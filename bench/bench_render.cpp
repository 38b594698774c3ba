// Renderer costs beside a memset of the same bytes in the same run: each filler on its
// own over a full 240 x 294 frame, and a busy scene of textured, shaded ships. Every
// figure is bytes of frame per second, so each reads directly against BM_Memset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/baseline.h"
#include "foundation/math.h"
#include "foundation/engine.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/edges.h"
#include "render/framebuffer.h"
#include "render/palette.h"
#include "render/raster.h"
#include "render/texfill.h"
#include "tests/render/test_models.h"

namespace {

using namespace render;

constexpr int kWidth = 240, kHeight = 294;
constexpr int64_t kFrameBytes = int64_t{kWidth} * kHeight;

// Builds the math tables, then a buffer tied to no window, and leaves it begun so that edges can
// be laid at once. The caller owns it, so each run draws into its own.
std::unique_ptr<FrameBuffer> Frame() {
    foundation::BuildMathTables();
    auto fb = std::make_unique<FrameBuffer>();
    FrameBufferCreate(*fb, platform::kNoWindow, kWidth, kHeight);
    FrameBufferBegin(*fb, 320);
    return fb;
}

// The whole frame as one polygon, with lights running across it.
void FullFramePolygon(FrameBuffer& fb) {
    // Clears any earlier outline, then walks the corners and returns to (0, 0) to close it; the
    // far corner is the last pixel, (239, 293). Each edge starts with the light the previous one
    // ended on: -60 to 200, 200 to 100, 100 to -60. Callers lay these edges once, before their
    // loops, so only filling is timed.
    EdgesClear(fb);
    EdgeMoveTo(fb, 0, 0);
    EdgeToShaded(fb, kWidth - 1, 0, -60, 200);
    EdgeToShaded(fb, kWidth - 1, kHeight - 1, 200, 100);
    EdgeToShaded(fb, 0, kHeight - 1, 100, -60);
    EdgeToShaded(fb, 0, 0, -60, -60);
}

void BM_Memset(benchmark::State& state) { bench::MemsetFrame(state, kFrameBytes); }
BENCHMARK(BM_Memset);

void BM_FillFlat(benchmark::State& state) {
    auto fb = Frame();
    FullFramePolygon(*fb);
    uint8_t v = 0;
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        FillFlat(*fb, ++v);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
BENCHMARK(BM_FillFlat);

void BM_FillGouraud(benchmark::State& state) {
    auto fb = Frame();
    FullFramePolygon(*fb);
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        FillGouraud(*fb, 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
BENCHMARK(BM_FillGouraud);

// A floor receding from the eye: perspective is felt along every span.
void Textured(benchmark::State& state, TextureFiller fill) {
    auto fb = Frame();
    FullFramePolygon(*fb);
    std::vector<uint8_t> texels(128 * 128);
    // Texels step by 7 and wrap at 200, so texel 28 is 196 and texel 29 is 3. Neighbours always
    // differ, and no index reaches 200.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 % 200);
    const foundation::Vec3 axes[3] = {{-3000, -1000, 0}, {3000, -1000, 0}, {-3000, -200, 6000}};
    const TextureScale scale{0, 2, 2};
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        fill(*fb, axes, {0, 0, 400}, scale, 128, 128, 10 + 19 * 2, 0, texels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
// All six fillers go through the one function above with the same polygon, texels and axes, so
// their figures differ only by the filler.
void BM_TexUnlitFixed(benchmark::State& s) { Textured(s, TexUnlitFixed); }
void BM_TexFlatFixed(benchmark::State& s) { Textured(s, TexFlatFixed); }
void BM_TexGouraudFixed(benchmark::State& s) { Textured(s, TexGouraudFixed); }
void BM_TexUnlitFloat(benchmark::State& s) { Textured(s, TexUnlitFloat); }
void BM_TexFlatFloat(benchmark::State& s) { Textured(s, TexFlatFloat); }
void BM_TexGouraudFloat(benchmark::State& s) { Textured(s, TexGouraudFloat); }
BENCHMARK(BM_TexUnlitFixed);
BENCHMARK(BM_TexFlatFixed);
BENCHMARK(BM_TexGouraudFixed);
BENCHMARK(BM_TexUnlitFloat);
BENCHMARK(BM_TexFlatFloat);
BENCHMARK(BM_TexGouraudFloat);

// Coverage: a frame of 40 overlapping rectangles drawn nearest first with the mask on.
void BM_CoveredFlatFrame(benchmark::State& state) {
    auto fb = Frame();
    fb->coverOn = 1;
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        // Without this, the cover left by the last iteration would hide the rectangles of the next
        // one, and little would be drawn.
        CoverageClear(*fb);
        for (int i = 0; i < 40; ++i) {
            // Scatters the rectangles without leaving the frame: x stays below 180 and y below
            // 230, so the far corner is at most (239, 293). For i = 5 they are 185 % 180 = 5 and
            // 265 % 230 = 35.
            int x = (i * 37) % 180, y = (i * 53) % 230;
            EdgesClear(*fb);
            EdgeMoveTo(*fb, x, y);
            EdgeTo(*fb, x + 60, y);
            EdgeTo(*fb, x + 60, y + 64);
            EdgeTo(*fb, x, y + 64);
            EdgeTo(*fb, x, y);
            FillFlat(*fb, static_cast<uint8_t>(10 + i));
        }
        // Comes last because the mask is on: it fills what the rectangles left open, where an
        // unmasked clear would wipe them out.
        ClearToIndex(*fb, 10);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
BENCHMARK(BM_CoveredFlatFrame);

// The busy scene: 30 textured, shaded box ships at mixed distances and attitudes, drawn
// nearest first with the mask on, then the empty sky: one whole frame.
void BM_BusySceneFrame(benchmark::State& state) {
    auto fb = Frame();
    BuildPalette(1.0, 15);
    // The engine variables are global, so they are copied here and put back after the loop; other
    // benchmarks in the process then see them unchanged.
    foundation::EngineVars saved = foundation::gEngine;
    foundation::gEngine.detailDistance1 = 1000000;
    foundation::gEngine.detailDistance2 = 2000000;
    foundation::gEngine.detailDistance3 = 50000000;
    View view;
    ViewInit(view);
    FrameParams frame;
    frame.light = {-64, -64, 90};
    std::vector<assets::Model3D> ships;
    for (int i = 0; i < 30; ++i) ships.push_back(render_test::BoxShip(30 + i % 5 * 4, 10, 20));
    struct Placed {
        foundation::Vec3 position;
        foundation::Mat3 rows;
    } placed[30];
    for (int i = 0; i < 30; ++i) {
        int distance = 40 + (i * 97) % 400;  // nearest first below
        // x is the distance ahead. The side offsets grow with it, at most half of it in y and two
        // fifths in z, so far ships spread over the same angles as near ones. For i = 1 the
        // distance is 137, giving y = -2 * 137 / 6 = -45 and z = -27.
        placed[i].position = {distance, (i % 7 - 3) * distance / 6, (i % 5 - 2) * distance / 5};
        placed[i].rows = foundation::MatFromAngles(i * 1111, i * 2222, i * 3333);
    }
    // The mask needs the nearest first. Only the places are sorted, so ships[i] is drawn at the
    // i-th nearest place, whichever i that place was made from.
    std::sort(std::begin(placed), std::end(placed),
              [](const Placed& a, const Placed& b) { return a.position.x < b.position.x; });
    const auto start = bench::CpuNow();
    for (auto _ : state) {
        FrameBufferBegin(*fb, view.zoom);
        fb->coverOn = 1;
        for (int i = 0; i < 30; ++i) {
            const Placement at = PlaceObject(view, {placed[i].position, 5, 0});
            // The shift belongs to this ship's placement, so it must be set before each draw;
            // otherwise the previous ship's would apply.
            frame.coordShift = at.coordShift;
            DrawObject(*fb, frame, ships[i], ObjectToCamera(view, placed[i].rows), at.t, SceneFacetFilter, nullptr);
        }
        // The mask must stay on until the sky is filled, or the clear would paint over the ships;
        // only then is it switched off.
        ClearToIndex(*fb, 10);
        fb->coverOn = 0;
        FrameBufferEnd(*fb);
        benchmark::ClobberMemory();
    }
    foundation::gEngine = saved;
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    bench::ReportMemsetRatio(state, kFrameBytes, start);
}
BENCHMARK(BM_BusySceneFrame);

}  // namespace
