// Shared fixtures for the renderer tests: frame buffers, polygons into the edge tables,
// pixel counts, frame hashes with the PNG written when a golden hash differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/math.h"
#include "render/edges.h"
#include "render/framebuffer.h"
#include "render/palette.h"
#include "tests/support/hash.h"

namespace render_test {

inline std::unique_ptr<render::FrameBuffer> MakeBuffer(int width, int height, uint8_t fill = 0) {
    foundation::BuildMathTables();
    auto fb = std::make_unique<render::FrameBuffer>();
    EXPECT_TRUE(render::FrameBufferCreate(*fb, platform::kNoWindow, width, height));
    std::fill(fb->bits.begin(), fb->bits.end(), fill);
    return fb;
}

// A closed polygon into the edge table.
inline void Polygon(render::FrameBuffer& fb, std::initializer_list<std::pair<int, int>> points) {
    render::EdgesClear(fb);
    auto it = points.begin();
    render::EdgeMoveTo(fb, it->first, it->second);
    for (++it; it != points.end(); ++it) render::EdgeTo(fb, it->first, it->second);
    render::EdgeTo(fb, points.begin()->first, points.begin()->second);
}

inline int Count(const render::FrameBuffer& fb, uint8_t index) {
    int n = 0;
    for (uint8_t p : fb.bits) n += p == index;
    return n;
}

inline uint8_t At(const render::FrameBuffer& fb, int x, int y) {
    return fb.pixels[static_cast<intptr_t>(y) * fb.pitch + x];
}

// FNV-1a over the rows, bottom row first.
inline uint64_t FrameHash(const render::FrameBuffer& fb) {
    test_support::Fnv1a f;
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) f.Byte(At(fb, x, y));
    return f.h;
}

// Compares a frame with its golden hash; on a difference the frame is written as a PNG
// and the test fails naming it.
inline void ExpectFrame(const render::FrameBuffer& fb, const std::string& name, uint64_t golden) {
    uint64_t got = FrameHash(fb);
    if (got == golden) return;
    auto folder = std::filesystem::temp_directory_path() / "orvex-render-frames";
    std::filesystem::create_directories(folder);
    std::string path = (folder / (name + ".png")).string();
    bool written = render::FrameBufferWritePng(fb, path.c_str());
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(got));
    ADD_FAILURE() << "frame " << name << " hashes to " << hex << (written ? ", written to " : ", could not write ")
                  << path;
}

}  // namespace render_test
